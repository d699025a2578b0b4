#!/usr/bin/env python3
"""The plot view of "全体表示" on a virtual display, a real window of
1200 x 900 on a 1600 x 1200 screen: a standard file drawn as plotix-render
draws it at the view's size; Ctrl++ changes the picture and Ctrl+0 brings the
first one back exactly; Page Down shows page 2 as plotix-render draws it;
Alt+Left after a second display shows the first file again; "重ねて表示…"
shows both files.

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_e2e as e2e  # noqa: E402
from capture_e2e import Failure, images  # noqa: E402

WINDOW = (1200, 900)
# The view takes the picture's place and grows with the window, as the
# picture of the original layout (8, 8, 369 x 369 in a 390 x 474 window).
VIEW = (8, 8, WINDOW[0] - 390 + 369, WINDOW[1] - 474 + 369)
BUTTON1 = (8 + 40, 416 + WINDOW[1] - 474 + 12)

# Two pages: a framed label and two lines; then a circle and a dashed line.
TWO_PAGES = (b"IN;SP1;PU0,0;PD8000,0,8000,6000,0,6000,0,0;PU600,4000;SI0.4,0.6;LBREF -30.0 dBm\x03;"
             b"PU0,0;PD8000,6000;SP2;PU1000,5000;PD7000,1000;PG;"
             b"SP3;PU4000,3000;CI2500;LT2,4;PU0,0;PD8000,6000;PG;")
OTHER = b"IN;SP1;PU0,0;PD8000,0,8000,6000,0,6000,0,0;SP2;PU1000,3000;PD7000,500;"


def inked(image):
    width, height, rows = image
    return {(x, y) for y, row in enumerate(rows) for x in range(width) if row[x * 3:x * 3 + 3] != b"\xff\xff\xff"}


def line_work_problem(shown, expected):
    """None when every inked pixel of each lies within a pixel of one of the
    other's and the ink is about the same; else what differs."""
    a, b = inked(shown), inked(expected)
    if not b:
        return "plotix-render drew nothing"

    def far(p, others):
        x, y = p
        return not any((x + dx, y + dy) in others for dx in (-1, 0, 1) for dy in (-1, 0, 1))
    strays = sum(far(p, b) for p in a) + sum(far(p, a) for p in b)
    ratio = len(a) / len(b)
    if strays or not 0.9 <= ratio <= 1.1:
        return f"{strays} pixels without a partner within a pixel; ink {len(a)} against {len(b)}"
    return None


def run(args, work):
    session = e2e.Session(work)
    prefix = os.path.join(work, "prefix")
    os.makedirs(prefix)
    with open(os.path.join(prefix, "plotix-disp.ini"), "w") as f:
        f.write(f"[Display]\nFit=true\nDialect=standard\nWindowWidth={WINDOW[0]}\nWindowHeight={WINDOW[1]}\n")
    session.env.update({"PLOTIX_PREFIX": prefix, "QT_QPA_PLATFORM": "xcb"})
    two, other = os.path.join(work, "two.plt"), os.path.join(work, "other.plt")
    for path, data in ((two, TWO_PAGES), (other, OTHER)):
        with open(path, "wb") as f:
            f.write(data)
    try:
        e2e.start_xvfb(session, "1600x1200x24")
        out = os.path.join(work, "render.png")
        render = subprocess.run([args.render, "-q", "--dialect", "standard", "--size", f"{VIEW[2]}x{VIEW[3]}",
                                 two, out], capture_output=True, timeout=60,
                                env=dict(session.env, QT_QPA_PLATFORM="offscreen"))
        if render.returncode != 0:
            raise Failure(f"plotix-render failed: {render.stderr.decode(errors='replace')}")
        page1, page2 = images.read_png(out), images.read_png(os.path.join(work, "render-2.png"))

        disp = session.start("disp", [args.disp, two])
        window = e2e.find_window(session, disp)
        view = lambda: images.crop(e2e.screenshot(session, window), *VIEW)  # noqa: E731

        def shows(what, expected, exact):
            seen = {}

            def probe():
                seen["problem"] = (images.differences if exact else line_work_problem)(view(), expected)
                return seen["problem"] is None
            try:
                e2e.wait_until(what, probe, 60, step=0.3)
            except Failure as failure:
                images.write_png(os.path.join(args.out_dir, "plot-view-failed.png"),
                                 e2e.screenshot(session, window))
                raise Failure(f"{failure}: {seen.get('problem')} (the window in plot-view-failed.png)"
                              f"{session.logs(['disp'])}") from None
            e2e.log(what)

        def key(name):
            session.run(["xdotool", "windowfocus", "--sync", window], check=False)
            session.run(["xdotool", "key", "--window", window, name])

        shows("the view shows the file's line work as plotix-render draws it at the view's size", page1, False)
        first = view()
        key("ctrl+plus")
        e2e.wait_until("Ctrl++ to change the picture", lambda: images.differences(view(), first) is not None, 10,
                       step=0.3)
        key("ctrl+0")
        shows("Ctrl+0 brings the first picture back exactly", first, True)
        key("Next")
        shows("Page Down shows page 2 as plotix-render draws it", page2, False)

        # A second display through "データ表示", then back.
        e2e.click(session, window, BUTTON1)
        e2e.choose_file_in_dialog(session, disp.pid, window, other)
        e2e.wait_until("the second file to be shown",
                       lambda: images.differences(view(), first) is not None, 10, step=0.3)
        second = view()
        key("alt+Left")
        shows("Alt+Left shows the first file again", first, True)

        # "重ねて表示…", the context menu's last item.
        session.run(["xdotool", "mousemove", "--window", window, "400", "300", "click", "3"])
        time.sleep(0.7)
        session.run(["xdotool", "key", "Up", "Return"])
        e2e.choose_file_in_dialog(session, disp.pid, window, other)
        both = {}

        def overlaid():
            both["image"] = view()
            shown = inked(both["image"])
            return inked(first) <= shown and inked(second) - inked(first) <= shown and shown != inked(first)
        e2e.wait_until("the overlay to show both files", overlaid, 10, step=0.3)
        images.write_png(os.path.join(args.out_dir, "plot-view-overlay.png"), both["image"])
        e2e.log("the overlay shows both files; screenshot in plot-view-overlay.png")
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--disp", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    args.disp, args.render = (os.path.abspath(p) if p else p for p in (args.disp, args.render))
    os.makedirs(args.out_dir, exist_ok=True)
    missing = e2e.not_available((args.disp, args.render), ("Xvfb", "xdotool", "xclip", "xwd"))
    if missing:
        return e2e.skipped(missing)
    return e2e.run_in_work_folder("plotix-view-e2e-", run, args)


if __name__ == "__main__":
    sys.exit(main())
