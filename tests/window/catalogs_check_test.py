#!/usr/bin/env python3
"""The check of the catalogs (window/translations/catalogs.py) on the tree,
and on copies of its texts headers and catalogs changed as a later edit
would change them: each gap must fail the check, naming the text.

Exit status 0 passed, 1 failed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(TOP, "window", "translations", "catalogs.py")


def check(top, catalogs):
    run = subprocess.run([sys.executable, SCRIPT, "check", "--top", top, "--catalogs", catalogs],
                         capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout + run.stderr


def copy_tree(work):
    """The texts headers and the catalogs, at their places."""
    for folder, folders, files in os.walk(TOP):
        folders[:] = [f for f in folders if f not in {".git", "tests"} and not f.startswith("build")]
        for name in files:
            if name.endswith("texts.h") or name == "comm_messages.h" or name.endswith(".ts"):
                source = os.path.join(folder, name)
                target = os.path.join(work, os.path.relpath(source, TOP))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(source, target)


def edit(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert old in text, f"{old!r} not in {path}"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


def main():
    failures = []
    status, output = check(TOP, os.path.join(TOP, "window", "translations"))
    if status != 0:
        failures.append(f"the tree's catalogs fail their check:\n{output}")

    texts_h = os.path.join("window", "texts.h")
    catalog_ja = os.path.join("window", "translations", "plotix-disp_ja.ts")
    catalog_en = os.path.join("window", "translations", "plotix-disp_en.ts")
    end_of_texts = "}  // namespace texts"
    # name, edits (file, old, new), what the output must hold (None: passes)
    cases = [
        ("unchanged", [], None),
        ("a text added without its translations",
         [(texts_h, end_of_texts, 'inline constexpr char GpibAddress[] = "GPIB address";\n' + end_of_texts)],
         r"plotix-disp_en\.ts: texts::GpibAddress 'GPIB address' has no translation"),
        ("a list's text added without its translations",
         [(texts_h, end_of_texts,
           'inline constexpr const char* ViewItems[] = {"Zoom in", "Zoom out"};\n' + end_of_texts)],
         r"plotix-disp_ja\.ts: texts::ViewItems\[1\] 'Zoom out' has no translation"),
        ("a text between translate off and on",
         [(texts_h, end_of_texts,
           '// translate off: a name\ninline constexpr char Bus[] = "GPIB";\n// translate on\n' + end_of_texts)],
         None),
        ("a text whose words changed: the old entry is stale",
         [(texts_h, '"画面消去"', '"画面を消去"')],
         r"'画面消去' is no text of the program any more \(stale\)"),
        ("a translation that loses a placeholder",
         [(catalog_en, "<translation>%1 is not a serial device</translation>",
           "<translation>This is not a serial device</translation>")],
         r"does not keep its %1"),
        ("a translation still unfinished",
         [(catalog_ja, "<translation>受信中にデバイスがなくなりました。</translation>",
           '<translation type="unfinished">受信中にデバイスがなくなりました。</translation>')],
         r"texts::DeviceGone .* is not translated yet"),
        ("a header whose Tr names another context",
         [(texts_h, 'Translate("texts"', 'Translate("text"')],
         r'its Tr must call Translate\("texts"'),
    ]
    for name, edits, expected in cases:
        with tempfile.TemporaryDirectory(prefix="plotix-catalogs-") as work:
            copy_tree(work)
            for path, old, new in edits:
                edit(os.path.join(work, path), old, new)
            status, output = check(work, os.path.join(work, "window", "translations"))
            if expected is None and status != 0:
                failures.append(f"{name}: the check failed:\n{output}")
            elif expected is not None and (status == 0 or not re.search(expected, output)):
                failures.append(f"{name}: expected a failure matching {expected!r}, got status {status}:\n{output}")
            else:
                print(f"{name}: {'passes' if expected is None else 'fails, as it must'}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
