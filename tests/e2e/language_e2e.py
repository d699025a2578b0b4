#!/usr/bin/env python3
"""The window in the user's language on a virtual display: plotix-disp as a
user starts it under en_US.UTF-8, de_DE.UTF-8, ja_JP.UTF-8 and C (LANG; the
other locale variables unset), and with --language against the locale.

- The title of "通信設定" (Ctrl+L) reads "Line Settings" under English and
  German, "通信設定" under Japanese and C.
- A capture from a port that is a plain file: its message box under
  German is the one under English; it differs under Japanese (the texts themselves: tests/window/language_test).
- The window under ja_JP.UTF-8 is the one under C pixel for pixel, and so
  is --language ja under en_US; English and German windows are one another's
  and --language en's under ja_JP, and differ from the Japanese one in the
  buttons' row. The context menu under German is the one under English.

Exit status 0 passed, 1 failed, 77 skipped (something needed is missing).
"""
import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import capture_e2e as e2e  # noqa: E402
from capture_e2e import Failure, images, log, wait_until  # noqa: E402

BUTTON_ROW = (0, 410, 382, 37)
MENU_AREA = 220, 170  # what is shot below and right of the pointer

# name, LANG, options, the language the window must speak
CASES = [
    ("en_US", "en_US.UTF-8", [], "en"),
    ("de_DE", "de_DE.UTF-8", [], "en"),
    ("ja_JP", "ja_JP.UTF-8", [], "ja"),
    ("C", "C", [], "C"),
    ("ja_JP --language en", "ja_JP.UTF-8", ["--language", "en"], "en"),
    ("en_US --language ja", "en_US.UTF-8", ["--language", "ja"], "ja"),
]
SETTINGS_TITLE = {"en": "Line Settings", "ja": "通信設定", "C": "通信設定"}


def press(session, window, key):
    """The key, with the window focused (there is no window manager to do it)."""
    session.run(["xdotool", "windowfocus", "--sync", window], check=False)
    session.run(["xdotool", "key", key])


def windows_named(session, name):
    found = session.run(["xdotool", "search", "--onlyvisible", "--name", name], check=False)
    return [w.decode() for w in found.stdout.split()]


def one_run(session, args, work, number, case):
    name, lang, options, language = case
    env = dict(session.env, LANG=lang, PLOTIX_PREFIX=os.path.join(work, f"prefix-{number}"))
    for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        env.pop(variable, None)
    plain = os.path.join(work, "plain-file")
    with open(plain, "w") as f:
        f.write("x")
    saved_env, session.env = session.env, env
    proc_name = f"disp-{number}"
    try:
        proc = session.start(proc_name, [args.disp, "--port", plain] + options)
        # The tools read the titles in UTF-8, whatever the program's locale.
        session.env = saved_env
        # The pointer away from the window: a button under it would be lit.
        session.run(["xdotool", "mousemove", "1000", "740"])
        window = e2e.find_window(session, proc)
        session.run(["xdotool", "windowactivate", "--sync", window], check=False)
        time.sleep(0.5)
        shot = e2e.screenshot(session, window)

        # The context menu, at the pointer.
        session.run(["xdotool", "mousemove", "--window", window, "60", "60", "click", "3"])
        time.sleep(0.8)
        location = session.run(["xdotool", "getmouselocation"]).stdout.decode()
        x, y = (int(v) for v in re.findall(r"[xy]:(\d+)", location)[:2])
        root = images.read_xwd(session.run(["xwd", "-silent", "-root"]).stdout)
        menu = images.crop(root, x, y, *MENU_AREA)
        session.run(["xdotool", "key", "Escape"])
        time.sleep(0.3)

        def other_windows():
            found = session.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)], check=False)
            return [w.decode() for w in found.stdout.split() if w.decode() != window]

        # "通信設定", by its title. Under C, Qt gives the window manager's
        # older title property no Japanese; the dialog is found by its program.
        press(session, window, "ctrl+l")
        title = SETTINGS_TITLE[language]
        if language == "C":
            dialog = wait_until("the dialog of ctrl+L", other_windows, 15)[-1]
        else:
            dialog = wait_until(f'the dialog "{title}"', lambda: windows_named(session, f"^{title}$"), 15)[0]
        press(session, dialog, "Escape")
        wait_until("the dialog to close", lambda: not other_windows(), 10)

        # A capture from a port that is no serial device: its message.
        e2e.click(session, window, e2e.BUTTON2_CENTRE)
        box = wait_until("the message box", other_windows, 15)[-1]
        time.sleep(0.8)
        message = e2e.screenshot(session, box)
        press(session, box, "Return")
        log(f"{name}: \"{title}\"")
        return shot, menu, message
    except Failure as failure:
        raise Failure(f"{name}: {failure}\n--- plotix-disp log:\n{session.log_of(proc_name)}") from None
    finally:
        session.env = saved_env
        for n, p in session.processes:
            if n == proc_name and p.poll() is None:
                p.terminate()
                p.wait(timeout=10)


def run(args, work):
    session = e2e.Session(work)
    session.env["QT_QPA_PLATFORM"] = "xcb"
    try:
        e2e.start_xvfb(session)
        shots = {}
        for number, case in enumerate(CASES):
            shots[case[0]] = one_run(session, args, work, number, case)
        images.write_png(os.path.join(args.out_dir, "language-en.png"), shots["en_US"][0])
        images.write_png(os.path.join(args.out_dir, "language-ja.png"), shots["ja_JP"][0])

        def same(a, b, part, what):
            problem = images.differences(shots[a][part], shots[b][part])
            if problem:
                raise Failure(f"{what} under {a} is not the one under {b}: {problem}")
            log(f"{what} under {a} is the one under {b}, pixel for pixel")
        same("ja_JP", "C", 0, "the window")
        same("en_US --language ja", "C", 0, "the window")
        same("en_US", "de_DE", 0, "the window")
        same("ja_JP --language en", "en_US", 0, "the window")
        # The menu is no part of the original's window, and takes Qt's own
        # font, whose glyphs fontconfig picks by the locale: it is compared
        # between the English and the German desktop only.
        same("en_US", "de_DE", 1, "the context menu")
        if images.differences(images.crop(shots["en_US"][0], *BUTTON_ROW),
                              images.crop(shots["ja_JP"][0], *BUTTON_ROW)) is None:
            raise Failure("the buttons read the same in English and Japanese")
        same("en_US", "de_DE", 2, "the message box")
        # Qt's message box takes the locale's font and button texts: it is
        # compared between desktops of one script only.
        if images.differences(shots["en_US"][2], shots["ja_JP"][2]) is None:
            raise Failure("the message reads the same in English and Japanese")
        if images.differences(shots["en_US"][1], shots["ja_JP"][1]) is None:
            raise Failure("the context menu reads the same in English and Japanese")
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--disp", required=True)
    parser.add_argument("--out-dir", required=True, help="where the windows' pictures and a failed run's files go")
    args = parser.parse_args()
    missing = e2e.not_available((args.disp,), ("Xvfb", "xdotool", "xclip", "xwd"))
    if missing:
        return e2e.skipped(missing)
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
    for locale in ("en_us.utf8", "de_de.utf8", "ja_jp.utf8"):
        if locale not in locales:
            return e2e.skipped([f"the locale {locale} (scripts/common.sh ensure_locales)"])
    os.makedirs(args.out_dir, exist_ok=True)
    return e2e.run_in_work_folder("plotix-language-e2e-", run, args, keep_failed_in=args.out_dir)


if __name__ == "__main__":
    sys.exit(main())
