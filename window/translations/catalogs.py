#!/usr/bin/env python3
"""The window's catalogs of translations against its texts.

The texts are the named constants of the texts headers: every header of the
tree whose name ends in "texts.h" (window/texts.h, window/display_texts.h,
settings/settings_texts.h, ...), and comm/comm_messages.h. A header's
namespace is the context of its texts; its Tr calls Translate with that name. A constant is a text to
translate unless it stands between "// translate off" and "// translate on"
(names of files, numbers, the font: what reads the same in every language).

Each catalog here (plotix-disp_<code>.ts, Qt Linguist's format) must hold
every text of every context with a finished translation that keeps the
text's %1, %2, ..., and nothing else.

  catalogs.py check  [--top DIR]   report what is missing or stale; status 1 if any
  catalogs.py update [--top DIR]   add the missing texts unfinished (to translate in
                                   Qt Linguist or an editor), drop the stale ones,
                                   and write every catalog in the texts' order
"""
import argparse
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED_FOLDERS = {".git", "tests", "build", "docs", "examples", "packaging"}

DECLARATION = re.compile(
    r"inline\s+constexpr\s+(?:char\s+(\w+)\[\]|const\s+char\s*\*\s*(\w+)\[\]|const\s+char\s*\*\s*(\w+))\s*=")
# What may follow "=": literals (adjacent ones join), and for a list braces
# and commas, up to the ";".
TOKEN = re.compile(r'\s*(?:"((?:[^"\\\n]|\\.)*)"|([{},;]))', re.S)
PLACEHOLDER = re.compile(r"%[1-9]")


def decode_literal(body):
    """A C string literal's body (UTF-8 source) to its text."""
    out = bytearray()
    i = 0
    raw = body.encode("utf-8")
    simple = {b"n": b"\n", b"t": b"\t", b'"': b'"', b"\\": b"\\", b"'": b"'", b"r": b"\r"}
    while i < len(raw):
        c = raw[i:i + 1]
        if c != b"\\":
            out += c
            i += 1
            continue
        escape = raw[i + 1:i + 2]
        if escape == b"x":
            digits = re.match(rb"[0-9a-fA-F]+", raw[i + 2:]).group(0)
            out.append(int(digits, 16) & 0xFF)
            i += 2 + len(digits)
        elif escape in simple:
            out += simple[escape]
            i += 2
        else:
            raise ValueError(f"escape \\{escape.decode()} is not read here")
    return out.decode("utf-8")


# Headers of texts that are not named so: the serial component's messages,
# which the window translates where it shows them.
MORE_HEADERS = ["comm/comm_messages.h"]


def texts_headers(top):
    found = [os.path.join(top, h) for h in MORE_HEADERS if os.path.exists(os.path.join(top, h))]
    for folder, folders, files in os.walk(top):
        folders[:] = sorted(f for f in folders if f not in SKIPPED_FOLDERS and not f.startswith("build"))
        found += [os.path.join(folder, f) for f in sorted(files) if f.endswith("texts.h")]
    return found


