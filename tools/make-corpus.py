#!/usr/bin/env python3
"""Writes a corpus of instrument-like plots for measuring plotix-render.

Each file is what a spectrum analyser, an oscilloscope or a network analyser
sends when its screen is plotted: the graticule in pen 1 with dotted
divisions, two or three traces in pen 2 (whose colour cycles) and pen 3,
markers, and a column of labels in ASCII and Japanese (Shift-JIS). The traces
go point by point, one PA command per point as these instruments send them,
so that every file holds about as many commands as the renderer reads (just
under its limit of 1800). The files differ in their traces, labels and
terminators; the same COUNT and SEED give the same bytes.

Usage: tools/make-corpus.py OUTPUT_DIR [--count N] [--seed S]
"""
import argparse
import importlib.util
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("make_examples", os.path.join(HERE, "make-examples.py"))
examples = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(examples)

Plot = examples.Plot
LEFT, RIGHT, BOTTOM, TOP = examples.LEFT, examples.RIGHT, examples.BOTTOM, examples.TOP
TARGET_COMMANDS = 1790  # under the renderer's 1800, counting the end marker


def trace_points(kind, rng, steps, phase):
    """Plot units along one trace of an instrument of this kind."""
    span_y = TOP - BOTTOM
    if kind == "spectrum":
        peaks = [(rng.uniform(0.05, 0.95), rng.uniform(0.3, 0.95), rng.uniform(0.004, 0.02))
                 for _ in range(rng.randint(2, 6))]
        floor = rng.uniform(0.05, 0.15)

        def level(u):
            noise = floor + 0.03 * math.sin(u * 97.0 + phase) * math.sin(u * 23.0 + phase)
            return max(noise, max(h * math.exp(-((u - c) / w) ** 2) for c, h, w in peaks))
    elif kind == "scope":
        cycles = rng.uniform(1.5, 6.0)
        damping = rng.uniform(0.0, 1.5)

        def level(u):
            return 0.5 + 0.4 * math.sin(u * 2 * math.pi * cycles + phase) * math.exp(-u * damping)
    else:  # network analyser: a filter's response on a log axis
        corner = 10 ** rng.uniform(2.0, 4.0)
        order = rng.choice([2, 4, 6])

        def level(u):
            f = 10 ** (1 + 4 * u)
            gain_db = -10 * math.log10(1 + (f / corner) ** order) - phase
            return max(0.0, 1.0 + gain_db / 80.0)

    return [(LEFT + int(i / steps * (RIGHT - LEFT)), BOTTOM + int(level(i / steps) * span_y))
            for i in range(steps + 1)]


def point_by_point(plot, points):
    """A trace as these instruments send it: pen up to the start, one PA per point."""
    plot.cmd("PU")
    plot.cmd("PA", f"{points[0][0]},{points[0][1]}")
    plot.cmd("PD")
    for x, y in points[1:]:
        plot.cmd("PA", f"{x},{y}")


TITLES = {
    "spectrum": ["SPECTRUM ANALYZER  PX-3100", "中心周波数  {:.3f} GHz", "スパン  {:.1f} MHz",
                 "基準レベル  {:.1f} dBm"],
    "scope": ["OSCILLOSCOPE  PX-2050", "CH1  {:.0f} mV/div", "時間軸  {:.1f} ms/div",
              "トリガ  CH1  {:.2f} V"],
    "network": ["NETWORK ANALYZER  PX-5200", "遮断周波数  {:.2f} kHz", "開始  {:.0f} Hz",
                "平均化  {:.0f} 回"],
}


def make_plot(index, rng):
    kind = ("spectrum", "scope", "network")[index % 3]
    terminator = rng.choice([b";", b"\r\n", b";\r\n"])
    plot = Plot(terminator)
    plot.cmd("IN")
    examples.graticule(plot)
    labels = [TITLES[kind][0]] + [t.format(rng.uniform(1, 999)) for t in TITLES[kind][1:]]
    traces = rng.choice([2, 3])
    # What is left after the graticule, the labels, the marker and the pens
    # goes to the trace points, shared among the traces.
    fixed = len(labels) + 12 + 2 * traces
    per_trace = (TARGET_COMMANDS - plot.commands - fixed) // traces - 3
    for t in range(traces):
        plot.pen(2 if t < 2 else 3)
        point_by_point(plot, trace_points(kind, rng, per_trace, phase=t * 1.7))
    plot.pen(3)
    plot.line_type(True)
    ref = BOTTOM + int(rng.uniform(0.2, 0.8) * (TOP - BOTTOM))
    plot.polyline([(LEFT, ref), (RIGHT, ref)])
    plot.line_type(False)
    mx = LEFT + int(rng.uniform(0.1, 0.9) * (RIGHT - LEFT))
    my = BOTTOM + int(rng.uniform(0.1, 0.8) * (TOP - BOTTOM))
    plot.polyline([(mx, my), (mx - 30, my + 50), (mx + 30, my + 50), (mx, my)])
    for text in labels:
        plot.label(text)
    return plot.end()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(args.seed)
    for i in range(args.count):
        with open(os.path.join(args.out, f"PLOT{i:04d}.HPG"), "wb") as f:
            f.write(make_plot(i, rng))
    return 0


if __name__ == "__main__":
    sys.exit(main())
