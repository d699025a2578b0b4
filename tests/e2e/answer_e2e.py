#!/usr/bin/env python3
"""Answering an instrument's questions from end to end, on a virtual display.

plotix-disp --listen --dialect standard holds COM1 open; the device simulator
plays a standard plot that begins with IN;OP; and asks again on its way
(OA, OS, OE). After each question it stops sending until the answer comes
back, as such an instrument does. Then:
  - the simulator received each answer, as a 7475A gives it, and played the
    whole plot (exit status 0: no answer was missing);
  - the plot is stored whole, in one file, ended by its PG;;
  - Escape ends listening, and the simulator, whose line is then closed,
    ends with status 0: no answer was missing.
Then the same with --answer-queries false: the simulator waits in vain for
each answer, reports it and goes on (status 5); the plot is stored whole all
the same.

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_e2e as e2e  # noqa: E402
from capture_e2e import Failure, log, wait_until  # noqa: E402

PLOT = (b"IN;OP;SC0,100,0,100;SP1;PU;PA10,10;PD;PA90,10,90,90,10,90,10,10;PU;"
        b"OA;OS;OE;PA50,50;PD;PA60,60;PG;")
ANSWERS = ["OP 603,521,10603,7721", "OA 1603,1241,0", "OS 24", "OE 0"]
UNANSWERED = ["OP -", "OA -", "OS -", "OE -"]


def play(session, args, work, name, disp_options, answer_timeout_ms, expected_status, expected_answers):
    folder = os.path.join(work, "prefix", "drive_c", "plotix")
    before = set(os.listdir(folder))
    played = os.path.join(work, "plot.hpg")
    with open(played, "wb") as f:
        f.write(PLOT)
    answers = os.path.join(work, f"{name}-answers.txt")
    device = session.start(f"{name}-device",
                           [args.device, "--port", "1", "--baud", "38400", "--start-delay", "1000",
                            "--open-timeout", "60000", "--await-answers",
                            "--answer-timeout", str(answer_timeout_ms), "--answers", answers,
                            played],
                           stdout=subprocess.PIPE)
    pty = device.stdout.readline().decode().strip()
    if not pty:
        raise Failure(f"plotix-device did not start: {session.log_of(name + '-device')}")
    disp = session.start(f"{name}-disp", [args.disp, "--listen", "--dialect", "standard", *disp_options])
    window = e2e.find_window(session, disp)
    log(f"{name}: window {window} listens on COM1 -> {pty}")
    # The simulator writes its log once it has played everything.
    def answered():
        got = open(answers).read().splitlines() if os.path.exists(answers) else []
        return got if len(got) == len(expected_answers) else None
    got = wait_until(f"{name}: the simulator to play the plot", answered, 30, step=0.05)
    if got != expected_answers:
        raise Failure(f"{name}: the device received {got}, expected {expected_answers}")
    log(f"{name}: the device received {got}")

    def stored():
        names = sorted(set(os.listdir(folder)) - before)
        if len(names) > 1:
            raise Failure(f"{name}: more than one new file: {names}")
        if names and os.path.getsize(os.path.join(folder, names[0])) >= len(PLOT):
            return names[0]
        return None
    file = wait_until(f"{name}: the plot's file", stored, 15, step=0.05)
    if open(os.path.join(folder, file), "rb").read() != PLOT:
        raise Failure(f"{name}: {file} does not hold the plot's bytes")
    log(f"{name}: {file} holds the whole plot, {len(PLOT)} bytes")

    # Escape frees the port; the simulator then ends. Without a window
    # manager a key sent before the window has the focus goes elsewhere, so
    # it is sent again.
    for _ in range(5):
        session.run(["xdotool", "windowfocus", "--sync", window], check=False)
        session.run(["xdotool", "key", "--window", window, "Escape"])
        try:
            status = device.wait(timeout=2)
            break
        except subprocess.TimeoutExpired:
            pass
    else:
        raise Failure(f"{name}: Escape did not end listening")
    if status != expected_status:
        raise Failure(f"{name}: plotix-device ended with {status}, expected {expected_status}")
    log(f"{name}: Escape ended listening; plotix-device ended with {status}")
    disp.terminate()
    disp.wait(timeout=10)


def run(args, work):
    session = e2e.Session(work)
    session.env.update({"PLOTIX_PREFIX": os.path.join(work, "prefix"), "QT_QPA_PLATFORM": "xcb"})
    os.makedirs(os.path.join(work, "prefix", "drive_c", "plotix"))
    try:
        e2e.start_xvfb(session)
        play(session, args, work, "answered", [], 5000, 0, ANSWERS)
        play(session, args, work, "unanswered", ["--answer-queries", "false"], 700, 5, UNANSWERED)
    except Failure as failure:
        logs = session.logs(("answered-disp", "answered-device", "unanswered-disp", "unanswered-device"))
        raise Failure(f"{failure}{logs}") from None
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
    return e2e.run_in_work_folder("plotix-answer-e2e-", run, args)


if __name__ == "__main__":
    sys.exit(main())
