#!/usr/bin/env python3
"""Measures how fast a capture stores a large plot, as a user would run it.

Plays PLOT_SIZE bytes (no end marker inside, "SP" CR at the end) through
plotix-device into COM1 at each given bit rate, presses "データ受信" in a
real plotix-disp on a virtual display, and reports for each rate whether the
file holds every byte and the rate at which the capture actually stored them.
A pseudo-terminal loses nothing: when the tool reads more slowly than the
simulator sends, the port queues what arrives (without flow control), or the
simulator's writes wait; the time is taken up to the moment the file holds
every byte, so the stored rate is the tool's own ceiling.

Usage: capture_rate.py --disp BIN --device BIN [--size BYTES] RATE...
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_e2e as e2e  # noqa: E402

BUTTON2 = (112 + 37, 416 + 12)


def plot_bytes(size):
    rng = random.Random(1)
    body = bytes(b if b != 0x53 else 0x54 for b in rng.randbytes(size - 3))  # no 'S': no marker inside
    return body + b"SP\r"


def measure(args, work, rate, data):
    session = e2e.Session(work)
    try:
        prefix = os.path.join(work, f"prefix-{rate}")
        folder = os.path.join(prefix, "drive_c", "plotix")
        os.makedirs(folder)
        os.makedirs(os.path.join(prefix, "dosdevices"))
        session.env["PLOTIX_PREFIX"] = prefix
        session.env["QT_QPA_PLATFORM"] = "xcb"
        e2e.start_xvfb(session)
        sample = os.path.join(work, "plot.HPG")
        device = session.start("device", [args.device, "--port", "1", "--baud", str(rate), "--start-delay", "200",
                                          "--open-timeout", "60000", "--quiet", sample], stdout=subprocess.PIPE)
        device.stdout.readline()
        disp = session.start("disp", [args.disp])
        window = e2e.find_window(session, disp)
        time.sleep(0.5)
        started = time.monotonic()
        e2e.click(session, window, BUTTON2)
        def stored_size():
            names = [n for n in os.listdir(folder) if n.endswith(".HPG")]
            return os.path.getsize(os.path.join(folder, names[0])) if names else 0

        e2e.wait_until("the capture to end", lambda: device.poll() is not None or None, 600)
        # The device has sent everything; the capture may still be reading its queue.
        last, still_since = -1, time.monotonic()
        while stored_size() < len(data) and time.monotonic() - still_since < 5:
            if stored_size() != last:
                last, still_since = stored_size(), time.monotonic()
            time.sleep(0.01)
        elapsed = time.monotonic() - started
        names = [n for n in os.listdir(folder) if n.endswith(".HPG")]
        stored = open(os.path.join(folder, names[0]), "rb").read() if names else b""
        return stored == data, len(stored), elapsed
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--disp", required=True)
    parser.add_argument("--device", required=True)
    parser.add_argument("--size", type=int, default=1 << 20)
    parser.add_argument("rates", nargs="+", type=int)
    args = parser.parse_args()
    data = plot_bytes(args.size)
    with tempfile.TemporaryDirectory(prefix="plotix-rate-") as work:
        with open(os.path.join(work, "plot.HPG"), "wb") as f:
            f.write(data)
        print(f"{'bit/s':>10} {'complete':>9} {'stored':>9} {'seconds':>8} {'stored bit/s':>13}")
        for rate in args.rates:
            complete, size, seconds = measure(args, work, rate, data)
            # The capture's seconds include the 200 ms start delay and the wait for the device.
            print(f"{rate:>10} {str(complete):>9} {size:>9} {seconds:>8.1f} {size * 10 / seconds:>13.0f}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
