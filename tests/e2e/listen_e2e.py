#!/usr/bin/env python3
"""Listening from end to end, on a virtual display.

plotix-disp --listen holds COM1 open; the device simulator plays three plots,
each ended by the instrument's marker, with pauses between them. Then:
  - three files appear in the capture folder, each with one plot's bytes;
  - while the pause after each plot lasts, the window shows that plot: every
    pixel plotix-render inks for it is inked in the window's 369 x 369 view
    (display draws over the plots before it, as "データ表示" does);
  - Escape ends listening: the port is free again (another program can take
    it exclusively; the simulator plays on with --loop, so the port stays).

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import fcntl
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_e2e as e2e  # noqa: E402
from capture_e2e import Failure, log, wait_until  # noqa: E402

PAUSE_MS = 5000


def plots():
    """Three small plots of our own, each ended by the instrument's marker."""
    shapes = [
        "SP1;PU;PA600,600;PD;PA3000,600;PA3000,2000;PA600,2000;PA600,600;",
        "SP2;PU;PA500,300;PD;PA3200,2300;PU;PA500,2300;PD;PA3200,300;",
        "SP3;PU;PA1800,200;PD;PA3300,1200;PA1800,2200;PA300,1200;PA1800,200;",
    ]
    return [(s + "SP\r").encode() for s in shapes]


def shown_plot(session, window, rendered_png):
    """None when every pixel that plotix-render inks for the plot is inked in
    the window's picture too. Display draws over what was shown before, in
    the window's pen colours, so the colours and the earlier plots' ink are
    not compared."""
    _, _, expected = e2e.images.crop(e2e.images.read_png(rendered_png), 0, 0, e2e.IMAGE1[2], e2e.IMAGE1[3])
    _, _, shown = e2e.images.crop(e2e.screenshot(session, window), *e2e.IMAGE1)
    inked = missing = 0
    for y, (want, got) in enumerate(zip(expected, shown)):
        for i in range(0, len(want), 3):
            if sum(want[i:i + 3]) < 3 * 255:
                inked += 1
                if sum(got[i:i + 3]) == 3 * 255:
                    missing += 1
    if inked < 50:
        return f"the plot inks only {inked} pixels"
    return f"{missing} of {inked} inked pixels are white in the window" if missing else None


def port_is_free(path):
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


def run(args, work):
    session = e2e.Session(work)
    session.env.update({"PLOTIX_PREFIX": os.path.join(work, "prefix"), "QT_QPA_PLATFORM": "xcb"})
    folder = os.path.join(work, "prefix", "drive_c", "plotix")
    os.makedirs(folder)
    three = plots()
    played = os.path.join(work, "three.hpg")
    with open(played, "wb") as f:
        f.write(b"".join(three))
    pauses = []
    offset = 0
    for plot in three[:-1]:
        offset += len(plot)
        pauses += ["--pause", f"{offset}:{PAUSE_MS}"]
    try:
        e2e.start_xvfb(session)
        device = session.start("device", [args.device, "--port", "1", "--baud", "38400", "--start-delay", "1500",
                                          "--open-timeout", "60000", "--loop", *pauses, played],
                               stdout=subprocess.PIPE)
        pty = device.stdout.readline().decode().strip()
        if not pty:
            raise Failure(f"plotix-device did not start: {session.log_of('device')}")
        disp = session.start("disp", [args.disp, "--listen"])
        window = e2e.find_window(session, disp)
        log(f"window {window} listens on COM1 -> {pty}")

        seen = []
        for number, plot in enumerate(three, 1):
            def new_file():
                names = sorted(n for n in os.listdir(folder) if n not in seen)
                if len(names) > 1:
                    raise Failure(f"more than one new file: {names}")
                if names and os.path.getsize(os.path.join(folder, names[0])) == len(plot):
                    return names[0]
                return None
            name = wait_until(f"plot {number}'s file", new_file, 30, step=0.05)
            arrived = time.monotonic()
            seen.append(name)
            path = os.path.join(folder, name)
            if open(path, "rb").read() != plot:
                raise Failure(f"{name} does not hold plot {number}'s bytes")
            rendered = os.path.join(work, f"plot{number}.png")
            session.run([args.render, path, rendered], timeout=60)
            problem = {}

            def shown():
                problem["last"] = shown_plot(session, window, rendered)
                return problem["last"] is None
            try:
                wait_until(f"the window to show plot {number}", shown, 3, step=0.1)
            except Failure as failure:
                raise Failure(f"{failure}: {problem.get('last')}") from None
            if number < len(three) and time.monotonic() - arrived > PAUSE_MS / 1000:
                raise Failure(f"plot {number} was shown only after the next one could have come")
            log(f"plot {number}: {name}, {len(plot)} bytes, shown as plotix-render draws it")

        if port_is_free(pty):
            raise Failure("the port was free while the window listened")
        # Without a window manager the window takes the keyboard focus when
        # asked to; a key sent before then goes elsewhere, so it is sent again.
        for _ in range(5):
            session.run(["xdotool", "windowfocus", "--sync", window], check=False)
            session.run(["xdotool", "key", "--window", window, "Escape"])
            try:
                wait_until("the port to be free after Escape", lambda: port_is_free(pty), 2)
                break
            except Failure:
                pass
        else:
            raise Failure("Escape did not end listening")
        log("Escape ended listening; the port is free again")
        if sorted(os.listdir(folder)) != sorted(seen):
            raise Failure(f"files besides the three plots: {sorted(os.listdir(folder))}")
    except Failure as failure:
        raise Failure(f"{failure}\n--- plotix-disp log:\n{session.log_of('disp')}"
                      f"\n--- plotix-device log:\n{session.log_of('device')}") from None
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--disp", required=True)
    parser.add_argument("--device", required=True)
    parser.add_argument("--render", required=True)
    args = parser.parse_args()
    missing = e2e.not_available((args.disp, args.device, args.render), ("Xvfb", "xdotool", "xwd"))
    if missing:
        return e2e.skipped(missing)
    return e2e.run_in_work_folder("plotix-listen-e2e-", run, args)


if __name__ == "__main__":
    sys.exit(main())
