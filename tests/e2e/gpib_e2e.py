#!/usr/bin/env python3
"""GPIB instruments through a Prologix-compatible adapter, end to end, on a virtual display.

plotix-device --adapter prologix plays the adapter with an instrument at GPIB
address 5 behind it; plotix-disp --listen --adapter prologix holds COM1:
  - the window sets the adapter up (the simulator logs ++savecfg 0, ++ver,
    ++mode 0, ++addr 5; never ++savecfg 1 or ++rst), the instrument plots a
    standard plot that asks OP; and OS;, each answer comes back through the
    adapter, escaped, and the plot is stored byte for byte and shown;
  - on a port where nothing answers ++ver (a bare pseudo-terminal), a
    message box appears, the port is free again and nothing is stored;
  - with the adapter set to address 7 and the instrument at 5 nothing is
    stored; once the window listens at 5, the plot is.

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import os
import pty as ptys
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_e2e as e2e  # noqa: E402
from capture_e2e import Failure, log, wait_until  # noqa: E402
from listen_e2e import port_is_free  # noqa: E402

PLOT = (b"IN;OP;SC0,100,0,100;SP1;PU;PA10,10;PD;PA90,10,90,90,10,90,10,10;PU;"
        b"OS;PA20,20;PD;PA80,80;PG;")
ANSWERS = ["OP 603,521,10603,7721", "OS 24"]


def new_files(folder, before):
    return sorted(set(os.listdir(folder)) - before)


def inked_pixels(session, window):
    _, _, rows = e2e.images.crop(e2e.screenshot(session, window), *e2e.IMAGE1)
    return sum(1 for r in rows for i in range(0, len(r), 3) if sum(r[i:i + 3]) < 3 * 255)


def start_adapter(session, args, work, name, extra):
    played = os.path.join(work, "plot.hpg")
    with open(played, "wb") as f:
        f.write(PLOT)
    answers = os.path.join(work, f"{name}-answers.txt")
    device = session.start(f"{name}-device",
                           [args.device, "--port", "1", "--adapter", "prologix", "--gpib-address", "5",
                            "--start-delay", "300", "--open-timeout", "60000", "--await-answers",
                            "--answer-timeout", "5000", "--answers", answers, *extra, played],
                           stdout=subprocess.PIPE)
    pty = device.stdout.readline().decode().strip()
    if not pty:
        raise Failure(f"plotix-device did not start: {session.log_of(name + '-device')}")
    return device, pty, answers


def wait_for_plot(name, folder, before):
    def stored():
        names = new_files(folder, before)
        if len(names) > 1:
            raise Failure(f"{name}: more than one new file: {names}")
        if names and os.path.getsize(os.path.join(folder, names[0])) >= len(PLOT):
            return names[0]
        return None
    file = wait_until(f"{name}: the plot's file", stored, 30, step=0.05)
    if open(os.path.join(folder, file), "rb").read() != PLOT:
        raise Failure(f"{name}: {file} does not hold the plot's bytes")
    return file


def stop(session, disp):
    disp.terminate()
    disp.wait(timeout=10)


def listened(session, args, work, folder):
    before = set(os.listdir(folder))
    device, pty, answers = start_adapter(session, args, work, "listened", [])
    disp = session.start("listened-disp", [args.disp, "--listen", "--dialect", "standard", "--adapter", "prologix"])
    window = e2e.find_window(session, disp)
    file = wait_for_plot("listened", folder, before)
    log(f"listened: {file} holds the whole plot, {len(PLOT)} bytes, without the adapter's lines")
    wait_until("listened: the plot to be shown", lambda: inked_pixels(session, window) > 200, 5)
    log(f"listened: the window shows it ({inked_pixels(session, window)} inked pixels)")
    if port_is_free(pty):
        raise Failure("listened: the port was free while the window listened")
    stop(session, disp)
    status = device.wait(timeout=10)
    got = open(answers).read().splitlines()
    if got != ANSWERS:
        raise Failure(f"listened: the instrument got {got}, expected {ANSWERS}")
    if status != 0:
        raise Failure(f"listened: plotix-device ended with {status}")
    commands = [line.split("adapter got ", 1)[1] for line in session.log_of("listened-device").splitlines()
                if "adapter got " in line]
    if commands[:2] != ["++savecfg 0", "++ver"] or "++mode 0" not in commands or "++addr 5" not in commands:
        raise Failure(f"listened: the adapter got {commands}")
    if any(c.startswith("++savecfg 1") or c.startswith("++rst") for c in commands):
        raise Failure(f"listened: the adapter got {commands}")
    log(f"listened: the adapter got {', '.join(commands)}; the instrument got {got}")


def silent(session, args, work, folder):
    before = set(os.listdir(folder))
    master, slave = ptys.openpty()
    slave_path = os.ttyname(slave)
    tty.setraw(slave)
    os.close(slave)
    os.set_blocking(master, False)
    link = os.path.join(work, "prefix", "dosdevices", "com1")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(slave_path, link)
    try:
        disp = session.start("silent-disp", [args.disp, "--listen", "--adapter", "prologix"])
        # --listen starts before the window shows: the message box comes first.
        started = time.monotonic()
        wait_until("silent: the message", lambda: e2e.visible_windows(session, disp.pid), 15)
        waited = time.monotonic() - started
        if waited < 1.5:
            raise Failure(f"silent: the message came after {waited:.1f} s, before the adapter's time was up")
        asked = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            asked += chunk
            if b"++ver\n" in asked:
                break
        if not asked.startswith(b"++savecfg 0\n++ver\n"):
            raise Failure(f"silent: the port was asked {asked!r}")
        if not port_is_free(slave_path):
            raise Failure("silent: the port is still held after the message")
        if new_files(folder, before):
            raise Failure(f"silent: files were stored: {new_files(folder, before)}")
        log(f"silent: the message came within {waited:.1f} s, the port is free, nothing stored")
        stop(session, disp)
    finally:
        os.close(master)
        os.remove(link)


def other_address(session, args, work, folder):
    before = set(os.listdir(folder))
    device, pty, answers = start_adapter(session, args, work, "address", ["--loop"])
    disp = session.start("address7-disp", [args.disp, "--listen", "--dialect", "standard", "--adapter", "prologix",
                                           "--gpib-address", "7"])
    e2e.find_window(session, disp)
    wait_until("address: the adapter at 7", lambda: "++addr 7" in session.log_of("address-device"), 10)
    time.sleep(2)
    if new_files(folder, before):
        raise Failure(f"address: stored with the adapter at 7: {new_files(folder, before)}")
    log("address: with the adapter at 7 and the instrument at 5, nothing is stored")
    stop(session, disp)
    disp = session.start("address5-disp", [args.disp, "--listen", "--dialect", "standard", "--adapter", "prologix",
                                           "--gpib-address", "5"])
    e2e.find_window(session, disp)
    file = wait_for_plot("address", folder, before)
    log(f"address: at 5 the plot is stored, {file}")
    stop(session, disp)
    device.terminate()
    device.wait(timeout=10)


def run(args, work):
    session = e2e.Session(work)
    session.env.update({"PLOTIX_PREFIX": os.path.join(work, "prefix"), "QT_QPA_PLATFORM": "xcb"})
    folder = os.path.join(work, "prefix", "drive_c", "plotix")
    os.makedirs(folder)
    names = ("listened-disp", "listened-device", "silent-disp", "address-device", "address7-disp", "address5-disp")
    try:
        e2e.start_xvfb(session)
        listened(session, args, work, folder)
        silent(session, args, work, folder)
        other_address(session, args, work, folder)
    except Failure as failure:
        raise Failure(f"{failure}{session.logs(names)}") from None
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--disp", required=True)
    parser.add_argument("--device", required=True)
    args = parser.parse_args()
    missing = e2e.not_available((args.disp, args.device), ("Xvfb", "xdotool", "xwd"))
    if missing:
        return e2e.skipped(missing)
    return e2e.run_in_work_folder("plotix-gpib-e2e-", run, args)


if __name__ == "__main__":
    sys.exit(main())
