#!/usr/bin/env python3
"""Writes a corpus of standard HP-GL plots for measuring plotix-render.

Two kinds of files, in the sizes their senders produce:
  - instrument screens (a few KB to some tens of KB), as spectrum, network
    analysers and oscilloscopes plot them: SC onto the default P1/P2, a
    graticule with a line type, one to three traces as PD coordinate lists
    (some as PE, polyline encoded), markers, and annotations sized by SI or
    SR, ended by ETX; some wrapped in device-control instructions, some in
    lower case;
  - CAD drawings (a hundred KB to a few MB), as drivers for drafting plotters
    send them: (0, 0) in the middle of the sheet so that coordinates run
    negative, lines as PU/PD pairs, circles and arcs, filled and edged
    polygons, dashed line types, pens 1 to 8, labels turned by DI.
With --real-like, a set shaped like the files people bring instead: COUNT
files, two of them oscilloscope captures of about 0.4 and 1.8 MB (a
graticule, then every sample of many sweeps as a pen-down move of its own),
the rest plots of 2 to 40 KB as plotting programs write them (a frame with
ticks and labels in an SD font, curves as long PA lists under PD, a legend,
open outlines kept with PM0 ... PM2;EP).
The same COUNT and SEED give the same bytes.

Usage: tools/make-standard-corpus.py OUTPUT_DIR [--count N] [--seed S] [--real-like]
"""
import argparse
import math
import os
import random

P1 = (603, 521)
P2 = (10603, 7721)
ETX = "\x03"


def pe_value(v, seven_bit=False):
    """One PE number: 2v or 2|v|+1, base 64 (32), lowest digit first."""
    n = 2 * v if v >= 0 else 2 * -v + 1
    base, last = (32, 95) if seven_bit else (64, 191)
    out = []
    while n >= base:
        out.append(chr(63 + n % base))
        n //= base
    out.append(chr(last + n))
    return "".join(out)


def instrument(rng, index):
    kind = rng.choice(["spectrum", "network", "scope"])
    points = rng.choice([401, 601, 801, 1001])
    parts = []
    if rng.random() < 0.3:
        parts.append("\x1b.(\x1b.I81;;17:\x1b.N;19:")
    parts.append("IN;DF;SP1;")
    # The screen in user units: 0..points-1 across, 0..800 up.
    parts.append(f"SC0,{points - 1},0,800;")
    parts.append("PU0,0;PD{0},0,{0},800,0,800,0,0;".format(points - 1))
    parts.append("LT1,2;")
    for i in range(1, 10):
        x = (points - 1) * i // 10
        parts.append(f"PU{x},0;PD{x},800;")
    for j in range(1, 8):
        y = 100 * j
        parts.append(f"PU0,{y};PD{points - 1},{y};")
    parts.append("LT;")
    traces = rng.randint(1, 3)
    for t in range(traces):
        parts.append(f"SP{2 + t};")
        phase = rng.uniform(0, 6.3)
        peaks = [(rng.uniform(0, points), rng.uniform(200, 700), rng.uniform(5, 60)) for _ in range(4)]

        def level(x):
            if kind == "scope":
                return 400 + 300 * math.sin(x / points * 12.6 + phase) + rng.uniform(-8, 8)
            if kind == "network":
                return 600 - 400 * math.exp(-((x - points / 2) / (points / 6)) ** 2) + rng.uniform(-5, 5)
            y = 60 + rng.uniform(0, 30)
            for c, h, w in peaks:
                y += h * math.exp(-((x - c) / w) ** 2)
            return min(y, 790)

        ys = [int(level(x)) for x in range(points)]
        if rng.random() < 0.3:
            # Polyline encoded, in plotter units relative to the first point.
            scale_x = (P2[0] - P1[0]) / (points - 1)
            scale_y = (P2[1] - P1[1]) / 800
            parts.append("SC;")
            px = [P1[0] + round(x * scale_x) for x in range(points)]
            py = [P1[1] + round(y * scale_y) for y in ys]
            body = ["PE<=", pe_value(px[0]), pe_value(py[0])]
            for i in range(1, points):
                body.append(pe_value(px[i] - px[i - 1]) + pe_value(py[i] - py[i - 1]))
            parts.append("".join(body) + ";")
            parts.append(f"SC0,{points - 1},0,800;")
        else:
            parts.append(f"PU0,{ys[0]};PD" + ",".join(f"{x},{y}" for x, y in enumerate(ys[1:], 1)) + ";")
        m = rng.randrange(points)
        parts.append(f"PU{m},{ys[m]};SM*;PA{m},{ys[m]};SM;")
    parts.append("SP1;")
    sizes = ["SI.19,.27;", "SR.75,1.5;", "SI.15,.2;"]
    labels = ["ATTEN 10dB", "RL 0dBm", "10dB/", f"MKR {rng.uniform(-90, 0):.2f}dBm",
              f"CENTER {rng.uniform(1, 999):.3f}MHz", f"SPAN {rng.choice([1, 2, 5, 10])}.000MHz",
              "RES BW 100kHz", "VBW 100kHz", f"SWP {rng.choice([20, 50, 100])}ms", f"#{index}"]
    parts.append(rng.choice(sizes) + "SC;")
    for k, text in enumerate(labels):
        # Four across the top, the rest in two rows of three below.
        x = P1[0] + (k * 2500 if k < 4 else (k % 3) * 3300)
        y = P2[1] + 150 if k < 4 else P1[1] - 300 - 250 * (k % 2)
        parts.append(f"PU{x},{y};LB{text}{ETX}")
    parts.append("PU;SP0;")
    text = "".join(parts)
    if rng.random() < 0.15 and not text.startswith("\x1b"):
        text = text.lower()  # lower-case mnemonics (and labels), as some instruments send
    return text.encode("latin-1")


