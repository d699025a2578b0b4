#!/usr/bin/env python3
"""Writes the sample plots in examples/: what an instrument would send.

Each plot is an instrument screen in plot units (x 300..3300 and y 0..1500
fill the display bitmap): a graticule in pen 1, dotted division lines, traces
in pen 2 (whose colour cycles) and pen 3, a column of labels in ASCII and in
Japanese (Shift-JIS bytes), and the capture's end marker "SP" CR at the end.

Usage: tools/make-examples.py [OUTPUT_DIR]   (default: examples/ beside tools/)
"""
import math
import os
import sys

COMMAND_LIMIT = 1800
MAX_TEXT = 100  # parameter bytes per command, as the instrument sends them


class Plot:
    def __init__(self, terminator=b";"):
        self.data = bytearray()
        self.commands = 0
        self.terminator = terminator

    def cmd(self, mnemonic, text=b""):
        if isinstance(text, str):
            text = text.encode("ascii")
        assert b";" not in text and b"\r" not in text, text
        self.data += mnemonic.encode("ascii") + text + self.terminator
        self.commands += 1

    def pen(self, number):
        self.cmd("SP", str(number))

    def line_type(self, dotted):
        self.cmd("LT", "1" if dotted else "")

    def polyline(self, points):
        """Pen up to the first point, pen down through the rest."""
        x, y = points[0]
        self.cmd("PU")
        self.cmd("PA", f"{x},{y}")
        self.cmd("PD")
        text = ""
        for x, y in points[1:]:
            pair = f"{x},{y}"
            if len(text) + len(pair) + 1 > MAX_TEXT:
                self.cmd("PA", text)
                text = ""
            text = f"{text},{pair}" if text else pair
        if text:
            self.cmd("PA", text)

    def label(self, text, terminator=b"\x03"):
        """A label in Shift-JIS, ended by the label terminator byte."""
        self.cmd("LB", text.encode("cp932") + terminator)

    def end(self):
        # The device's end marker: a last SP without a pen number.
        self.data += b"SP\r"
        self.commands += 1
        assert self.commands < COMMAND_LIMIT, self.commands
        return bytes(self.data)


# The graticule: 10 x 8 divisions inside the display.
LEFT, RIGHT, BOTTOM, TOP = 400, 3200, 100, 1400
DIV_X = (RIGHT - LEFT) // 10
DIV_Y = (TOP - BOTTOM) // 8


def graticule(plot):
    plot.pen(1)
    plot.line_type(False)
    plot.polyline([(LEFT, BOTTOM), (RIGHT, BOTTOM), (RIGHT, TOP), (LEFT, TOP), (LEFT, BOTTOM)])
    plot.line_type(True)
    for i in range(1, 10):
        x = LEFT + i * DIV_X
        plot.polyline([(x, BOTTOM), (x, TOP)])
    for j in range(1, 8):
        y = BOTTOM + j * DIV_Y
        plot.polyline([(LEFT, y), (RIGHT, y)])
    plot.line_type(False)


def spectrum():
    plot = Plot(b";")
    plot.cmd("IN")  # initialise: not one of ours, passed over
    graticule(plot)
    peaks = [(0.18, 0.80, 0.010), (0.50, 0.95, 0.006), (0.63, 0.55, 0.008), (0.82, 0.40, 0.012)]

    def level(u, jitter):
        noise = 0.08 + 0.03 * math.sin(u * 97.0 + jitter) * math.sin(u * 23.0)
        peak = max(h * math.exp(-((u - c) / w) ** 2) for c, h, w in peaks)
        return max(noise, peak)

    steps = 280
    for jitter in (0.0, 1.7):  # live trace, then max hold in the next colour
        plot.pen(2)
        points = []
        for i in range(steps + 1):
            u = i / steps
            y = BOTTOM + int(level(u, jitter) * (TOP - BOTTOM) * (0.97 if jitter else 0.92))
            points.append((LEFT + int(u * (RIGHT - LEFT)), y))
        plot.polyline(points)
    # reference level marker, dotted in pen 3
    plot.pen(3)
    plot.line_type(True)
    ref = BOTTOM + int(0.7 * (TOP - BOTTOM))
    plot.polyline([(LEFT, ref), (RIGHT, ref)])
    plot.line_type(False)
    # a peak marker: a small triangle over the highest peak
    mx = LEFT + int(0.50 * (RIGHT - LEFT))
    my = BOTTOM + int(0.95 * 0.92 * (TOP - BOTTOM)) + 20
    plot.polyline([(mx, my), (mx - 30, my + 50), (mx + 30, my + 50), (mx, my)])

    plot.label("SPECTRUM ANALYZER  PX-3100")
    plot.label("中心周波数  1.000 000 GHz")
    plot.label("スパン      100.0 MHz")
    plot.cmd("DT", "*")
    plot.label("基準レベル  -10.0 dBm*", terminator=b"")
    plot.label("RBW 1 MHz   VBW 300 kHz   SWP 50 ms*", terminator=b"")
    plot.label("マーカ  1.000 GHz  -12.3 dBm*", terminator=b"")
    return plot.end()


