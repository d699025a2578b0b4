#!/usr/bin/env python3
"""PLOTIX Disp from end to end, as a user works with it, on a virtual display.

The device simulator plays a plot into COM1 at 38400 bit/s; the user presses
"データ受信" (receive data), waits for "Receive end.", presses "データ表示"
(display data) and chooses the captured file. Then:
  - the captured file holds exactly the bytes played, up to the end marker;
  - its name is the minute of the click, yymmddhhnn.HPG;
  - the clipboard holds the picture that plotix-render draws from that file;
  - the window shows the top-left 369 x 369 pixels of that picture.
A screenshot of the window is saved for the documentation.

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import datetime
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import images  # noqa: E402

SKIP = 77
END_MARKER = b"SP\r"

# Client-area layout of the window, in pixels.
IMAGE1 = (8, 8, 369, 369)
BUTTON1_CENTRE = (8 + 81 // 2, 416 + 25 // 2)    # "データ表示" (display data)
BUTTON2_CENTRE = (112 + 75 // 2, 416 + 25 // 2)  # "データ受信" (receive data)
RECEIVE_END_AREA = (20, 320, 90, 14)             # where "Receive end." is written


class Failure(Exception):
    pass


def log(text):
    print(f"[e2e {time.strftime('%H:%M:%S')}] {text}", flush=True)


def wait_until(what, probe, timeout, step=0.1):
    """Calls probe until it returns something true; fails with `what` at the time-out."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(step)


class Session:
    """The processes of one run; stops them all at the end, whatever happened."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.keep_open = []
        self.env = dict(os.environ)

    def start(self, name, argv, **kwargs):
        log_file = open(os.path.join(self.work, f"{name}.log"), "wb")
        kwargs.setdefault("stdout", log_file)
        proc = subprocess.Popen(argv, stderr=log_file, env=self.env, **kwargs)
        self.processes.append((name, proc))
        return proc

    def run(self, argv, timeout=10, check=True, **kwargs):
        result = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout, **kwargs)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
        return result

    def log_of(self, name):
        try:
            with open(os.path.join(self.work, f"{name}.log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def logs(self, names=None):
        """The logs of the named processes (all of them by default), for a failure's message."""
        names = names or [name for name, _ in self.processes]
        return "".join(f"\n--- {name} log:\n{self.log_of(name)}" for name in names)

    def stop_all(self):
        for name, proc in reversed(self.processes):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    log(f"{name} did not end on SIGTERM; killing it")
                    proc.kill()
                    proc.wait()
        for fd in self.keep_open:
            os.close(fd)


def not_available(paths, tools):
    """What a run needs and lacks: the named files that do not exist, the tools not on the PATH."""
    missing = [p for p in paths if not p or not os.path.exists(p)]
    return missing + [t for t in tools if shutil.which(t) is None]


def skipped(missing):
    print(f"SKIPPED: not available: {', '.join(missing)}")
    return SKIP


def start_xvfb(session, screen="1024x768x24"):
    """A virtual display on a free number, which Xvfb chooses and reports."""
    read_end, write_end = os.pipe()
    # -noreset: by default the server resets when its last client leaves,
    # and a client connecting meanwhile (the next plotix-disp) is refused.
    proc = session.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                                  "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
    os.close(write_end)
    # It writes the number and the newline apart; the pipe stays open until
    # the end, or its second write would fail and end it.
    session.keep_open.append(read_end)
    text = b""
    deadline = time.monotonic() + 15
    while not text.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(read_end, 32) if ready else b""
        if not chunk:
            break
        text += chunk
    number = text.decode().strip() if text.endswith(b"\n") else ""
    if not number:
        raise Failure(f"Xvfb did not start: {session.log_of('xvfb')}")
    session.env["DISPLAY"] = f":{number}"
    log(f"virtual display :{number}")