def cad(rng, index, target_bytes):
    parts = ["IN;IP;SC-20000,20000,-14000,14000;SP1;PW0.25;"]
    size = len(parts[0])
    n = 0
    while size < target_bytes:
        n += 1
        pen = rng.randint(1, 8)
        what = rng.random()
        if what < 0.55:
            x, y = rng.randint(-20000, 20000), rng.randint(-14000, 14000)
            coords = [f"{x},{y}"]
            for _ in range(rng.randint(1, 12)):
                x += rng.randint(-800, 800)
                y += rng.randint(-800, 800)
                coords.append(f"{x},{y}")
            s = f"SP{pen};PU{coords[0]};PD{','.join(coords[1:])};"
        elif what < 0.70:
            s = f"SP{pen};PA{rng.randint(-19000, 19000)},{rng.randint(-13000, 13000)};CI{rng.randint(50, 2000)};"
        elif what < 0.80:
            s = (f"SP{pen};PU{rng.randint(-19000, 19000)},{rng.randint(-13000, 13000)};PD;"
                 f"AA{rng.randint(-19000, 19000)},{rng.randint(-13000, 13000)},{rng.randint(-180, 180)};PU;")
        elif what < 0.86:
            x, y = rng.randint(-19000, 18000), rng.randint(-13000, 12000)
            w, h = rng.randint(100, 1500), rng.randint(100, 1500)
            s = (f"SP{pen};PU{x},{y};PM0;PD{x + w},{y},{x + w},{y + h},{x},{y + h},{x},{y};PM2;"
                 f"FT{rng.choice([1, 3, 4])},{rng.randint(50, 300)},{rng.choice([0, 45, 90])};FP;EP;PU;")
        elif what < 0.93:
            s = (f"SP{pen};LT{rng.randint(1, 6)},{rng.uniform(0.5, 3):.1f};"
                 f"PU{rng.randint(-20000, 20000)},{rng.randint(-14000, 14000)};"
                 f"PD{rng.randint(-20000, 20000)},{rng.randint(-14000, 14000)};LT;")
        else:
            angle = rng.choice([0, 0, 0, 90, 45, 30])
            run, rise = math.cos(math.radians(angle)), math.sin(math.radians(angle))
            # Drafting text heights (2.5, 3.5, 5, 7 mm), a cell of 0.7 x the height.
            height = rng.choice([0.25, 0.35, 0.5, 0.7])
            s = (f"SP{pen};SI{0.7 * height / 1.5:.3f},{height};"
                 f"DI{run:.3f},{rise:.3f};PU{rng.randint(-19000, 19000)},{rng.randint(-13000, 13000)};"
                 f"LBPART-{index}-{n} R{rng.randint(1, 99)}{ETX}DI;")
        parts.append(s)
        size += len(s)
    parts.append("PU;SP0;PG;")
    return "".join(parts).encode("latin-1")