def waveform():
    plot = Plot(b"\r\n")
    graticule(plot)
    mid = (BOTTOM + TOP) // 2
    steps = 240
    # CH1: a damped sine
    plot.pen(2)
    sine = []
    for i in range(steps + 1):
        u = i / steps
        y = mid + int(2.6 * DIV_Y * math.sin(u * 2 * math.pi * 3) * math.exp(-u * 0.8))
        sine.append((LEFT + int(u * (RIGHT - LEFT)), y))
    plot.polyline(sine)
    # CH2: a square wave
    plot.pen(2)
    square = []
    level_hi, level_lo = mid - DIV_Y, mid - 3 * DIV_Y
    for k in range(8):
        x0 = LEFT + k * (RIGHT - LEFT) // 8
        x1 = LEFT + (k + 1) * (RIGHT - LEFT) // 8
        y = level_hi if k % 2 == 0 else level_lo
        square += [(x0, y), (x1, y)]
    plot.polyline(square)
    # trigger level, dotted in pen 3, and the trigger point
    plot.pen(3)
    plot.line_type(True)
    plot.polyline([(LEFT, mid + DIV_Y // 2), (RIGHT, mid + DIV_Y // 2)])
    plot.line_type(False)
    plot.polyline([(LEFT + 20, TOP - 10), (LEFT + 60, TOP - 60), (LEFT + 100, TOP - 10)])

    plot.label("OSCILLOSCOPE  PX-2050")
    plot.label("CH1  500 mV/div   CH2  1 V/div")
    plot.label("時間軸  1 ms/div")
    plot.label("トリガ  CH1  立ち上がり  0.25 V")
    return plot.end()


def sweep():
    """A frequency response on a log axis, with its -3 dB line."""
    plot = Plot(b";\r\n")
    graticule(plot)
    plot.pen(2)
    points = []
    for i in range(201):
        u = i / 200
        f = 10 ** (1 + 4 * u)  # 10 Hz .. 100 kHz
        gain_db = -10 * math.log10(1 + (f / 2000.0) ** 4)
        y = TOP - int(-gain_db / 80.0 * (TOP - BOTTOM))
        points.append((LEFT + int(u * (RIGHT - LEFT)), max(BOTTOM, y)))
    plot.polyline(points)
    plot.pen(1)
    plot.cmd("SP", "4")  # the first points of the next line are passed over
    plot.line_type(True)
    y3 = TOP - int(3 / 80.0 * (TOP - BOTTOM))
    plot.polyline([(LEFT, y3), (LEFT, y3), (LEFT, y3), (LEFT, y3), (LEFT, y3), (RIGHT, y3)])
    plot.line_type(False)
    plot.label("FREQUENCY RESPONSE  10 Hz - 100 kHz")
    plot.label("遮断周波数  2.00 kHz  (-3 dB)")
    return plot.end()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples")
    os.makedirs(out, exist_ok=True)
    for name, make in (("ANALYZER.HPG", spectrum), ("WAVEFORM.HPG", waveform), ("SWEEP.HPG", sweep)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(make())
    return 0


if __name__ == "__main__":
    sys.exit(main())
