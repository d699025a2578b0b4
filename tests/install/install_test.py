#!/usr/bin/env python3
"""The tool as a user installs it: into a staging folder, and as a Debian package.

  Tree        `cmake --install` into a DESTDIR under /usr; every file in place,
              the menu entry, the metainfo, the file type, the icon and the
              manual pages pass their validators and hold what a desktop and
              a reader look for, each program prints the project's version,
              answers --help and refuses an unknown option, plotix-render is
              quiet without a session's run-time folder, and the window's
              class is the one the menu entry names (under Xvfb).
  Settings    the metainfo's addresses are settings of the build, and its
              releases come from the change log, whose newest entry must be
              the version built.
  Package     cpack -G DEB; the package's fields, dependencies and files,
              and lintian reports no error (its warnings are printed).
  FirstStart  the built window program, offscreen, on a prefix that does not
              exist: the folders the installer made appear.

Usage: install_test.py --build DIR --source DIR --version X.Y.Z --disp PROGRAM
                       [Tree|Settings|Package|FirstStart]
"""
import argparse
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

ARGS = None
PROGRAMS = ("plotix-disp", "plotix-render", "plotix-device")
APP_ID = "org.plotix.Disp"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
EXAMPLES = ("ANALYZER.HPG", "SWEEP.HPG", "WAVEFORM.HPG")
SCREENSHOT = "share/plotix-disp/screenshots/window.png"
# The sections of every manual page, in the order of man-pages(7).
MAN_SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
                "FILES", "EXAMPLES", "SEE ALSO")
# The window's buttons, as plotix-disp(1) names them on a Unicode terminal
# and on an ASCII one, each with its meaning.
BUTTONS = (("データ受信", "Deta Jushin", "receive data"), ("データ表示", "Deta Hyoji", "display data"),
           ("印刷", "Insatsu", "print"), ("画面消去", "Gamen Shokyo", "clear screen"))

# Every file an installation holds, relative to the prefix /usr.
EXPECTED_FILES = (
    [f"bin/{p}" for p in PROGRAMS]
    + [f"share/man/man1/{p}.1.gz" for p in PROGRAMS]
    + [f"share/applications/{APP_ID}.desktop",
       f"share/metainfo/{APP_ID}.metainfo.xml",
       "share/mime/packages/plotix-disp.xml",
       f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
       SCREENSHOT]
    + [f"share/plotix-disp/translations/plotix-disp_{code}.qm" for code in ("en", "ja")]
    + [f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES]
    + ["share/doc/plotix-disp/README.md",
       "share/doc/plotix-disp/copyright",
       "share/doc/plotix-disp/changelog.gz"]
    + [f"share/doc/plotix-disp/examples/{e}" for e in EXAMPLES]
)


def run(command, timeout=120, env=None, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                          env=env, **kwargs)


def desktop_entry(path):
    """The keys of a .desktop file's [Desktop Entry] group, localised ones as "Key[ll]"."""
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def menu_finds(entry, language, term):
    """Whether a menu's search in LANGUAGE finds TERM in the entry, as desktops search:
    in the name, the generic name, the comment and the keywords, each in the language
    when the entry has it, else untranslated."""
    texts = []
    for key in ("Name", "GenericName", "Comment", "Keywords"):
        value = entry.get(f"{key}[{language}]", entry.get(key, ""))
        texts += value.split(";") if key == "Keywords" else [value]
    return any(term.casefold() in text.casefold() for text in texts)


def man_sections(text):
    """The sections of a formatted manual page: heading -> body, in order."""
    parts = re.split(r"\n([A-Z][A-Z ]+)\n", "\n" + text)
    return dict(zip(parts[1::2], parts[2::2]))


def roff_text(roff):
    """A line of roff as plain text: fonts and escaped minus signs undone."""
    return re.sub(r"\\f[BIRP]", "", roff).replace("\\-", "-").replace("\\(aq", "'")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