def start_device(session, device, sample):
    """The simulator on COM1; returns it once the link is in place."""
    proc = session.start("device", [device, "--port", "1", "--baud", "38400", "--start-delay", "500",
                                    "--trailer", "\\n", "--open-timeout", "60000", "--linger", "30000",
                                    sample], stdout=subprocess.PIPE)
    ready, _, _ = select.select([proc.stdout], [], [], 10)
    line = proc.stdout.readline().decode().strip() if ready else ""
    if not line:
        raise Failure(f"plotix-device did not start: {session.log_of('device')}")
    log(f"COM1 -> {line}")
    return proc


def find_window(session, disp_proc):
    def probe():
        if disp_proc.poll() is not None:
            raise Failure(f"plotix-disp ended with {disp_proc.returncode}: {session.log_of('disp')}")
        found = session.run(["xdotool", "search", "--onlyvisible", "--name", "^PLOTIX Disp$"], check=False)
        ids = found.stdout.split()
        return ids[0].decode() if ids else None
    return wait_until('the window "PLOTIX Disp"', probe, 20)


def click(session, window, point):
    x, y = point
    session.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"])


def screenshot(session, window):
    return images.read_xwd(session.run(["xwd", "-silent", "-id", window]).stdout)


def has_text(image, area):
    """Dark pixels in an area that is otherwise white: something was written there."""
    x, y, w, h = area
    _, _, rows = images.crop(image, x, y, w, h)
    return sum(1 for r in rows for i in range(0, len(r), 3) if sum(r[i:i + 3]) < 3 * 96) > 20


def visible_windows(session, pid):
    found = session.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
    return set(found.stdout.decode().split())


def wait_for_capture(session, device_proc, folder, clicked_at):
    def settled_file():
        names = [n for n in os.listdir(folder) if n.upper().endswith(".HPG")]
        if len(names) > 1:
            raise Failure(f"more than one capture file: {names}")
        return names[0] if names and device_proc.poll() is not None else None
    name = wait_until("the capture to end (the simulator ends when the port is closed)", settled_file, 60)
    if device_proc.returncode != 0:
        raise Failure(f"plotix-device ended with {device_proc.returncode}: {session.log_of('device')}")
    if not re.fullmatch(r"\d{10}\.HPG", name):
        raise Failure(f"capture file name {name!r} is not yymmddhhnn.HPG")
    minutes = {(clicked_at + datetime.timedelta(minutes=d)).strftime("%y%m%d%H%M") for d in (0, 1)}
    if name[:10] not in minutes:
        raise Failure(f"capture file {name} is not named after the minute of the click {sorted(minutes)}")
    path = os.path.join(folder, name)
    size = os.path.getsize(path)
    time.sleep(0.5)
    if os.path.getsize(path) != size:
        raise Failure("the capture file still grows after the port was closed")
    return path


def choose_file_in_dialog(session, pid, main_window, path):
    dialog = wait_until("the open dialog", lambda: (visible_windows(session, pid) - {main_window}) or None, 15)
    dialog = sorted(dialog)[0]
    session.run(["xdotool", "windowfocus", "--sync", dialog], check=False)
    time.sleep(0.5)
    session.run(["xdotool", "type", "--delay", "15", path])
    for _ in range(3):
        session.run(["xdotool", "key", "Return"])
        try:
            wait_until("the dialog to close", lambda: dialog not in visible_windows(session, pid), 3)
            return
        except Failure:
            pass  # a completion list may have taken the first Return
    raise Failure("the open dialog did not accept the typed file name")


def clipboard_png(session):
    def probe():
        targets = session.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], check=False)
        if b"image/png" not in targets.stdout.split():
            return None
        data = session.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], check=False).stdout
        return data or None
    return images.read_png(wait_until("a picture on the clipboard", probe, 15, step=0.25))