def read_header(path):
    """(context, [(constant, text)], problems) of one texts header."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    problems = []
    namespace = re.search(r"^namespace\s+(\w+)\s*\{", source, re.M)
    if not namespace:
        return None, [], [f"{path}: no namespace"]
    context = namespace.group(1)
    tr = re.search(r'Translate\("(\w+)"', source)
    if tr and tr.group(1) != context:
        problems.append(f'{path}: its Tr must call Translate("{context}", ...)')
    # Blank out the regions not translated, keeping the line count.
    kept = re.sub(r"//\s*translate off\b.*?//\s*translate on\b",
                  lambda m: re.sub(r"[^\n]", " ", m.group(0)), source, flags=re.S)
    if re.search(r"//\s*translate off\b", kept):
        problems.append(f"{path}: a \"// translate off\" without its \"// translate on\"")
    # Comments out of the way of the declarations.
    kept = re.sub(r"//[^\n]*", "", kept)
    texts = []
    for match in DECLARATION.finditer(kept):
        name = match.group(1) or match.group(2) or match.group(3)
        elements = [""]
        at = match.end()
        while True:
            token = TOKEN.match(kept, at)
            if token is None:
                problems.append(f"{path}: {name} is not made of string literals alone")
                break
            at = token.end()
            if token.group(1) is not None:
                elements[-1] += decode_literal(token.group(1))
            elif token.group(2) == ",":
                elements.append("")
            elif token.group(2) == ";":
                break
        if not match.group(2):
            texts.append((name, elements[0]))
        else:
            elements = [e for e in elements if e]
            texts += [(f"{name}[{index}]", text) for index, text in enumerate(elements)]
    return context, texts, problems


def read_texts(top):
    """{context: [(constant, text)]} in the headers' order, and problems."""
    contexts = {}
    problems = []
    for path in texts_headers(top):
        context, texts, header_problems = read_header(path)
        problems += header_problems
        if context is not None:
            contexts.setdefault(context, []).extend(texts)
    return contexts, problems


def catalogs(folder):
    return sorted(glob.glob(os.path.join(folder, "plotix-disp_*.ts")))


def read_catalog(path):
    """({(context, source): (translation, finished)}, language)."""
    root = ET.parse(path).getroot()
    entries = {}
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            text = translation.text or "" if translation is not None else ""
            finished = translation is not None and translation.get("type") is None
            entries[(name, source)] = (text, finished)
    return entries, root.get("language", "")


def check(top, folder):
    contexts, problems = read_texts(top)
    wanted = {(context, text) for context, texts in contexts.items() for _, text in texts}
    names = {(context, text): name for context, texts in contexts.items() for name, text in texts}
    for path in catalogs(folder):
        entries, _ = read_catalog(path)
        short = os.path.basename(path)
        for key in sorted(wanted, key=lambda k: (k[0], names[k])):
            context, text = key
            where = f"{short}: {context}::{names[key]} {text!r}"
            if key not in entries:
                problems.append(f"{where} has no translation")
                continue
            translation, finished = entries[key]
            if not finished or not translation:
                problems.append(f"{where} is not translated yet")
            elif sorted(PLACEHOLDER.findall(translation)) != sorted(PLACEHOLDER.findall(text)):
                problems.append(f"{where}: the translation {translation!r} does not keep its %1, %2, ...")
        for context, text in sorted(set(entries) - wanted):
            problems.append(f"{short}: {context} {text!r} is no text of the program any more (stale)")
    if not catalogs(folder):
        problems.append(f"{folder}: no catalog plotix-disp_*.ts")
    return problems


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def update(top, folder):
    contexts, problems = read_texts(top)
    for path in catalogs(folder):
        entries, language = read_catalog(path)
        lines = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
                 f'<TS version="2.1" language="{language}">']
        for context, texts in contexts.items():
            lines += ["<context>", f"    <name>{context}</name>"]
            seen = set()
            for name, text in texts:
                if text in seen:
                    continue
                seen.add(text)
                translation, finished = entries.get((context, text), ("", False))
                state = "" if finished and translation else ' type="unfinished"'
                # The constant's name is a note for the translator, not part
                # of the key as a <comment> would be.
                lines += ["    <message>",
                          f"        <source>{escape(text)}</source>",
                          f"        <extracomment>{escape(name)}</extracomment>",
                          f"        <translation{state}>{escape(translation)}</translation>",
                          "    </message>"]
            lines.append("</context>")
        lines.append("</TS>")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["check", "update"])
    parser.add_argument("--top", default=os.path.normpath(os.path.join(HERE, "..", "..")),
                        help="the top of the tree whose texts headers are read")
    parser.add_argument("--catalogs", default=HERE, help="the folder of the catalogs")
    args = parser.parse_args()
    problems = (check if args.command == "check" else update)(args.top, args.catalogs)
    for problem in problems:
        print(problem)
    if args.command == "check" and not problems:
        print(f"every text has its translation in {len(catalogs(args.catalogs))} catalogs")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