class Tree(unittest.TestCase):
    """One installation into a DESTDIR, shared by the checks below."""

    @classmethod
    def setUpClass(cls):
        cls.destdir = tempfile.mkdtemp(prefix="plotix-install-")
        env = dict(os.environ, DESTDIR=cls.destdir)
        done = run(["cmake", "--install", ARGS.build, "--prefix", "/usr"], env=env)
        if done.returncode != 0:
            raise AssertionError(f"cmake --install failed:\n{done.stdout}{done.stderr}")
        cls.usr = os.path.join(cls.destdir, "usr")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.destdir, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.usr, relative)

    def test_every_file_is_installed_and_nothing_else(self):
        found = set()
        for folder, _, files in os.walk(self.destdir):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), self.usr))
        self.assertEqual(sorted(found), sorted(EXPECTED_FILES))
        for program in PROGRAMS:
            self.assertTrue(os.access(self.path(f"bin/{program}"), os.X_OK), program)

    def test_menu_entry_is_valid_and_opens_hpgl_files(self):
        entry = self.path(f"share/applications/{APP_ID}.desktop")
        done = run(["desktop-file-validate", entry])
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
        fields = desktop_entry(entry)
        self.assertEqual(fields["Name"], "PLOTIX Disp")
        self.assertEqual(fields["Name[ja]"], "PLOTIX Disp")
        # A dock matches the window to the entry by its class (X11).
        self.assertEqual(fields["StartupWMClass"], "plotix-disp")
        self.assertEqual(fields["GenericName"], "HP-GL plot capture")
        self.assertTrue(fields["Comment"])
        self.assertEqual(fields["Categories"].split(";")[:2], ["Science", "Electronics"])
        self.assertIn("application/vnd.hp-hpgl", fields["MimeType"].split(";"))
        self.assertEqual(fields["Icon"], APP_ID)
        self.assertEqual(fields["Exec"].split()[0], "plotix-disp")

    def test_menu_search_finds_the_entry_in_english_and_japanese(self):
        fields = desktop_entry(self.path(f"share/applications/{APP_ID}.desktop"))
        # language, what a user types, whether the menu finds the entry
        cases = [("ja", "プロッタ", True), ("ja", "受信", True), ("ja", "HPGL", True),
                 ("ja", "シリアル", True), ("en", "plotter", True), ("en", "hpgl", True),
                 ("en", "serial", True), ("ja", "表計算", False), ("en", "spreadsheet", False)]
        for language, term, found in cases:
            with self.subTest(language=language, term=term):
                self.assertEqual(menu_finds(fields, language, term), found)

    def test_metainfo_is_valid_and_its_newest_release_is_this_version(self):
        metainfo = self.path(f"share/metainfo/{APP_ID}.metainfo.xml")
        done = run(["appstreamcli", "validate", "--pedantic", "--no-net", metainfo])
        report = done.stdout + done.stderr
        self.assertEqual(done.returncode, 0, report)
        # Every remark, down to the pedantic ones, but the id's capital
        # letters, which the reversed domain name of the id has to have.
        remarks = re.findall(r"^([EWIP]): \S+: (\S+)", report, re.MULTILINE)
        self.assertEqual(remarks, [("P", "cid-contains-uppercase-letter")], report)
        root = ElementTree.parse(metainfo).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.find("launchable").text, f"{APP_ID}.desktop")
        self.assertTrue(root.find("description").findall("p"))
        description = ElementTree.tostring(root.find("description"), encoding="unicode")
        for kind in ("PNG", "SVG", "PDF"):
            self.assertIn(kind, description)
        urls = {url.get("type"): url.text for url in root.findall("url")}
        self.assertEqual(sorted(urls), ["bugtracker", "homepage"])
        for url in urls.values():
            self.assertRegex(url, r"^https://[^/\s]+/")
        releases = root.findall("releases/release")
        self.assertEqual(releases[0].get("version"), ARGS.version)
        self.assertRegex(releases[0].get("date"), r"^\d{4}-\d\d-\d\d$")
        self.assertTrue("".join(releases[0].find("description").itertext()).strip())

    def test_metainfo_screenshot_is_the_shipped_picture_of_the_window(self):
        root = ElementTree.parse(self.path(f"share/metainfo/{APP_ID}.metainfo.xml")).getroot()
        image = root.find("screenshots/screenshot[@type='default']/image[@type='source']")
        self.assertRegex(image.text, r"^https://[^/\s]+/.+\.png$")
        # The shipped picture is the one the metainfo describes.
        self.assertEqual(png_size(self.path(SCREENSHOT)), (int(image.get("width")), int(image.get("height"))))
        with open(self.path(SCREENSHOT), "rb") as shipped, \
                open(os.path.join(ARGS.source, "docs", "window.png"), "rb") as source:
            self.assertEqual(shipped.read(), source.read())

    def test_changelog_names_this_version(self):
        with gzip.open(self.path("share/doc/plotix-disp/changelog.gz"), "rt") as f:
            first = f.readline()
        self.assertRegex(first, rf"^plotix-disp \({re.escape(ARGS.version)}\) ")

    def test_icon_is_a_png_of_each_size_and_an_svg(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                png = self.path(f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
                self.assertEqual(png_size(png), (size, size))
        svg = ElementTree.parse(self.path(f"share/icons/hicolor/scalable/apps/{APP_ID}.svg"))
        self.assertEqual(svg.getroot().tag, "{http://www.w3.org/2000/svg}svg")

    def test_file_type_adds_the_tools_endings_to_the_systems_hpgl_type(self):
        # A MIME database of the system's definitions and ours, built apart.
        mime = tempfile.mkdtemp(prefix="plotix-mime-")
        try:
            os.makedirs(os.path.join(mime, "packages"))
            system = "/usr/share/mime/packages/freedesktop.org.xml"
            if os.path.exists(system):
                shutil.copy(system, os.path.join(mime, "packages"))
            shutil.copy(self.path("share/mime/packages/plotix-disp.xml"),
                        os.path.join(mime, "packages"))
            done = run(["update-mime-database", mime])
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(mime, "globs2")) as f:
                globs = {line.strip().split(":", 2)[2]: line.split(":")[1]
                         for line in f if not line.startswith("#")}
            for pattern in ("*.hpg", "*.hpgl", "*.plt"):
                with self.subTest(pattern=pattern):
                    self.assertEqual(globs.get(pattern), "application/vnd.hp-hpgl")
        finally:
            shutil.rmtree(mime, ignore_errors=True)

    def man(self, program, locale):
        page = self.path(f"share/man/man1/{program}.1.gz")
        env = dict(os.environ, MANWIDTH="80", LC_ALL=locale)
        done = run(["man", "--warnings", "-l", "-P", "cat", page], env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        return done.stdout

    def test_manual_pages_render_with_their_sections_and_options(self):
        for program in PROGRAMS:
            # A Unicode terminal, and one in the C locale (ssh, a container).
            for locale in ("C.UTF-8", "C"):
                with self.subTest(program=program, locale=locale):
                    text = self.man(program, locale)
                    self.assertRegex(text, rf"^{program.upper()}\(1\)")
                    self.assertRegex(text, rf"\n {{7}}{program} +- ")
                    sections = man_sections(text)
                    self.assertEqual([s for s in sections if s in MAN_SECTIONS], list(MAN_SECTIONS))
                    for section in MAN_SECTIONS:
                        self.assertRegex(sections[section], r"\w", section)
                    for option in ("--help", "--version"):
                        self.assertIn(option, sections["OPTIONS"])
                    # The usage error's status, once, in its own section.
                    self.assertRegex(sections["EXIT STATUS"], r"\b2\b[^.]*usage")
                    self.assertNotIn("Exit status", text)
                    self.assertRegex(sections["EXAMPLES"], rf"\n {{7}}{program} ")
                    self.assertRegex(text, rf"{program} {re.escape(ARGS.version)} +\S+ \d{{4}}")

    def test_manual_pages_list_each_option_apart_from_its_description(self):
        # In the page's source each option is a tag (.TP) of its own: the
        # option, its other spelling and the name of its value, nothing else.
        tag = re.compile(r"^-{1,2}[a-z][a-z-]*(, -{1,2}[a-z][a-z-]*)?( <?[A-Z][A-Z:_]*>?)?$")
        for program in PROGRAMS:
            with self.subTest(program=program):
                with gzip.open(self.path(f"share/man/man1/{program}.1.gz"), "rt", encoding="utf-8") as f:
                    roff = f.read()
                # The options, not the arguments' list after them.
                options = re.split(r"\n\.S[HS] ", roff.split("\n.SH OPTIONS\n", 1)[1], 1)[0]
                tags = [roff_text(t) for t in re.findall(r"^\.TP\n(.*)$", options, re.MULTILINE)]
                self.assertIn("--version", tags)
                for text in tags:
                    self.assertRegex(text, tag)

    def test_button_names_stay_japanese_with_their_meaning_whatever_the_locale(self):
        # On a Unicode terminal the names as on the buttons; in the C locale,
        # which cannot show them, in Latin letters; the meaning with both.
        for locale, shown in (("C.UTF-8", 0), ("C", 1)):
            with self.subTest(locale=locale):
                description = man_sections(self.man("plotix-disp", locale))["DESCRIPTION"]
                description = re.sub(r"\s+", " ", description)
                for button in BUTTONS:
                    self.assertIn(f"{button[shown]} ({button[2]})", description)

    def test_installed_programs_answer_help_version_and_unknown_options(self):
        # No display: none of these needs one, and a program that wrongly
        # started its window here would fail instead of hang.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        # option, exit status, what standard output and standard error hold
        cases = [("--version", 0, "{name} " + ARGS.version + "\n", ""),
                 ("--help", 0, "--version", ""),
                 ("--no-such-option", 2, "", "no-such-option")]
        for program in PROGRAMS:
            for option, status, out, err in cases:
                with self.subTest(program=program, option=option):
                    done = run([self.path(f"bin/{program}"), option], env=env, timeout=30)
                    self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                    out = out.format(name=program)
                    if option == "--version":
                        self.assertEqual(done.stdout, out)
                    elif out:
                        self.assertIn(program, done.stdout)
                        self.assertIn(out, done.stdout)
                    else:
                        self.assertEqual(done.stdout, "")
                    if err:
                        self.assertIn(err, done.stderr)
                    else:
                        self.assertEqual(done.stderr, "")


    def test_render_writes_nothing_on_standard_error_without_a_runtime_folder(self):
        # As from cron, ssh or a container (no XDG_RUNTIME_DIR), or after sudo
        # (another user's), and without a display.
        work = tempfile.mkdtemp(prefix="plotix-quiet-")
        try:
            tmp = os.path.join(work, "tmp")
            os.mkdir(tmp)
            shared = os.path.join(work, "shared")
            os.mkdir(shared, 0o755)
            os.chmod(shared, 0o755)
            other = os.path.join(work, "other")
            os.mkdir(other, 0o700)
            runtime_folders = [None, "", shared, os.path.join(work, "none", "here")]
            if os.geteuid() == 0:
                os.chown(other, 65534, 65534)
                runtime_folders.append(other)
            env = {k: v for k, v in os.environ.items()
                   if k not in ("XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
            env["TMPDIR"] = tmp
            sample = self.path("share/doc/plotix-disp/examples/SWEEP.HPG")
            render = self.path("bin/plotix-render")
            outputs = (([], "screen.png"), ([], "screen.svg"), (["--printer"], "page.pdf"),
                       (["--printer"], "page.png"))
            for runtime in runtime_folders:
                if runtime is not None:
                    env["XDG_RUNTIME_DIR"] = runtime
                for options, output in outputs:
                    with self.subTest(runtime=runtime, options=options, output=output):
                        target = os.path.join(work, output)
                        done = run([render] + options + [sample, target], env=env, timeout=60)
                        self.assertEqual((done.returncode, done.stderr), (0, ""))
                        self.assertGreater(os.path.getsize(target), 0)
                        os.remove(target)
                # A real error still reaches standard error, and only it.
                with self.subTest(runtime=runtime, input="missing"):
                    missing = os.path.join(work, "missing.HPG")
                    done = run([render, missing, os.path.join(work, "missing.png")], env=env, timeout=60)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stderr, f"plotix-render: File not found: {missing}\n")
                # The run-time folder lent to Qt is gone.
                self.assertEqual(os.listdir(tmp), [])
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_window_class_is_the_one_the_menu_entry_names(self):
        needed = ("Xvfb", "xdotool", "xprop")
        if any(shutil.which(tool) is None for tool in needed):
            self.skipTest(f"needs {', '.join(needed)}")
        fields = desktop_entry(self.path(f"share/applications/{APP_ID}.desktop"))
        work = tempfile.mkdtemp(prefix="plotix-class-")
        processes = []
        try:
            read_end, write_end = os.pipe()
            processes.append(subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            os.close(write_end)
            with os.fdopen(read_end, "rb") as numbers:
                display = numbers.readline().decode().strip()
            self.assertTrue(display, "Xvfb reported no display")
            env = dict(os.environ, DISPLAY=f":{display}", QT_QPA_PLATFORM="xcb",
                       HOME=work, PLOTIX_PREFIX=os.path.join(work, "prefix"))
            disp = subprocess.Popen([self.path("bin/plotix-disp")], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            processes.append(disp)
            window = None
            deadline = time.monotonic() + 30
            while window is None and time.monotonic() < deadline:
                self.assertIsNone(disp.poll(), "plotix-disp ended")
                found = run(["xdotool", "search", "--onlyvisible", "--name", "^PLOTIX Disp$"], env=env)
                window = (found.stdout.split() or [None])[0]
                time.sleep(0.2)
            self.assertIsNotNone(window, "no window")
            done = run(["xprop", "-id", window, "WM_CLASS"], env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            instance, klass = re.findall(r'"([^"]*)"', done.stdout)
            self.assertEqual(klass, fields["StartupWMClass"])
            self.assertEqual(instance, "plotix-disp")
        finally:
            for process in reversed(processes):
                if process.poll() is None:
                    process.terminate()
                    try:
                        process.wait(timeout=30)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.wait()
            shutil.rmtree(work, ignore_errors=True)


class Settings(unittest.TestCase):
    """The metainfo as the build makes it: addresses given to CMake, releases from the change log."""

    def test_addresses_are_settings_of_the_build(self):
        build = tempfile.mkdtemp(prefix="plotix-settings-")
        try:
            settings = {"PLOTIX_HOMEPAGE_URL": "https://plot.example.net/disp/",
                        "PLOTIX_BUG_TRACKER_URL": "https://bugs.example.net/plotix",
                        "PLOTIX_SCREENSHOT_URL": "https://media.example.net/window.png"}
            done = run(["cmake", "-S", ARGS.source, "-B", build, "-DPLOTIX_BENCH=OFF"]
                       + [f"-D{k}={v}" for k, v in settings.items()], timeout=300)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            root = ElementTree.parse(os.path.join(build, "packaging", f"{APP_ID}.metainfo.xml")).getroot()
            urls = {url.get("type"): url.text for url in root.findall("url")}
            self.assertEqual(urls, {"homepage": settings["PLOTIX_HOMEPAGE_URL"],
                                    "bugtracker": settings["PLOTIX_BUG_TRACKER_URL"]})
            self.assertEqual(root.find("screenshots/screenshot/image").text, settings["PLOTIX_SCREENSHOT_URL"])
            with open(os.path.join(build, "CPackConfig.cmake")) as f:
                self.assertIn(f'set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "{settings["PLOTIX_HOMEPAGE_URL"]}")', f.read())
        finally:
            shutil.rmtree(build, ignore_errors=True)

    def release_notes(self, changelog, version):
        work = tempfile.mkdtemp(prefix="plotix-notes-")
        try:
            with open(os.path.join(work, "changelog"), "w", encoding="utf-8") as f:
                f.write(changelog)
            script = os.path.join(work, "notes.cmake")
            with open(script, "w") as f:
                f.write(f'include("{ARGS.source}/packaging/release_notes.cmake")\n'
                        f'plotix_release_notes("{work}/changelog" "{version}" notes)\n'
                        f'file(WRITE "{work}/notes.xml" "${{notes}}")\n')
            done = run(["cmake", "-P", script])
            if done.returncode != 0:
                return None, done.stderr
            with open(os.path.join(work, "notes.xml"), encoding="utf-8") as f:
                return ElementTree.fromstring(f.read()), ""
        finally:
            shutil.rmtree(work, ignore_errors=True)

    CHANGELOG = (
        "plotix-disp (1.1.0) unstable; urgency=medium\n\n"
        "  * Plots go to PNG; SVG & PDF too, as <files>.\n"
        "  * A second change, told over\n    two lines.\n\n"
        " -- A Developer <dev@example.org>  Sat, 2 Jan 2027 09:30:00 +0000\n\n"
        "plotix-disp (1.0.0) unstable; urgency=medium\n\n"
        "  * The first release.\n\n"
        " -- A Developer <dev@example.org>  Wed, 16 Dec 2026 06:00:00 +0000\n")

    def test_releases_come_from_the_change_log_newest_first(self):
        releases, error = self.release_notes(self.CHANGELOG, "1.1.0")
        self.assertIsNotNone(releases, error)
        found = [(r.get("version"), r.get("date"),
                  [" ".join("".join(e.itertext()).split())
                   for e in r.find("description").iter() if e.tag in ("p", "li")])
                 for r in releases.findall("release")]
        self.assertEqual(found, [
            ("1.1.0", "2027-01-02", ["Plots go to PNG; SVG & PDF too, as <files>.", "A second change, told over two lines."]),
            ("1.0.0", "2026-12-16", ["The first release."])])

    def test_a_version_without_its_change_log_entry_is_refused(self):
        releases, error = self.release_notes(self.CHANGELOG, "1.2.0")
        self.assertIsNone(releases)
        self.assertIn("1.2.0", error)


class Package(unittest.TestCase):
    """The Debian package that cpack makes from the build."""

    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="plotix-package-")
        done = run(["cpack", "-G", "DEB", "--config",
                    os.path.join(ARGS.build, "CPackConfig.cmake"), "-B", cls.out], timeout=600)
        if done.returncode != 0:
            raise AssertionError(f"cpack failed:\n{done.stdout}{done.stderr}")
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        cls.deb = os.path.join(cls.out, f"plotix-disp_{ARGS.version}_{arch}.deb")
        if not os.path.exists(cls.deb):
            raise AssertionError(f"no {os.path.basename(cls.deb)} in {os.listdir(cls.out)}")
        cls.arch = arch

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def field(self, name):
        done = run(["dpkg-deb", "--field", self.deb, name])
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def test_control_fields(self):
        info = run(["dpkg-deb", "--info", self.deb])
        self.assertEqual(info.returncode, 0, info.stderr)
        expected = {"Package": "plotix-disp", "Version": ARGS.version,
                    "Architecture": self.arch, "Section": "electronics",
                    "Priority": "optional"}
        for name, value in expected.items():
            with self.subTest(field=name):
                self.assertEqual(self.field(name), value)
                self.assertRegex(info.stdout, rf"\n {name}: {re.escape(value)}\n")
        description = self.field("Description").splitlines()
        self.assertIn("HP-GL", description[0])
        self.assertGreater(len(description), 3)
        for kind in ("PNG", "SVG", "PDF"):
            self.assertIn(kind, " ".join(description))
        self.assertRegex(self.field("Maintainer"), r"^.+ <[^@ ]+@[^@ ]+>$")

    def test_dependencies_come_from_the_programs_and_the_font(self):
        depends = [d.strip().split()[0] for d in self.field("Depends").split(",")]
        # From dpkg-shlibdeps: the C and C++ run-time and the Qt libraries linked.
        for package in ("fonts-ipafont-gothic", "fonts-dejavu-core", "fonts-liberation2",
                        "qt6-translations-l10n", "libc6",
                        "libstdc++6",
                        "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6printsupport6"):
            with self.subTest(package=package):
                self.assertIn(package, depends)

    def test_contents_are_the_installation_under_usr_owned_by_root(self):
        done = run(["dpkg-deb", "--contents", self.deb])
        self.assertEqual(done.returncode, 0, done.stderr)
        files = {}
        for line in done.stdout.splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            files[path.lstrip(".")] = (mode, owner)
        regular = sorted(p[len("/usr/"):] for p, (mode, _) in files.items() if mode[0] == "-")
        self.assertEqual(regular, sorted(EXPECTED_FILES))
        for path, (mode, owner) in files.items():
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                if mode[0] == "d" or path.startswith("/usr/bin/"):
                    self.assertEqual(mode[1:], "rwxr-xr-x")
                else:
                    self.assertEqual(mode[1:], "rw-r--r--")

    def test_programs_are_stripped(self):
        extract = tempfile.mkdtemp(prefix="plotix-deb-")
        try:
            self.assertEqual(run(["dpkg-deb", "-x", self.deb, extract]).returncode, 0)
            for program in PROGRAMS:
                with self.subTest(program=program):
                    kind = run(["file", "-b", os.path.join(extract, "usr/bin", program)]).stdout
                    self.assertIn("ELF", kind)
                    self.assertIn(", stripped", kind)
        finally:
            shutil.rmtree(extract, ignore_errors=True)

    def test_lintian_reports_no_error(self):
        done = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", self.deb],
                   timeout=600)
        report = (done.stdout + done.stderr).strip()
        print(f"\nlintian {os.path.basename(self.deb)}:\n{report or '(nothing)'}", flush=True)
        errors = [line for line in report.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [])
        self.assertEqual(done.returncode, 0, report)


class FirstStart(unittest.TestCase):
    """The window program started as from the menu, on a fresh prefix."""

    def test_folders_are_made_at_the_first_start(self):
        base = tempfile.mkdtemp(prefix="plotix-fresh-")
        prefix = os.path.join(base, "home", ".plotix")  # not there yet
        env = dict(os.environ, PLOTIX_PREFIX=prefix,
                   QT_QPA_PLATFORM="offscreen", HOME=os.path.join(base, "home"))
        wanted = [os.path.join(prefix, "drive_c", "plotix"), os.path.join(prefix, "dosdevices")]
        tool = subprocess.Popen([ARGS.disp], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 30
            while not all(os.path.isdir(w) for w in wanted) and time.monotonic() < deadline:
                self.assertIsNone(tool.poll(), "the tool ended")
                time.sleep(0.1)
            for folder in wanted:
                self.assertTrue(os.path.isdir(folder), folder)
            # Still running: the window came up.
            time.sleep(0.5)
            self.assertIsNone(tool.poll(), tool.stderr.read() if tool.poll() is not None else "")
        finally:
            if tool.poll() is None:
                tool.send_signal(signal.SIGTERM)
            tool.communicate(timeout=30)
            shutil.rmtree(base, ignore_errors=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--disp")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
