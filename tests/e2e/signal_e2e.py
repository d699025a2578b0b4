#!/usr/bin/env python3
"""A termination signal during a capture, on a virtual display.

For each of SIGTERM, SIGINT and SIGHUP: COM1 is a pseudo-terminal; the user
presses "データ受信" (receive data); part of a plot arrives and is stored; the
signal comes while the device goes on sending a byte now and then. Then:
  - the tool ends, with status 0, within a few seconds;
  - the capture file holds the bytes sent, in order, at least all of those
    sent before the signal;
  - the same port opens again for a user who is not root (uid 65534 when the
    test runs as root), so the port's exclusive flag was cleared.
SIGKILL is the control: it cannot be handled, the flag stays and the open fails
with "Device or resource busy"; that shows the last check can fail.

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import errno
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import time

from capture_e2e import (BUTTON2_CENTRE, Failure, Session, click, find_window, log, not_available,
                         run_in_work_folder, skipped, start_xvfb, wait_until)

UNPRIVILEGED = 65534  # nobody
HANDLED = [("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT), ("SIGHUP", signal.SIGHUP)]
CONTROL = ("SIGKILL", signal.SIGKILL)
STORED_BEFORE_SIGNAL = 2000


def open_as_unprivileged(path):
    """errno of opening the terminal as a user who is not root; 0 when it opened."""
    opener = [sys.executable, "-c",
              "import os, sys\n"
              "try:\n"
              "    os.close(os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK))\n"
              "except OSError as e:\n"
              "    sys.exit(e.errno)\n", path]
    if os.geteuid() == 0:
        opener = ["setpriv", f"--reuid={UNPRIVILEGED}", f"--regid={UNPRIVILEGED}", "--clear-groups"] + opener
    return subprocess.run(opener, timeout=10).returncode


def holds_open(pid, path):
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def capture_files(folder):
    return [os.path.join(folder, n) for n in os.listdir(folder) if n.upper().endswith(".HPG")]


def one_run(args, session, work, name, number, plot):
    prefix = os.path.join(work, name, "prefix")
    folder = os.path.join(prefix, "drive_c", "plotix")
    os.makedirs(folder)
    os.makedirs(os.path.join(prefix, "dosdevices"))
    master, slave = os.openpty()
    terminal = os.ttyname(slave)
    os.close(slave)
    os.chmod(terminal, 0o666)  # the unprivileged user may open it, as a dialout member would
    fcntl.fcntl(master, fcntl.F_SETFL, fcntl.fcntl(master, fcntl.F_GETFL) | os.O_NONBLOCK)
    os.symlink(terminal, os.path.join(prefix, "dosdevices", "com1"))
    if open_as_unprivileged(terminal) != 0:
        raise Failure(f"{terminal} does not open for uid {UNPRIVILEGED} even before the capture")

    session.env["PLOTIX_PREFIX"] = prefix
    disp = session.start(f"disp-{name}", [args.disp])
    try:
        window = find_window(session, disp)
        click(session, window, BUTTON2_CENTRE)
        wait_until(f"plotix-disp to open {terminal}", lambda: holds_open(disp.pid, terminal), 15)
        sent = bytearray()

        def send(data):
            try:
                os.write(master, data)
                sent.extend(data)
            except BlockingIOError:
                pass

        send(plot[:STORED_BEFORE_SIGNAL])
        wait_until("the first bytes in the capture file",
                   lambda: any(os.path.getsize(f) >= STORED_BEFORE_SIGNAL for f in capture_files(folder)), 15)
        log(f"{name}: {len(sent)} bytes stored; sending {name} while the device goes on")
        os.kill(disp.pid, number)
        signalled_at = time.monotonic()
        # The device keeps sending, a byte every 50 ms, shorter than the
        # receive time-out: a capture that waited for silence would not end.
        at = STORED_BEFORE_SIGNAL
        while disp.poll() is None and time.monotonic() - signalled_at < 15:
            if at < len(plot):
                send(plot[at:at + 1])
                at += 1
            time.sleep(0.05)
        if disp.poll() is None:
            raise Failure(f"plotix-disp still runs 15 s after {name}")
        took = time.monotonic() - signalled_at
        log(f"{name}: plotix-disp ended with {disp.returncode} after {took:.1f} s; {len(sent)} bytes sent")
        expected_status = -signal.SIGKILL if number == signal.SIGKILL else 0
        if disp.returncode != expected_status:
            raise Failure(f"plotix-disp ended with {disp.returncode} after {name}, not {expected_status}")

        files = capture_files(folder)
        if len(files) != 1:
            raise Failure(f"capture files after {name}: {files}")
        stored = open(files[0], "rb").read()
        if len(stored) < STORED_BEFORE_SIGNAL or stored != bytes(sent[:len(stored)]):
            raise Failure(f"the capture file holds {len(stored)} bytes, not a whole prefix of the "
                          f"{len(sent)} sent")
        log(f"{name}: the file holds {len(stored)} bytes, the first bytes sent")
        return open_as_unprivileged(terminal)
    finally:
        os.close(master)


def run(args, work):
    session = Session(work)
    session.env["QT_QPA_PLATFORM"] = "xcb"
    plot = open(args.sample, "rb").read()
    plot = plot[:plot.find(b"SP\r")] if b"SP\r" in plot else plot  # no end marker: the device goes on
    if len(plot) <= STORED_BEFORE_SIGNAL:
        raise Failure("the sample plot is too short")
    try:
        start_xvfb(session)
        for name, number in HANDLED:
            result = one_run(args, session, work, name, number, plot)
            if result != 0:
                raise Failure(f"after {name} the port does not open for uid {UNPRIVILEGED}: "
                              f"{os.strerror(result)}")
            log(f"{name}: the port opens again for uid {UNPRIVILEGED}")
        name, number = CONTROL
        result = one_run(args, session, work, name, number, plot)
        if result != errno.EBUSY:
            raise Failure(f"after {name} the port should stay locked (EBUSY), but the open gave "
                          f"{os.strerror(result) if result else 'success'}")
        log(f"{name}: the port stays locked ({os.strerror(result)}), as expected of a killed tool")
    except Failure as failure:
        raise Failure(f"{failure}{session.logs()}") from None
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--disp", required=True)
    parser.add_argument("--sample", required=True)
    args = parser.parse_args()

    missing = not_available((args.disp, args.sample), ("Xvfb", "xdotool"))
    if os.geteuid() == 0 and shutil.which("setpriv") is None:
        missing.append("setpriv")
    if missing:
        return skipped(missing)

    return run_in_work_folder("plotix-signal-", run, args)


if __name__ == "__main__":
    sys.exit(main())