def program_plot(rng, index, target_bytes):
    """A plot as graph programs write it: 10 000 x 7 000 units, a frame with
    ticks and numbers, curves as PA lists, a legend, outlines in PM0..EP."""
    parts = ["IN;SP1;PW0.35;SD1,21,2,1,4,12,5,0,6,0,7,4148;SS;DT\x03,1;",
             "PU1000,1000;PD9000,1000,9000,6500,1000,6500,1000,1000;PU;"]
    for i in range(11):
        x = 1000 + 800 * i
        parts.append(f"PA{x},1000;PD;PA{x},1080;PU;PA{x - 100},700;LB{i * 10}\x03;")
    for j in range(6):
        y = 1000 + 1100 * j
        parts.append(f"PA1000,{y};PD;PA1080,{y};PU;PA500,{y - 60};LB{j * 0.2:.1f}\x03;")
    parts.append(f"PA4000,6800;LBplot {index}: response against frequency\x03;")
    size = sum(len(p) for p in parts)
    curve = 0
    while size < target_bytes:
        curve += 1
        parts.append(f"SP{1 + curve % 6};LT{rng.choice(['', '2,1', '4,2'])};")
        points = rng.randint(100, 1500)
        phase, amp = rng.uniform(0, 6.3), rng.uniform(500, 2500)
        xs = [1000 + 8000 * k // (points - 1) for k in range(points)]
        ys = [3750 + int(amp * math.sin(k / points * 18.8 + phase) * math.exp(-k / points)) for k in range(points)]
        body = ",".join(f"{x},{y}" for x, y in zip(xs[1:], ys[1:]))
        parts.append(f"PU;PA{xs[0]},{ys[0]};PD;PA{body};PU;")
        # A marker as an open outline, the way plotutils keeps paths.
        mx, my = xs[points // 2], ys[points // 2]
        parts.append(f"PA{mx - 60},{my - 60};PM0;PD;PA{mx + 60},{my - 60},{mx},{my + 60};PU;PM2;EP;")
        parts.append(f"PA7000,{6200 - 200 * curve};LBcurve {curve}\x03;")
        size = sum(len(p) for p in parts)
    parts.append("PU;SP0;")
    return "".join(parts).encode("latin-1")


def scope_capture(rng, index, target_bytes):
    """An oscilloscope's screen with persistence: a graticule, then every
    sample of sweep after sweep as a PD of its own, until the size."""
    parts = ["IN;IP0,0,10000,8000;SC0,1000,0,800;SP1;"]
    for i in range(11):
        parts.append(f"PU{i * 100},0;PD{i * 100},800;")
    for j in range(9):
        parts.append(f"PU0,{j * 100};PD1000,{j * 100};")
    parts.append("SP2;")
    size = sum(len(p) for p in parts)
    sweep = 0
    while size < target_bytes:
        sweep += 1
        jitter = rng.uniform(-3, 3)
        samples = ["PU0,400;"]
        for x in range(1001):
            y = 400 + 250 * math.sin((x + jitter) / 1000 * 31.4) + rng.uniform(-6, 6)
            samples.append(f"PD{x},{y:.0f};")
        text = "".join(samples)
        parts.append(text)
        size += len(text)
    parts.append(f"SP1;PU20,760;LBCH1 500mV 1ms #{index}\x03;PU;SP0;")
    return "".join(parts).encode("latin-1")


def real_like(rng, count, out):
    for i in range(count):
        if i == 0:
            data, name = scope_capture(rng, i, 1_800_000), f"scope-{i:03d}.plt"
        elif i == count // 2:
            data, name = scope_capture(rng, i, 400_000), f"scope-{i:03d}.plt"
        else:
            target = int(math.exp(rng.uniform(math.log(2e3), math.log(40e3))))
            data, name = program_plot(rng, i, target), f"plot-{i:03d}.plt"
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--real-like", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(args.seed)
    if args.real_like:
        real_like(rng, args.count, args.out)
        return
    for i in range(args.count):
        # Three screens to each CAD drawing; drawings from 100 KB to 3 MB.
        if i % 4 == 3:
            target = int(math.exp(rng.uniform(math.log(100e3), math.log(3e6))))
            data, name = cad(rng, i, target), f"cad-{i:03d}.plt"
        else:
            data, name = instrument(rng, i), f"screen-{i:03d}.plt"
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
