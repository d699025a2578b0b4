#!/usr/bin/env python3
"""Listening under stress from end to end, on a virtual display.

The script plays the instrument itself on a pseudo-terminal that stands for
COM1, and plotix-disp --listen --dialect standard takes what it sends:
  - answers stuck: IN; and a stream of OS; whose answers nobody reads, then
    SIGTERM in the middle of the stream: the tool ends with status 0 within
    a second and the stored file is exactly the first bytes sent;
  - a dialog open: a plot cut inside an instruction, which the window draws
    as far as it goes and then tells in a message box; SIGTERM while the box
    is up: the tool ends with status 0 within a second, the plot stored;
    and the same plot still in progress (a long silence) when SIGTERM comes:
    the tool stores it and ends without a message box;
  - 3,000 short plots in one burst: 3,000 files, named NAME, NAME-1, ... in
    the minute they came (the time they took is logged, not judged), and the
    window still ends on one SIGTERM.

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import os
import signal
import sys
import termios
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_e2e as e2e  # noqa: E402
from capture_e2e import Failure, log, wait_until  # noqa: E402

ENDS_WITHIN = 1.0  # seconds from SIGTERM to the process's end


class Instrument:
    """The far end of a pseudo-terminal that the prefix names COM1."""

    def __init__(self, prefix):
        self.master, self.slave = os.openpty()
        tty.setraw(self.master)
        os.set_blocking(self.master, False)
        com1 = os.path.join(prefix, "dosdevices", "com1")
        if os.path.lexists(com1):
            os.remove(com1)
        os.symlink(os.ttyname(self.slave), com1)
        self.sent = 0
        self.stop = threading.Event()
        self.thread = None

    def stream(self, data):
        """Sends data from a thread, as fast as the line takes it, until stopped."""
        def run():
            while not self.stop.is_set() and self.sent < len(data):
                try:
                    self.sent += os.write(self.master, data[self.sent:self.sent + 4096])
                except (BlockingIOError, OSError):
                    time.sleep(0.001)
        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()

    def close(self):
        self.stop.set()
        if self.thread:
            self.thread.join()
        os.close(self.master)
        os.close(self.slave)


def new_prefix(work, name, silence_ms):
    prefix = os.path.join(work, name)
    os.makedirs(os.path.join(prefix, "drive_c", "plotix"))
    os.makedirs(os.path.join(prefix, "dosdevices"))
    with open(os.path.join(prefix, "plotix-disp.ini"), "w") as f:
        f.write(f"[Line]\nSilence={silence_ms}\n")
    return prefix


def files_of(prefix):
    folder = os.path.join(prefix, "drive_c", "plotix")
    return sorted(os.listdir(folder)), folder


def start(session, args, prefix, name):
    session.env["PLOTIX_PREFIX"] = prefix
    disp = session.start(name, [args.disp, "--listen", "--dialect", "standard"])
    window = e2e.find_window(session, disp)
    return disp, window


def end_by_sigterm(disp, what):
    os.kill(disp.pid, signal.SIGTERM)
    signalled = time.monotonic()
    while disp.poll() is None and time.monotonic() - signalled < 10:
        time.sleep(0.01)
    took = time.monotonic() - signalled
    if disp.poll() is None:
        disp.kill()
        disp.wait()
        raise Failure(f"{what}: plotix-disp still ran 10 s after SIGTERM")
    if disp.returncode != 0:
        raise Failure(f"{what}: plotix-disp ended with {disp.returncode} after SIGTERM, not 0")
    log(f"{what}: ended with 0, {took:.2f} s after SIGTERM")
    if took > ENDS_WITHIN:
        raise Failure(f"{what}: plotix-disp took {took:.2f} s to end after SIGTERM, more than {ENDS_WITHIN} s")


def answers_stuck(session, args, work):
    prefix = new_prefix(work, "stuck", 3000)
    instrument = Instrument(prefix)
    try:
        disp, _ = start(session, args, prefix, "stuck-disp")
        data = b"IN;" + b"OS;" * 1_000_000
        instrument.stream(data)
        # Past the point where the line holds no more answers, and past the
        # transmit time-out that answers wait out.
        wait_until("the stream to pass 600 kB", lambda: instrument.sent > 600_000, 30, step=0.01)
        time.sleep(4)
        end_by_sigterm(disp, "answers stuck")
        instrument.stop.set()
        instrument.thread.join()
        names, folder = files_of(prefix)
        if len(names) != 1:
            raise Failure(f"answers stuck: {len(names)} files stored, expected 1: {names}")
        stored = open(os.path.join(folder, names[0]), "rb").read()
        if stored != data[:len(stored)] or len(stored) < 4 or len(stored) > instrument.sent:
            raise Failure(f"answers stuck: the {len(stored)} bytes stored are not the first of the "
                          f"{instrument.sent} sent")
        log(f"answers stuck: {len(stored)} of {instrument.sent} bytes sent were stored, in order")
    finally:
        instrument.close()


def dialog_open(session, args, work):
    prefix = new_prefix(work, "dialog", 300)
    instrument = Instrument(prefix)
    try:
        disp, window = start(session, args, prefix, "dialog-disp")
        plot = b"IN;SP1;PU;PA100,100;PD;PA5000,5000;PA5000,2"
        os.write(instrument.master, plot)
        box = wait_until("the message about the cut plot",
                         lambda: sorted(e2e.visible_windows(session, disp.pid) - {window}) or None, 15)
        log(f"dialog open: window {box[0]} is up")
        time.sleep(0.3)
        end_by_sigterm(disp, "dialog open")
        names, folder = files_of(prefix)
        if len(names) != 1 or open(os.path.join(folder, names[0]), "rb").read() != plot:
            raise Failure(f"dialog open: the cut plot is not stored whole: {names}")
    finally:
        instrument.close()


def cut_plot_in_progress(session, args, work):
    prefix = new_prefix(work, "cut", 60000)
    instrument = Instrument(prefix)
    try:
        disp, _ = start(session, args, prefix, "cut-disp")
        plot = b"IN;SP1;PU;PA100,100;PD;PA5000,5000;PA5000,2"
        os.write(instrument.master, plot)
        time.sleep(0.5)
        end_by_sigterm(disp, "cut plot in progress")
        names, folder = files_of(prefix)
        if len(names) != 1 or open(os.path.join(folder, names[0]), "rb").read() != plot:
            raise Failure(f"cut plot in progress: the plot is not stored whole: {names}")
    finally:
        instrument.close()


def many_plots(session, args, work):
    prefix = new_prefix(work, "many", 3000)
    # Room in this minute for the burst, so that its names share one stem.
    if time.localtime().tm_sec > 40:
        time.sleep(61 - time.localtime().tm_sec)
    instrument = Instrument(prefix)
    try:
        disp, _ = start(session, args, prefix, "many-disp")
        plot = b"IN;SP1;PU;PA0,0;PD;PA1000,1000;PG;"
        count = 3000
        began = time.monotonic()
        instrument.stream(plot * count)
        wait_until(f"{count} files", lambda: len(files_of(prefix)[0]) >= count, 120, step=0.05)
        log(f"many plots: {count} files stored {time.monotonic() - began:.1f} s after the first byte")
        names, folder = files_of(prefix)
        stem = min(names, key=len).split(".")[0]  # "-" sorts before "."
        expected = {f"{stem}.HPG"} | {f"{stem}-{i}.HPG" for i in range(1, count)}
        if set(names) != expected:
            raise Failure(f"many plots: the names are not {stem}.HPG, {stem}-1.HPG ... "
                          f"{stem}-{count - 1}.HPG: {sorted(set(names) ^ expected)[:5]} differ")
        wrong = [n for n in names if open(os.path.join(folder, n), "rb").read() != plot]
        if wrong:
            raise Failure(f"many plots: {len(wrong)} files do not hold one plot, {wrong[:3]} ...")
        end_by_sigterm(disp, "many plots")
    finally:
        instrument.close()


def run(args, work):
    session = e2e.Session(work)
    session.env["QT_QPA_PLATFORM"] = "xcb"
    try:
        e2e.start_xvfb(session)
        answers_stuck(session, args, work)
        dialog_open(session, args, work)
        cut_plot_in_progress(session, args, work)
        many_plots(session, args, work)
    except Failure as failure:
        raise Failure(f"{failure}{session.logs()}") from None
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--disp", required=True)
    args = parser.parse_args()
    missing = e2e.not_available((args.disp,), ("Xvfb", "xdotool"))
    if missing:
        return e2e.skipped(missing)
    return e2e.run_in_work_folder("plotix-listen-stress-", run, args)


if __name__ == "__main__":
    sys.exit(main())
