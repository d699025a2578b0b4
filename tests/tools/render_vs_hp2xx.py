#!/usr/bin/env python3
"""Measures plotix-render on a batch against hp2xx run once per file.

Makes a corpus of the dialect's plots, then in one run and in alternating
rounds:
  - plotix-render --out-dir on the whole corpus (PNG, every core), and once
    more with --jobs 1 for comparison;
  - hp2xx -m png once per file from a shell loop, as people use it.
It reports the median wall time of each, the ratio of the medians
(plotix-render / hp2xx) and the peak memory (maximum resident set) of the
plotix-render batch against the dialect's goals, with the machine's load
(uptime) before and after, since other work on the machine skews a ratio of
wall times; and the size of the pictures each wrote.

The dialects (--dialect):
  plotix    the instrument's own (tools/make-corpus.py: 200 files of about
            1800 commands); goals: ratio at most 0.04, at most 80 MB.
  standard  standard HP-GL (tools/make-standard-corpus.py: 40 files,
            instrument screens of a few KB and CAD drawings of 100 KB to
            3 MB, drawn 1600 pixels on the longer side); goals: ratio at
            most 0.15, at most 120 MB.
  real-like standard HP-GL shaped like the files people bring
            (make-standard-corpus.py --real-like: 44 files of 3 MB, plots of
            graph programs of 2 to 40 KB and two oscilloscope captures of
            0.4 and 1.8 MB, each sample a PD of its own); drawn with
            --dialect standard; the same goals.

Usage: render_vs_hp2xx.py --render BIN [--dialect D] [--rounds N] [--count N]
                          [--check]
With --check the exit status is 1 when a goal is missed. Exits 77 (skip)
when hp2xx is not installed.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))

# Per dialect: the corpus generator, the default corpus and rounds, the goals.
DIALECTS = {
    "plotix": {"corpus": "make-corpus.py", "count": 200, "rounds": 5, "ratio": 0.04, "memory_mb": 80},
    "standard": {"corpus": "make-standard-corpus.py", "count": 40, "rounds": 3, "ratio": 0.15,
                 "memory_mb": 120},
    "real-like": {"corpus": "make-standard-corpus.py", "corpus_options": ["--real-like"],
                  "render_dialect": "standard", "count": 44, "rounds": 3, "ratio": 0.15,
                  "memory_mb": 120},
}

HP2XX_LOOP = 'out=$1; shift; for f in "$@"; do n=${f##*/}; hp2xx -q -m png -f "$out/${n%.*}.png" "$f" || exit 1; done'


def timed(argv, env=None):
    """Runs argv; returns (wall seconds, CPU seconds, peak resident set in MB).

    The CPU time and the peak are the child's own and those of the children it
    waited for (hp2xx's under the shell loop); the peak of a loop is that of
    its largest process."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit(f"{argv[0]} failed ({child.returncode}): {errors[-500:]}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def uptime():
    try:
        return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
    except OSError:
        return f"load average {os.getloadavg()[0]:.2f}"


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True)
    parser.add_argument("--dialect", choices=sorted(DIALECTS), default="plotix")
    parser.add_argument("--rounds", type=int)
    parser.add_argument("--count", type=int)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    dialect = DIALECTS[args.dialect]
    rounds = args.rounds if args.rounds is not None else dialect["rounds"]
    count = args.count if args.count is not None else dialect["count"]
    ratio_goal, memory_goal_mb = dialect["ratio"], dialect["memory_mb"]
    if shutil.which("hp2xx") is None:
        print("hp2xx is not installed (Debian package hp2xx): skipped")
        return 77

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    load_before = uptime()
    with tempfile.TemporaryDirectory(prefix="plotix-render-bench-") as work:
        corpus = os.path.join(work, "corpus")
        subprocess.run([sys.executable, os.path.join(TOP, "tools", dialect["corpus"]), corpus,
                        "--count", str(count)] + dialect.get("corpus_options", []), check=True)
        files = sorted(os.path.join(corpus, f) for f in os.listdir(corpus))
        size_mb = sum(os.path.getsize(f) for f in files) / 1e6
        largest_kb = max(os.path.getsize(f) for f in files) / 1e3
        out = os.path.join(work, "out")
        render = [args.render, "--quiet", "--dialect", dialect.get("render_dialect", args.dialect)]
        runs = {
            "plotix-render": render + ["--out-dir", out] + files,
            "plotix-render --jobs 1": render + ["--jobs", "1", "--out-dir", out] + files,
            "hp2xx per file": ["sh", "-c", HP2XX_LOOP, "hp2xx-loop", out] + files,
        }
        walls = {name: [] for name in runs}
        cpus = {name: [] for name in runs}
        peaks = {name: [] for name in runs}
        written = {}  # bytes of the pictures, per run
        for round_ in range(rounds + 1):  # round 0 warms the caches and is not counted
            for name, argv in runs.items():
                fresh(out)
                wall, cpu, peak = timed(argv, env)
                if len(os.listdir(out)) != len(files):
                    raise SystemExit(f"{name} wrote {len(os.listdir(out))} of {len(files)} files")
                written[name] = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out))
                if round_ > 0:
                    walls[name].append(wall)
                    cpus[name].append(cpu)
                    peaks[name].append(peak)

    print(f"{len(files)} files of {size_mb:.1f} MB (largest {largest_kb:.0f} KB), "
          f"{rounds} rounds, dialect {args.dialect}, {os.cpu_count()} cores")
    print(f"uptime before: {load_before}")
    print(f"uptime after:  {uptime()}")
    for name in runs:
        times = ", ".join(f"{w:.3f}" for w in walls[name])
        print(f"  {name:24s} wall median {statistics.median(walls[name]):7.3f} s  "
              f"CPU median {statistics.median(cpus[name]):7.3f} s   (wall rounds: {times})")
    print("pictures written: " + ", ".join(f"{name} {written[name] / 1e3:.0f} KB"
                                           for name in ("plotix-render", "hp2xx per file")))
    median = {name: statistics.median(walls[name]) for name in runs}
    ratio = median["plotix-render"] / median["hp2xx per file"]
    cpu_ratio = statistics.median(cpus["plotix-render"]) / statistics.median(cpus["hp2xx per file"])
    print(f"ratio of CPU time medians plotix-render / hp2xx: {cpu_ratio:.3f}")
    peak = max(peaks["plotix-render"])
    ratio_ok = ratio <= ratio_goal
    memory_ok = peak <= memory_goal_mb
    print(f"ratio of medians plotix-render / hp2xx: {ratio:.3f} "
          f"(goal <= {ratio_goal}: {'met' if ratio_ok else 'missed'})")
    print(f"peak memory of the plotix-render batch: {peak:.1f} MB "
          f"(goal <= {memory_goal_mb} MB: {'met' if memory_ok else 'missed'})")
    return 1 if args.check and not (ratio_ok and memory_ok) else 0


if __name__ == "__main__":
    sys.exit(main())
