#!/usr/bin/env python3
"""One SIGTERM ends the tool from each of its modal states, on a virtual display.

For each state, a fresh plotix-disp is brought into it as a user would, and a
single SIGTERM is sent while its modal window is up:
  - "データ表示" (display data): the open dialog;
  - "印刷" (print): the print dialog;
  - Ctrl+L: the dialog "通信設定" (line settings);
  - Ctrl+L with a damaged settings file: the warning about the file;
  - Ctrl+L with a damaged settings file, the warning confirmed: the dialog.
The tool must end with status 0 within a few seconds, without using the
processor the while (a loop that spins is a hang too).

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import os
import signal
import sys
import time

from capture_e2e import Failure, Session, find_window, log, not_available, run_in_work_folder, skipped, start_xvfb, \
    visible_windows, wait_until

BUTTON1_CENTRE = (8 + 81 // 2, 416 + 25 // 2)   # "データ表示" (display data)
BUTTON3_CENTRE = (208 + 49 // 2, 416 + 25 // 2)  # "印刷" (print)
DAMAGED_SETTINGS = "[Line]\nBitRate=0\n"
ENDS_WITHIN = 10  # seconds


def click(session, window, point):
    x, y = point
    session.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"])


def press_until(session, target, key, what, probe):
    """Sends the key to the target window until probe() is true; its result.

    Without a window manager a window takes the keyboard focus only when
    asked to, and a key that comes before then is lost; so the key is sent
    again. Once a modal window is up, a key sent to the main window is not
    taken, so a late first key cannot open a second one.
    """
    for attempt in range(5):
        session.run(["xdotool", "windowfocus", "--sync", target], check=False)
        # A key that closes the target leaves its release no window.
        session.run(["xdotool", "key", "--window", target, key], check=False)
        try:
            return wait_until(what, probe, 3 if attempt < 4 else 10)
        except Failure:
            if attempt == 4:
                raise


def others_shown(session, pid, main_window):
    return lambda: (visible_windows(session, pid) - {main_window}) or None


def open_display_dialog(session, window):
    click(session, window, BUTTON1_CENTRE)


def open_print_dialog(session, window):
    click(session, window, BUTTON3_CENTRE)


def open_line_settings(session, window, pid):
    press_until(session, window, "ctrl+l", "a window after Ctrl+L", others_shown(session, pid, window))


def confirm_warning_then_open_line_settings(session, window, pid):
    what = "the warning about the settings file"
    box = sorted(press_until(session, window, "ctrl+l", what, others_shown(session, pid, window)))[0]
    time.sleep(0.5)
    press_until(session, box, "Return", "the warning to close", lambda: box not in visible_windows(session, pid))
    time.sleep(0.5)


def new_window(session, pid, main_window, what):
    return sorted(wait_until(what, others_shown(session, pid, main_window), 15))[0]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


STATES = [
    ("the open dialog", None, lambda s, w, pid: open_display_dialog(s, w)),
    ("the print dialog", None, lambda s, w, pid: open_print_dialog(s, w)),
    ("the dialog 通信設定", None, open_line_settings),
    ("the warning about a damaged settings file", DAMAGED_SETTINGS, open_line_settings),
    ("the dialog 通信設定 after the warning", DAMAGED_SETTINGS, confirm_warning_then_open_line_settings),
]


def one_state(args, session, work, number, name, settings, bring_up):
    prefix = os.path.join(work, f"state-{number}", "prefix")
    os.makedirs(os.path.join(prefix, "drive_c", "plotix"))
    os.makedirs(os.path.join(prefix, "dosdevices"))
    if settings is not None:
        with open(os.path.join(prefix, "plotix-disp.ini"), "w") as f:
            f.write(settings)
    session.env["PLOTIX_PREFIX"] = prefix
    disp = session.start(f"disp-{number}", [args.disp])
    window = find_window(session, disp)
    time.sleep(0.5)
    bring_up(session, window, disp.pid)
    modal = new_window(session, disp.pid, window, name)
    time.sleep(0.5)  # the modal window's loop is running
    if disp.poll() is not None:
        raise Failure(f"plotix-disp ended with {disp.returncode} before the signal, in {name}")
    log(f"{name}: window {modal} is up; sending SIGTERM")
    cpu_before = cpu_seconds(disp.pid)
    os.kill(disp.pid, signal.SIGTERM)
    signalled = time.monotonic()
    while disp.poll() is None and time.monotonic() - signalled < ENDS_WITHIN:
        time.sleep(0.05)
    if disp.poll() is None:
        spent = cpu_seconds(disp.pid) - cpu_before
        disp.kill()
        disp.wait()
        raise Failure(f"plotix-disp still ran {ENDS_WITHIN} s after one SIGTERM in {name} "
                      f"(it used {spent:.1f} s of processor meanwhile)")
    took = time.monotonic() - signalled
    if disp.returncode != 0:
        raise Failure(f"plotix-disp ended with {disp.returncode} after SIGTERM in {name}, not 0")
    log(f"{name}: ended with 0 after {took:.1f} s")


def run(args, work):
    session = Session(work)
    session.env["QT_QPA_PLATFORM"] = "xcb"
    try:
        start_xvfb(session)
        for number, (name, settings, bring_up) in enumerate(STATES):
            one_state(args, session, work, number, name, settings, bring_up)
    except Failure as failure:
        raise Failure(f"{failure}{session.logs()}") from None
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--disp", required=True)
    args = parser.parse_args()

    missing = not_available((args.disp,), ("Xvfb", "xdotool"))
    if missing:
        return skipped(missing)

    return run_in_work_folder("plotix-modal-signal-", run, args)


if __name__ == "__main__":
    sys.exit(main())
