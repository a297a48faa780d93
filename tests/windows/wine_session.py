"""A wine prefix of its own for the Windows tests, on the X display in DISPLAY
(an Xvfb the test script started), and what they ask of VXR.exe in it.

Everything lies in the test's work folder: the prefix, the home folder with
Documents (so the program's Documents\\vxr is WORK/home/Documents/vxr), the
fonts and the screenshots. The Windows user's name (C:\\users\\Zoë-日本) holds
characters the ANSI code page cannot, as a user named in another script on a
Western system has: every path the program and the installer use goes through it.

Nothing of the machine's fonts or locale reaches the prefix: wine's fontconfig
sees only the DejaVu faces copied into WORK/fonts (fonts-dejavu-core), the
system font (captions, menus, messages: the default font of a Qt program) and
the dialog font "MS Shell Dlg" are DejaVu Sans, and wine runs in the C.UTF-8
locale. Wine's own fonts, where a package installs them, stay installed but
unused by the program.

win_probe.exe (tests/windows/win_probe.c) asks the system for window
rectangles, fonts and shortcuts, sets the system font and closes windows as
their close box does.
"""
import os
import re
import shutil
import subprocess
import time
from xml.sax.saxutils import escape

WINDOWS_USER = "Zoë-日本"

APP_BAR = (0xFF, 0xE0, 0x00)
ACCENT = (0x00, 0xAB, 0x84)
APP_BAR_HEIGHT = 56  # at 96 DPI

# The fonts wine sees, from fonts-dejavu-core; the system's texts are set in UI_FONT.
FONT_SOURCE = "/usr/share/fonts/truetype/dejavu"
FONT_FILES = ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
              "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf")
UI_FONT = "DejaVu Sans"


