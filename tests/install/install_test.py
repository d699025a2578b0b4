#!/usr/bin/env python3
"""The tool as a user installs it: into a staging folder, and as a Debian package.

  Tree        `cmake --install` into a DESTDIR under /usr; every file in place,
              the menu entry, the metainfo, the file type, the icon and the
              manual pages pass their validators, each program prints the
              project's version, answers --help and refuses an unknown
              option.
  Package     cpack -G DEB; the package's fields, dependencies and files,
              and lintian reports no error (its warnings are printed).
  FirstStart  the built window program, offscreen, on a prefix that does not
              exist: the folders the installer made appear.

Usage: install_test.py --build DIR --version X.Y.Z --disp PROGRAM [Tree|Package|FirstStart]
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

# Every file an installation holds, relative to the prefix /usr.
EXPECTED_FILES = (
    [f"bin/{p}" for p in PROGRAMS]
    + [f"share/man/man1/{p}.1.gz" for p in PROGRAMS]
    + [f"share/applications/{APP_ID}.desktop",
       f"share/metainfo/{APP_ID}.metainfo.xml",
       "share/mime/packages/plotix-disp.xml",
       f"share/icons/hicolor/scalable/apps/{APP_ID}.svg"]
    + [f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES]
    + ["share/doc/plotix-disp/README.md",
       "share/doc/plotix-disp/copyright",
       "share/doc/plotix-disp/changelog.gz"]
    + [f"share/doc/plotix-disp/examples/{e}" for e in EXAMPLES]
)


def run(command, timeout=120, env=None, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                          env=env, **kwargs)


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
        with open(entry, encoding="utf-8") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(fields["Name"], "PLOTIX Disp")
        self.assertEqual(fields["GenericName"], "HP-GL plot capture")
        self.assertTrue(fields["Comment"])
        self.assertEqual(fields["Categories"].split(";")[:2], ["Science", "Electronics"])
        self.assertIn("application/vnd.hp-hpgl", fields["MimeType"].split(";"))
        self.assertEqual(fields["Icon"], APP_ID)
        self.assertEqual(fields["Exec"].split()[0], "plotix-disp")

    def test_metainfo_is_valid_and_its_newest_release_is_this_version(self):
        metainfo = self.path(f"share/metainfo/{APP_ID}.metainfo.xml")
        done = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        root = ElementTree.parse(metainfo).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.find("launchable").text, f"{APP_ID}.desktop")
        self.assertTrue(root.find("description").findall("p"))
        self.assertTrue(root.find("screenshots/screenshot/image").text.startswith("https://"))
        releases = root.findall("releases/release")
        self.assertEqual(releases[0].get("version"), ARGS.version)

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

    def test_manual_pages_render_with_their_options(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                page = self.path(f"share/man/man1/{program}.1.gz")
                env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
                done = run(["man", "--warnings", "-l", "-P", "cat", page], env=env)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, "")
                text = done.stdout
                self.assertRegex(text, rf"^{program.upper()}\(1\)")
                self.assertRegex(text, rf"\n {{7}}{program} +- ")
                for section in ("NAME", "DESCRIPTION", "SEE ALSO"):
                    self.assertRegex(text, rf"\n{section}\n")
                for option in ("--help", "--version"):
                    self.assertIn(option, text)
                self.assertRegex(text, rf"{program} {re.escape(ARGS.version)} +\S+ \d{{4}}")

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
        self.assertRegex(self.field("Maintainer"), r"^.+ <[^@ ]+@[^@ ]+>$")

    def test_dependencies_come_from_the_programs_and_the_font(self):
        depends = [d.strip().split()[0] for d in self.field("Depends").split(",")]
        # From dpkg-shlibdeps: the C and C++ run-time and the Qt libraries linked.
        for package in ("fonts-ipafont-gothic", "qt6-translations-l10n", "libc6", "libstdc++6", "libqt6core6",
                        "libqt6gui6", "libqt6widgets6", "libqt6printsupport6"):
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
    parser.add_argument("--version", required=True)
    parser.add_argument("--disp")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
