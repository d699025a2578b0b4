#!/usr/bin/env python3
"""Turns an X window dump (xwd, as Xvfb gives) into a PNG.

Usage: xwd2png.py INPUT.xwd OUTPUT.png [X Y WIDTH HEIGHT]
With a rectangle, only that part of the dump is written.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import images  # noqa: E402


def main():
    if len(sys.argv) not in (3, 7):
        raise SystemExit(__doc__)
    with open(sys.argv[1], "rb") as dump:
        image = images.read_xwd(dump.read())
    if len(sys.argv) == 7:
        image = images.crop(image, *(int(v) for v in sys.argv[3:7]))
    images.write_png(sys.argv[2], image)


if __name__ == "__main__":
    main()