def wait_for(what, condition, timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        result = condition()
        if result:
            return result
        time.sleep(0.25)
    raise TimeoutError("timed out waiting for " + what)


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    m = re.search(r"\((\d+),(\d+),(\d+)", out)
    return tuple(int(v) for v in m.groups()) if m else None


def page_colours(shot, client, size, scale):
    """The colours of the page below the app bar and how many pixels have each."""
    top = round(APP_BAR_HEIGHT * scale)
    out = subprocess.run(["convert", shot, "-crop", f"{size[0]}x{size[1] - top}+{client[0]}+{client[1] + top}",
                          "+repage", "-format", "%c", "histogram:info:-"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    # Lines such as "   3900: (0,171,132) #00AB84 srgb(0,171,132)".
    colours = {}
    for line in out.splitlines():
        m = re.match(r"\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
        if m:
            colours[tuple(int(v) for v in m.groups()[1:])] = int(m.group(1))
    return colours


def accent_pixels(shot, client, size, scale):
    """How many pixels of the page below the app bar have the accent colour."""
    return page_colours(shot, client, size, scale).get(ACCENT, 0)


def machine_font_families():
    """The font families the machine's own fontconfig offers."""
    listing = subprocess.run(["fc-list", "--format", "%{family}\\n"],
                             check=False, stdout=subprocess.PIPE, text=True).stdout
    return {name.strip() for line in listing.splitlines() for name in line.split(",") if name.strip()}


class Session:
    """The prefix in WORK and the checks the tests share. A failed check is
    printed and kept in failures; the test ends with 1 if there is any."""

    def __init__(self, work, probe_exe):
        self.work = work
        self.probe_exe = probe_exe
        self.probe_dir = work  # where win_probe.exe runs: can-launch loads the plug-in beside it
        self.prefix = os.path.join(work, "prefix")
        self.home = os.path.join(work, "home")
        self.documents = os.path.join(self.home, "Documents")
        self.app_dir = os.path.join(self.documents, "vxr")
        self.shots = os.path.join(work, "screenshots")
        self.fonts = os.path.join(work, "fonts")
        self.fontconfig = os.path.join(work, "fonts.conf")
        self.failures = []
        os.makedirs(self.shots, exist_ok=True)
        os.makedirs(self.documents, exist_ok=True)

    def fail(self, message):
        print("FAIL: " + message, flush=True)
        self.failures.append(message)

    def env(self):
        e = dict(os.environ)
        e.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", HOME=self.home, WINEDLLOVERRIDES="mscoree,mshtml=",
                 USER=WINDOWS_USER, LOGNAME=WINDOWS_USER,
                 FONTCONFIG_FILE=self.fontconfig, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        e.pop("LANGUAGE", None)
        # This computer's vxr.db unless a case names a team server.
        e.pop("VXR_DATABASE_URL", None)
        return e

    def wine(self, *args, check=True, cwd=None, timeout=120):
        return subprocess.run(["wine", *args], env=self.env(), cwd=cwd, check=check, timeout=timeout,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def probe(self, *args, timeout=30):
        try:
            return self.wine(self.probe_exe, *args, check=False, cwd=self.probe_dir, timeout=timeout)
        except subprocess.TimeoutExpired:
            return subprocess.CompletedProcess(args, 124, "", "timed out")

    def wait_wineserver(self):
        subprocess.run(["wineserver", "-w"], env=self.env(), check=True, timeout=120)

    def screenshot(self, name):
        path = os.path.join(self.shots, name + ".png")
        subprocess.run(["import", "-window", "root", path], check=True)
        return path

    def window_rect(self, title="VXR"):
        out = self.probe("rect", title, timeout=20)
        if out.returncode != 0:
            return None
        return [int(v) for v in out.stdout.split()]

    def painted(self, client, size, scale):
        """The app bar and the accent-coloured "Import Project" button are on
        screen (wherever the page's fonts put the button)."""
        shot = self.screenshot("painting")
        bar = pixel(shot, client[0] + round(600 * scale), client[1] + round(20 * scale))
        return shot if bar == APP_BAR and accent_pixels(shot, client, size, scale) >= 1000 * scale * scale else None

    def check_window(self, expected, scale, label):
        """The window "VXR" at the expected place and size, its page painted;
        the screenshot is kept as <label>.png."""
        rect = wait_for("the window VXR", self.window_rect, 120)
        if rect[:4] != list(expected):
            self.fail(f"{label}: window at {rect[:4]}, expected {list(expected)}")
        else:
            print(f"{label}: window at ({rect[0]}, {rect[1]}), {rect[2]} x {rect[3]}", flush=True)
        client = rect[4:6]
        try:
            shot = wait_for("the painted page", lambda: self.painted(client, rect[6:8], scale), 60)
            shutil.copy(shot, os.path.join(self.shots, label + ".png"))
        except TimeoutError:
            shot = self.screenshot(label + "-unpainted")
            self.fail(f"{label}: the page is not painted inside the window (see {shot})")
        return rect

    def print_backtraces(self, label):
        """The threads of a VXR.exe that does not end, as winedbg sees them: kept in
        <label>.hang.txt and printed, so that a hang in CI leaves its stacks."""
        try:
            listing = os.path.join(self.work, "winedbg-list.txt")
            with open(listing, "w") as f:
                f.write("info process\nquit\n")
            processes = self.wine("winedbg", "--file", listing, check=False, timeout=60).stdout
            wpids = [int(line.split()[0].lstrip("="), 16) for line in processes.splitlines() if "'VXR.exe'" in line]
            if not wpids:
                print(f"{label}: winedbg finds no VXR.exe:\n{processes}", flush=True)
                return
            commands = os.path.join(self.work, "winedbg-stacks.txt")
            with open(commands, "w") as f:
                f.write("info thread\nbt all\ndetach\nquit\n")
            stacks = self.wine("winedbg", "--file", commands, str(wpids[0]), check=False, timeout=120)
            text = stacks.stdout + stacks.stderr
            with open(os.path.join(self.work, label + ".hang.txt"), "w") as f:
                f.write(text)
            print(f"{label}: the threads of the program that did not end:\n{text[:20000]}", flush=True)
        except (subprocess.SubprocessError, OSError, ValueError) as error:
            print(f"{label}: no backtraces from winedbg ({error})", flush=True)

    def make_prefix(self):
        """A fresh wine prefix, checked by running a program in it.

        wineboot's exit code is not the prefix's state: with wine64 alone it also
        starts the 32-bit rundll32, which cannot load (c0000135), and that status
        can come back as wineboot's own (53, its low byte) although the 64-bit
        prefix is complete. So the prefix is judged by cmd.exe answering in it;
        a second attempt starts from nothing, and both attempts' output is shown
        when neither gives a working prefix."""
        attempts = []
        for attempt in (1, 2):
            subprocess.run(["wineserver", "-k"], env=self.env(), check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(self.prefix, ignore_errors=True)
            boot = subprocess.run(["wineboot", "-i"], env=dict(self.env(), WINEDEBUG="err+all"), timeout=300,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
            subprocess.run(["wineserver", "-w"], env=self.env(), check=False, timeout=120)
            answer = self.wine("cmd", "/c", "echo", "prefix-ready", check=False, timeout=120)
            if answer.returncode == 0 and "prefix-ready" in answer.stdout:
                if boot.returncode != 0:
                    print(f"wineboot ended with {boot.returncode}; the prefix works all the same", flush=True)
                return
            attempts.append(f"attempt {attempt}: wineboot {boot.returncode}, cmd {answer.returncode}\n"
                            f"{boot.stdout[-3000:]}\n{answer.stdout[-1000:]}{answer.stderr[-2000:]}")
        print("\n".join(attempts), flush=True)
        raise SystemExit("FAIL: wine could not make a working prefix (output above)")

    def prepare_fonts(self):
        """The fonts wine is given, and a fontconfig configuration that names only
        them: no system or user font folder and none of the system's aliases (with
        those, a font package decides which face stands in for a Windows name)."""
        os.makedirs(self.fonts, exist_ok=True)
        for name in FONT_FILES:
            source = os.path.join(FONT_SOURCE, name)
            if not os.path.exists(source):
                raise SystemExit(f"FAIL: no {source}: install fonts-dejavu-core (scripts/deps.sh)")
            shutil.copy(source, self.fonts)
        with open(self.fontconfig, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                    f"  <dir>{escape(self.fonts)}</dir>\n"
                    f"  <cachedir>{escape(os.path.join(self.work, 'fontconfig-cache'))}</cachedir>\n</fontconfig>\n")

    def set_fonts(self):
        """Sets the prefix's system font, which a Qt program takes as its default,
        and the dialog font of wine's own dialogs to UI_FONT, and checks that the
        program is given that face and that none of the machine's other fonts
        reached the prefix."""
        used = self.probe("use-font", UI_FONT)
        if used.returncode != 0:
            raise SystemExit(f"FAIL: the system font could not be set: {used.stdout}{used.stderr}")
        substitutes = os.path.join(self.work, "font-substitutes.reg")
        with open(substitutes, "w", encoding="ascii") as f:
            f.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\n"
                    f'"MS Shell Dlg"="{UI_FONT}"\n"MS Shell Dlg 2"="{UI_FONT}"\n')
        self.wine("regedit", "/S", substitutes)
        self.wait_wineserver()

        answer = self.probe("fonts", "MS Shell Dlg", "MS Shell Dlg 2").stdout.splitlines()
        given = [(line.split("\t") + [""])[:2] for line in answer if not line.startswith("family\t")]
        families = {line.split("\t", 1)[1] for line in answer if line.startswith("family\t")}
        ours = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}
        leaked = sorted((families & machine_font_families()) - ours)
        wrong = [f"{asked} -> {face}" for asked, face in given if face != UI_FONT]
        if len(given) != 3 or wrong or leaked:
            self.fail(f"the prefix's fonts are not the test's: system font and dialog fonts {given} (expected {UI_FONT}),"
                      f" the machine's fonts seen by wine {leaked}")
        else:
            print(f"fonts: the system and dialog fonts are {UI_FONT}; wine offers {sorted(families)}", flush=True)

    def start(self):
        """The fonts, a fresh prefix, and its system font."""
        self.prepare_fonts()
        self.make_prefix()
        self.set_fonts()


class Program:
    """VXR.exe from a folder, started in the session's prefix with the variables
    in `environment` added; its standard output and error go to <label>.out and
    .err in the work folder."""

    def __init__(self, session, label, folder, environment=None):
        self.session = session
        self.label = label
        self.out = open(os.path.join(session.work, label + ".out"), "w")
        self.err = open(os.path.join(session.work, label + ".err"), "w")
        self.process = subprocess.Popen(["wine", os.path.join(folder, "VXR.exe")],
                                        env=dict(session.env(), **(environment or {})),
                                        cwd=session.work, stdout=self.out, stderr=self.err)

    def console(self):
        with open(self.out.name, errors="replace") as f:
            return f.read()

    def wait_line(self, line, timeout=60):
        wait_for(f"the console line {line!r}", lambda: line in self.console().splitlines(), timeout)

    def wait_exit(self, timeout=60):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.session.print_backtraces(self.label)
            self.process.kill()
            return None

    def close(self):
        """Closes the window as its close box does; the exit code must be 0."""
        self.session.probe("close", "VXR")
        code = self.wait_exit()
        if code != 0:
            self.session.fail(f"{self.label}: exit code {code} after closing the window, expected 0")
        else:
            print(f"{self.label}: closed, exit code 0", flush=True)
