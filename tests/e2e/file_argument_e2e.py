#!/usr/bin/env python3
"""plotix-disp FILE on a virtual display: the window opens with FILE displayed,
as "データ表示" would show it (the window shows the top-left 369 x 369 of
what plotix-render draws, the clipboard holds all of it). FILE is given as a
relative name, and as a name whose bytes are not UTF-8 (b"\\xff\\xfe.HPG"),
which must reach the file system unchanged.

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_e2e as e2e  # noqa: E402
from capture_e2e import Failure, images  # noqa: E402


def run(args, work):
    session = e2e.Session(work)
    session.env.update({"PLOTIX_PREFIX": os.path.join(work, "prefix"), "QT_QPA_PLATFORM": "xcb"})
    try:
        e2e.start_xvfb(session)
        rendered_png = os.path.join(work, "render.png")
        render = subprocess.run([args.render, args.sample, rendered_png], capture_output=True, timeout=60,
                                env=dict(session.env, QT_QPA_PLATFORM="offscreen"))
        if render.returncode != 0:
            raise Failure(f"plotix-render failed: {render.stderr.decode(errors='replace')}")
        rendered = images.read_png(rendered_png)

        # A relative name, as a user types it in the folder of the file; and
        # a name that is not UTF-8, in a folder of its own.
        odd_folder = os.path.join(work, "odd")
        os.makedirs(odd_folder)
        odd_name = b"\xff\xfe.HPG"
        shutil.copyfile(args.sample, os.path.join(os.fsencode(odd_folder), odd_name))
        cases = [("a relative name", os.path.basename(args.sample), os.path.dirname(os.path.abspath(args.sample))),
                 ("a name that is not UTF-8", odd_name, odd_folder)]
        for number, (what, name, folder) in enumerate(cases):
            disp_name = f"disp-{number}"
            disp_proc = session.start(disp_name, [args.disp, name], cwd=folder)
            try:
                window = e2e.find_window(session, disp_proc)
                expected_view = images.crop(rendered, 0, 0, e2e.IMAGE1[2], e2e.IMAGE1[3])
                shown = {}

                def view_matches():
                    shown["problem"] = images.differences(
                        images.crop(e2e.screenshot(session, window), *e2e.IMAGE1), expected_view)
                    return shown["problem"] is None
                try:
                    e2e.wait_until(f"the window to show the file of {what}", view_matches, 15, step=0.3)
                except Failure as failure:
                    raise Failure(f"{failure}: {shown.get('problem')}\n--- plotix-disp log:\n"
                                  f"{session.log_of(disp_name)}") from None
                e2e.log(f"{what}: the window opened with the file displayed")
                problem = images.differences(e2e.clipboard_png(session), rendered)
                if problem:
                    raise Failure(f"{what}: clipboard picture against plotix-render: {problem}")
                e2e.log(f"{what}: clipboard: equal to what plotix-render draws")
            finally:
                disp_proc.terminate()
                disp_proc.wait(timeout=10)
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--disp", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--sample", required=True)
    args = parser.parse_args()
    # plotix-disp runs in the sample's folder.
    args.disp, args.render, args.sample = (os.path.abspath(p) if p else p
                                           for p in (args.disp, args.render, args.sample))
    missing = e2e.not_available((args.disp, args.render, args.sample), ("Xvfb", "xdotool", "xclip", "xwd"))
    if missing:
        return e2e.skipped(missing)
    return e2e.run_in_work_folder("plotix-file-e2e-", run, args)


if __name__ == "__main__":
    sys.exit(main())