def run(args, work):
    session = Session(work)
    session.env.update({"PLOTIX_PREFIX": os.path.join(work, "prefix"), "QT_QPA_PLATFORM": "xcb"})
    capture_folder = os.path.join(work, "prefix", "drive_c", "plotix")
    os.makedirs(capture_folder)  # as the installer would
    played = open(args.sample, "rb").read()
    end = played.find(END_MARKER)
    expected = played[:end + len(END_MARKER)] if end >= 0 else played
    try:
        start_xvfb(session)
        device_proc = start_device(session, args.device, args.sample)
        disp_proc = session.start("disp", [args.disp])
        window = find_window(session, disp_proc)
        # Blank before the capture, so that text found there later is the capture's.
        wait_until("the blank picture area", lambda: not has_text(screenshot(session, window), RECEIVE_END_AREA),
                   10, step=0.3)
        log(f"window {window}; pressing データ受信 (receive data)")
        clicked_at = datetime.datetime.now()
        click(session, window, BUTTON2_CENTRE)

        captured = wait_for_capture(session, device_proc, capture_folder, clicked_at)
        got = open(captured, "rb").read()
        if got != expected:
            first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
            raise Failure(f"captured {len(got)} bytes, played {len(expected)}; first difference at byte {first}")
        log(f"captured {os.path.basename(captured)}: {len(got)} bytes, equal to the bytes played")
        wait_until('"Receive end." on the window',
                   lambda: has_text(screenshot(session, window), RECEIVE_END_AREA), 10, step=0.3)

        log("pressing データ表示 (display data) and choosing the file")
        click(session, window, BUTTON1_CENTRE)
        choose_file_in_dialog(session, disp_proc.pid, window, captured)

        rendered_png = os.path.join(work, "render.png")
        render = subprocess.run([args.render, captured, rendered_png], capture_output=True, timeout=60,
                                env=dict(session.env, QT_QPA_PLATFORM="offscreen"))
        if render.returncode != 0:
            raise Failure(f"plotix-render failed: {render.stderr.decode(errors='replace')}")
        rendered = images.read_png(rendered_png)

        clip = clipboard_png(session)
        problem = images.differences(clip, rendered)
        if problem:
            images.write_png(os.path.join(work, "clipboard.png"), clip)
            raise Failure(f"clipboard picture against plotix-render: {problem}")
        log("clipboard: 500 x 500, equal to what plotix-render draws")

        expected_view = images.crop(rendered, 0, 0, IMAGE1[2], IMAGE1[3])
        shown = {}

        def view_matches():
            shown["window"] = screenshot(session, window)
            shown["problem"] = images.differences(images.crop(shown["window"], *IMAGE1), expected_view)
            return shown["problem"] is None
        try:
            wait_until("the window to show the plot", view_matches, 10, step=0.3)
        except Failure as failure:
            raise Failure(f"{failure}: {shown.get('problem')}") from None
        finally:
            if "window" in shown:
                images.write_png(os.path.join(args.out_dir, "plotix-disp-window.png"), shown["window"])
        log(f"window shows the top-left 369 x 369 of the picture; screenshot in "
            f"{os.path.join(args.out_dir, 'plotix-disp-window.png')}")
    except Failure as failure:
        raise Failure(f"{failure}\n--- plotix-disp log:\n{session.log_of('disp')}"
                      f"\n--- plotix-device log:\n{session.log_of('device')}") from None
    finally:
        session.stop_all()


def run_in_work_folder(prefix, run, args, keep_failed_in=None):
    """Runs run(args, work) in a new folder, removed afterwards, and prints
    PASSED or FAILED; returns the exit status. With keep_failed_in, a failed
    run's files are copied there first."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        run(args, work)
    except (Failure, subprocess.TimeoutExpired) as failure:
        if keep_failed_in is None:
            print(f"FAILED: {failure}")
        else:
            kept = os.path.join(keep_failed_in, "e2e-failed-run")
            shutil.rmtree(kept, ignore_errors=True)
            shutil.copytree(work, kept, symlinks=True)
            print(f"FAILED: {failure}\n(the run's files are kept in {kept})")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PASSED")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--disp", required=True)
    parser.add_argument("--device", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--out-dir", required=True, help="where the screenshot and a failed run's files go")
    args = parser.parse_args()

    missing = not_available((args.disp, args.device, args.render, args.sample), ("Xvfb", "xdotool", "xclip", "xwd"))
    if missing:
        return skipped(missing)

    os.makedirs(args.out_dir, exist_ok=True)
    return run_in_work_folder("plotix-e2e-", run, args, keep_failed_in=args.out_dir)


if __name__ == "__main__":
    sys.exit(main())
