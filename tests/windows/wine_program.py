#!/usr/bin/python3
"""The Windows program as a Windows user meets it, run under wine on Xvfb.

Usage: wine_program.py ZIP PROBE_EXE WORK_DIR SOURCE_DIR

The zip is unpacked as the user unzips it and VXR.exe started in a fresh wine
prefix whose Documents folder lies inside WORK_DIR, for a Windows user whose
name (C:\\users\\Zoë-日本) the ANSI code page cannot hold:
  1. at 96 DPI the window "VXR" opens at (10, 10), 1280 x 720, its page painted
     (app bar, "Import Project"), and vxr.db holds the five tables and ours beside them;
     closing the window ends the program with exit code 0;
  2. a survey folder is imported through the folder chooser, the project opened
     and its report generated; the PDF is read back with pdftotext; once the
     program has ended, vxr.db copied alone holds the import;
  3. at 144 DPI the window opens at (15, 15), 1920 x 1080, painted at that scale;
  4. without data\\app.so the program ends with exit code 1 and
     "Failed to create view controller." on standard error;
  5. the URL plug-in answers that it can open an address only while the system
     has a handler for its scheme.

Wine does not bridge Windows accessibility to AT-SPI, so the program is driven
from the keyboard, as a keyboard user drives it: the buttons' mnemonics (Alt+I
"Import Project", Alt+G "Generate PDF", Alt+E "Export work list"), Tab until
the project table shows its focus and Return to open its project, Escape to
close a message; and it
is checked through screenshots, its console lines and its files. Xvfb has no
window manager, so the keyboard focus follows the pointer: the pointer rests
over the window that is typed into. win_probe.exe asks the system for window
rectangles and fonts, sets the system font and closes windows as their close box
does.

Nothing of the machine's fonts or locale reaches the prefix: wine's fontconfig
sees only the DejaVu faces copied into WORK_DIR/fonts (fonts-dejavu-core), the
system font (captions, menus, messages: the default font of a Qt program) and
the dialog font "MS Shell Dlg" are DejaVu Sans, and wine runs in the C.UTF-8
locale. Wine's own fonts, where a package installs them, stay installed but
unused by the program.
"""
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import time
import zipfile
from contextlib import closing
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import journey  # noqa: E402  (the survey folder and the PNG writer of the Linux journey)

ZIP, PROBE, WORK, SOURCE = sys.argv[1:5]
SHOTS = os.path.join(WORK, "screenshots")
HOME = os.path.join(WORK, "home")
DOCUMENTS = os.path.join(HOME, "Documents")
APP_DIR = os.path.join(DOCUMENTS, "vxr")
PREFIX = os.path.join(WORK, "prefix")
WINDOWS_USER = "Zoë-日本"

APP_BAR = (0xFF, 0xE0, 0x00)
ACCENT = (0x00, 0xAB, 0x84)
APP_BAR_HEIGHT = 56  # at 96 DPI

# The fonts wine sees, from fonts-dejavu-core; the system's texts are set in UI_FONT.
FONT_SOURCE = "/usr/share/fonts/truetype/dejavu"
FONT_FILES = ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
              "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf")
UI_FONT = "DejaVu Sans"
FONTS = os.path.join(WORK, "fonts")
FONTCONFIG = os.path.join(WORK, "fonts.conf")

CUSTOMER_NAME = "Acme Compressed Air Ltd"
COMPANY_NAME = "Leak Hunters GmbH"

failures = []


def fail(message):
    print("FAIL: " + message, flush=True)
    failures.append(message)


def env():
    e = dict(os.environ)
    # The Windows user's name, and so the profile and Documents folder, holds
    # characters outside the ANSI code page, as a user named in another script
    # on a Western system has: every file the program writes goes through it.
    e.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", HOME=HOME, WINEDLLOVERRIDES="mscoree,mshtml=",
             USER=WINDOWS_USER, LOGNAME=WINDOWS_USER,
             FONTCONFIG_FILE=FONTCONFIG, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    e.pop("LANGUAGE", None)
    return e


def wine(*args, check=True, cwd=None, timeout=120):
    return subprocess.run(["wine", *args], env=env(), cwd=cwd, check=check, timeout=timeout,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def probe(*args, timeout=30):
    try:
        return wine(PROBE, *args, check=False, cwd=PROGRAM, timeout=timeout)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, 124, "", "timed out")


def wait_for(what, condition, timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        result = condition()
        if result:
            return result
        time.sleep(0.25)
    raise TimeoutError("timed out waiting for " + what)


def screenshot(name):
    path = os.path.join(SHOTS, name + ".png")
    subprocess.run(["import", "-window", "root", path], check=True)
    return path


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    m = re.search(r"\((\d+),(\d+),(\d+)", out)
    return tuple(int(v) for v in m.groups()) if m else None


def window_rect(title="VXR"):
    out = probe("rect", title, timeout=20)
    if out.returncode != 0:
        return None
    return [int(v) for v in out.stdout.split()]


def print_backtraces(label):
    """The threads of a VXR.exe that does not end, as winedbg sees them: kept in
    <label>.hang.txt and printed, so that a hang in CI leaves its stacks."""
    try:
        listing = os.path.join(WORK, "winedbg-list.txt")
        with open(listing, "w") as f:
            f.write("info process\nquit\n")
        processes = wine("winedbg", "--file", listing, check=False, timeout=60).stdout
        wpids = [int(line.split()[0].lstrip("="), 16) for line in processes.splitlines() if "'VXR.exe'" in line]
        if not wpids:
            print(f"{label}: winedbg finds no VXR.exe:\n{processes}", flush=True)
            return
        commands = os.path.join(WORK, "winedbg-stacks.txt")
        with open(commands, "w") as f:
            f.write("info thread\nbt all\ndetach\nquit\n")
        stacks = wine("winedbg", "--file", commands, str(wpids[0]), check=False, timeout=120)
        text = stacks.stdout + stacks.stderr
        with open(os.path.join(WORK, label + ".hang.txt"), "w") as f:
            f.write(text)
        print(f"{label}: the threads of the program that did not end:\n{text[:20000]}", flush=True)
    except (subprocess.SubprocessError, OSError, ValueError) as error:
        print(f"{label}: no backtraces from winedbg ({error})", flush=True)


class Program:
    def __init__(self, label, folder):
        self.label = label
        self.out = open(os.path.join(WORK, label + ".out"), "w")
        self.err = open(os.path.join(WORK, label + ".err"), "w")
        self.process = subprocess.Popen(["wine", os.path.join(folder, "VXR.exe")], env=env(), cwd=WORK,
                                        stdout=self.out, stderr=self.err)

    def console(self):
        with open(self.out.name, errors="replace") as f:
            return f.read()

    def wait_line(self, line, timeout=60):
        wait_for(f"the console line {line!r}", lambda: line in self.console().splitlines(), timeout)

    def wait_exit(self, timeout=60):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            print_backtraces(self.label)
            self.process.kill()
            return None

    def close(self):
        """Closes the window as its close box does; the exit code must be 0."""
        probe("close", "VXR")
        code = self.wait_exit()
        if code != 0:
            fail(f"{self.label}: exit code {code} after closing the window, expected 0")
        else:
            print(f"{self.label}: closed, exit code 0", flush=True)


def point_into(rect):
    """Rests the pointer in the middle of a window (a win_probe rectangle), so
    that the keys typed next go to it: without a window manager the X focus
    follows the pointer."""
    x, y = rect[4] + rect[6] // 2, rect[5] + rect[7] // 2
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
    time.sleep(0.3)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "100", *names], check=True)
    time.sleep(0.3)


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


def table_focused(window):
    """Whether the project table has the keyboard focus: it outlines its
    current row's "Open Project" in the darkened accent colour."""
    colours = page_colours(screenshot("focus"), window[4:6], window[6:8], 1.0)
    return sum(n for (r, g, b), n in colours.items() if r < 16 and 96 <= g <= 116 and 72 <= b <= 92) >= 100


def painted(client, size, scale):
    """The app bar and the accent-coloured "Import Project" button are on screen
    (wherever the page's fonts put the button)."""
    shot = screenshot("painting")
    bar = pixel(shot, client[0] + round(600 * scale), client[1] + round(20 * scale))
    return shot if bar == APP_BAR and accent_pixels(shot, client, size, scale) >= 1000 * scale * scale else None


def dimmed(client):
    """Whether a dialog covers the window: its overlay dims the app bar."""
    return pixel(screenshot("dialog"), client[0] + 600, client[1] + 20) != APP_BAR


def close_message(client, what):
    """Closes the message dialog on top with Escape, as a keyboard user does,
    once it is there: Escape on the page itself would go back a page."""
    wait_for(what, lambda: dimmed(client), 30)
    time.sleep(1)
    screenshot(what.replace(" ", "-"))
    key("Escape")
    wait_for(f"{what} to close", lambda: not dimmed(client), 30)


def check_window(program, expected, scale, label):
    rect = wait_for("the window VXR", window_rect, 120)
    if rect[:4] != list(expected):
        fail(f"{label}: window at {rect[:4]}, expected {list(expected)}")
    else:
        print(f"{label}: window at ({rect[0]}, {rect[1]}), {rect[2]} x {rect[3]}", flush=True)
    client = rect[4:6]
    try:
        shot = wait_for("the painted page", lambda: painted(client, rect[6:8], scale), 60)
        shutil.copy(shot, os.path.join(SHOTS, label + ".png"))
    except TimeoutError:
        shot = screenshot(label + "-unpainted")
        fail(f"{label}: the page is not painted inside the window (see {shot})")
    return rect


def expected_schema():
    """The five CREATE TABLE statements as the program's source writes them."""
    with open(os.path.join(SOURCE, "src", "data", "db_manager.cpp"), encoding="utf-8") as f:
        source = f.read()
    statements = []
    for block in re.findall(r'((?:"CREATE TABLE(?:[^"\\]|\\.)*"\s*)(?:"(?:[^"\\]|\\.)*"\s*)*),', source):
        text = "".join(bytes(part, "utf-8").decode("unicode_escape") for part in re.findall(r'"((?:[^"\\]|\\.)*)"', block))
        statements.append(text.strip().rstrip(";"))
    return statements


def check_database():
    db = os.path.join(APP_DIR, "vxr.db")
    if not os.path.exists(db):
        fail(f"no database at {db}; Documents holds {os.listdir(DOCUMENTS)}")
        return
    with closing(sqlite3.connect(db)) as connection, connection:
        stored = [row[0] for row in connection.execute("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid")]
    expected = expected_schema()
    # After the five, the tables of our own beside them.
    extras = [sql.split("(")[0] for sql in stored[len(expected):]]
    if len(expected) != 5 or stored[:5] != expected or extras != [
            "CREATE TABLE project_energy", "CREATE TABLE leak_repair", "CREATE TABLE work_list_export"]:
        fail(f"vxr.db holds {stored}, expected the five statements {expected}, the energy, the repair and "
             "the work list export table")
    else:
        print("vxr.db: the five tables, the energy and the repair table, created in the Windows documents folder",
              flush=True)


def check_database_file_alone():
    """The program closes its database before it ends, so its write-ahead log
    is folded back into vxr.db: the file alone, as a user copies or backs it
    up, holds the import. (That needs the last connection: the test closes its
    own, since Python's sqlite3 frees an unclosed one only at a later garbage
    collection.)"""
    alone = os.path.join(WORK, "vxr-alone.db")
    shutil.copyfile(os.path.join(APP_DIR, "vxr.db"), alone)
    connection = sqlite3.connect(alone)
    try:
        leaks = connection.execute("SELECT count(*) FROM leak WHERE project_id = ?", (journey.PROJECT_ID,)).fetchone()[0]
    except sqlite3.Error as error:
        leaks = f"none ({error})"
    finally:
        connection.close()
    if leaks != 3:
        fail(f"vxr.db copied alone after the program ended holds {leaks} of the 3 imported leaks: "
             "the database was not closed")
    else:
        print("vxr.db alone holds the import after the program ended", flush=True)


def seed_customer_and_company():
    """The customer and company forms are Qt line edits typed into on Linux by
    the journey test; here they are stored the way their Save buttons store them."""
    db = os.path.join(APP_DIR, "vxr.db")
    now = str(int(time.time()))
    with closing(sqlite3.connect(db)) as connection, connection:
        connection.execute("INSERT INTO service_company VALUES ('0', ?, ?, ?, 'Ring 7', '', '80331', 'Munich',"
                           " 'Germany', 'info@leakhunters.example', '+49 89 1234', 'Eva Berger', '')",
                           (now, now, COMPANY_NAME))
        connection.execute("INSERT INTO customer VALUES (?, ?, ?, ?, 'Harbour Road 12', '', '1010', 'Vienna',"
                           " 'Austria', '')", (journey.PROJECT_ID, now, now, CUSTOMER_NAME))


def import_and_report(window, survey):
    client = window[4:6]
    point_into(window)
    key("alt+i")
    dialog = wait_for("the folder chooser", lambda: window_rect("Select Folder"), 60)
    time.sleep(1)
    # The chooser opens with its name field focused.
    point_into(dialog)
    windows_path = "Z:" + survey.replace("/", "\\")
    subprocess.run(["xdotool", "type", "--delay", "20", windows_path], check=True)
    screenshot("folder-chooser")
    key("Return")
    program.wait_line("import completed", 60)
    wait_for("the folder chooser to close", lambda: not window_rect("Select Folder"), 30)
    point_into(window)
    close_message(client, "the import's message")
    with closing(sqlite3.connect(os.path.join(APP_DIR, "vxr.db"))) as connection, connection:
        leaks = connection.execute("SELECT count(*) FROM leak WHERE project_id = ?", (journey.PROJECT_ID,)).fetchone()[0]
    if leaks != 3:
        fail(f"the import stored {leaks} leaks, expected 3")
    copied = os.path.join(APP_DIR, "storage", journey.PROJECT_ID, "images", "1001_a.jpg")
    if not os.path.exists(copied):
        fail(f"the import did not copy the photo to {copied}")
    shot = screenshot("project_table")
    shutil.copy(shot, os.path.join(SHOTS, "windows_project_table.png"))

    # Tab, as a keyboard user does, until the table has the focus.
    for _ in range(12):
        key("Tab")
        if table_focused(window):
            break
    else:
        raise TimeoutError("timed out tabbing to the project table")
    screenshot("table-focused")
    key("Return")
    wait_for("the detail page", lambda: "buildProjectInfo" in program.console(), 30)
    time.sleep(2)
    key("alt+g")
    report = wait_for("the report in Documents", lambda: [f for f in os.listdir(DOCUMENTS)
                                                         if f.startswith("report_") and f.endswith(".pdf")], 90)
    time.sleep(2)
    # The success dialog closes without an answer: nothing is opened.
    close_message(client, "the report's message")
    path = os.path.join(DOCUMENTS, report[0])
    text = subprocess.run(["pdftotext", "-layout", path, "-"], check=True, stdout=subprocess.PIPE, text=True).stdout
    for expected in (journey.PROJECT_NAME, CUSTOMER_NAME, COMPANY_NAME):
        if expected not in text:
            fail(f"the report {path} lacks {expected!r}")
    print(f"report: {report[0]}, {len(text)} characters of text", flush=True)

    # The work list: XLSX written by libxlsxwriter inside the Windows program,
    # and CSV, both in the documents folder.
    key("alt+e")
    lists = wait_for("the work list in Documents", lambda: sorted(
        f for f in os.listdir(DOCUMENTS) if f.startswith("worklist_") and f.endswith((".csv", ".xlsx"))) or None, 30)
    close_message(client, "the work list's message")
    xlsx = [os.path.join(DOCUMENTS, f) for f in lists if f.endswith(".xlsx")]
    if len(lists) != 2 or not xlsx:
        fail(f"the work list files: {lists}")
    else:
        with zipfile.ZipFile(xlsx[0]) as book:
            strings = book.read("xl/sharedStrings.xml").decode("utf-8")
        if "JRN-AAX" not in strings or "Leak ID" not in strings:
            fail(f"the work list {xlsx[0]} lacks the leaks: {strings[:300]}")
        else:
            print(f"work list: {', '.join(lists)}", flush=True)


def set_dpi(dpi):
    wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    subprocess.run(["wineserver", "-w"], env=env(), check=True, timeout=120)


os.makedirs(SHOTS, exist_ok=True)
os.makedirs(DOCUMENTS, exist_ok=True)
unzipped = os.path.join(WORK, "unzipped")
with zipfile.ZipFile(ZIP) as archive:
    archive.extractall(unzipped)
PROGRAM = os.path.join(unzipped, os.listdir(unzipped)[0])
for name in os.listdir(PROGRAM):
    path = os.path.join(PROGRAM, name)
    if name.lower().endswith((".exe", ".dll")):
        os.chmod(path, 0o755)



def make_prefix():
    """A fresh wine prefix, checked by running a program in it.

    wineboot's exit code is not the prefix's state: with wine64 alone it also
    starts the 32-bit rundll32, which cannot load (c0000135), and that status
    can come back as wineboot's own (53, its low byte) although the 64-bit
    prefix is complete. So the prefix is judged by cmd.exe answering in it;
    a second attempt starts from nothing, and both attempts' output is shown
    when neither gives a working prefix."""
    attempts = []
    for attempt in (1, 2):
        subprocess.run(["wineserver", "-k"], env=env(), check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(PREFIX, ignore_errors=True)
        boot = subprocess.run(["wineboot", "-i"], env=dict(env(), WINEDEBUG="err+all"), timeout=300,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        subprocess.run(["wineserver", "-w"], env=env(), check=False, timeout=120)
        answer = wine("cmd", "/c", "echo", "prefix-ready", check=False, timeout=120)
        if answer.returncode == 0 and "prefix-ready" in answer.stdout:
            if boot.returncode != 0:
                print(f"wineboot ended with {boot.returncode}; the prefix works all the same", flush=True)
            return
        attempts.append(f"attempt {attempt}: wineboot {boot.returncode}, cmd {answer.returncode}\n"
                        f"{boot.stdout[-3000:]}\n{answer.stdout[-1000:]}{answer.stderr[-2000:]}")
    print("\n".join(attempts), flush=True)
    raise SystemExit("FAIL: wine could not make a working prefix (output above)")


def prepare_fonts():
    """The fonts wine is given, and a fontconfig configuration that names only
    them: no system or user font folder and none of the system's aliases (with
    those, a font package decides which face stands in for a Windows name)."""
    os.makedirs(FONTS, exist_ok=True)
    for name in FONT_FILES:
        source = os.path.join(FONT_SOURCE, name)
        if not os.path.exists(source):
            raise SystemExit(f"FAIL: no {source}: install fonts-dejavu-core (scripts/deps.sh)")
        shutil.copy(source, FONTS)
    with open(FONTCONFIG, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                f"  <dir>{escape(FONTS)}</dir>\n"
                f"  <cachedir>{escape(os.path.join(WORK, 'fontconfig-cache'))}</cachedir>\n</fontconfig>\n")


def machine_font_families():
    """The font families the machine's own fontconfig offers."""
    listing = subprocess.run(["fc-list", "--format", "%{family}\\n"],
                             check=False, stdout=subprocess.PIPE, text=True).stdout
    return {name.strip() for line in listing.splitlines() for name in line.split(",") if name.strip()}


def set_fonts():
    """Sets the prefix's system font, which a Qt program takes as its default,
    and the dialog font of wine's own dialogs to UI_FONT, and checks that the
    program is given that face and that none of the machine's other fonts
    reached the prefix."""
    used = probe("use-font", UI_FONT)
    if used.returncode != 0:
        raise SystemExit(f"FAIL: the system font could not be set: {used.stdout}{used.stderr}")
    substitutes = os.path.join(WORK, "font-substitutes.reg")
    with open(substitutes, "w", encoding="ascii") as f:
        f.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\n"
                f'"MS Shell Dlg"="{UI_FONT}"\n"MS Shell Dlg 2"="{UI_FONT}"\n')
    wine("regedit", "/S", substitutes)
    subprocess.run(["wineserver", "-w"], env=env(), check=True, timeout=120)

    answer = probe("fonts", "MS Shell Dlg", "MS Shell Dlg 2").stdout.splitlines()
    given = [(line.split("\t") + [""])[:2] for line in answer if not line.startswith("family\t")]
    families = {line.split("\t", 1)[1] for line in answer if line.startswith("family\t")}
    ours = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}
    leaked = sorted((families & machine_font_families()) - ours)
    wrong = [f"{asked} -> {face}" for asked, face in given if face != UI_FONT]
    if len(given) != 3 or wrong or leaked:
        fail(f"the prefix's fonts are not the test's: system font and dialog fonts {given} (expected {UI_FONT}),"
             f" the machine's fonts seen by wine {leaked}")
    else:
        print(f"fonts: the system and dialog fonts are {UI_FONT}; wine offers {sorted(families)}", flush=True)


prepare_fonts()
make_prefix()
set_fonts()

try:
    # 1. First start at 96 DPI.
    program = Program("dpi96", PROGRAM)
    check_window(program, (10, 10, 1280, 720), 1.0, "96 DPI")
    wait_for("vxr.db", lambda: os.path.exists(os.path.join(APP_DIR, "vxr.db")), 30)
    program.close()
    check_database()

    # 2. Import and report.
    seed_customer_and_company()
    survey = os.path.join(WORK, "survey")
    journey.make_survey(survey)
    program = Program("journey", PROGRAM)
    window = check_window(program, (10, 10, 1280, 720), 1.0, "96 DPI again")
    import_and_report(window, survey)
    program.close()
    check_database_file_alone()

    # 3. 144 DPI.
    set_dpi(144)
    program = Program("dpi144", PROGRAM)
    check_window(program, (15, 15, 1920, 1080), 1.5, "144 DPI")
    program.close()
    set_dpi(96)

    # 4. Without the application library.
    broken = os.path.join(WORK, "without-library")
    shutil.copytree(PROGRAM, broken)
    os.remove(os.path.join(broken, "data", "app.so"))
    program = Program("without-library", broken)
    code = program.wait_exit(60)
    errors = open(program.err.name, errors="replace").read().splitlines()
    if code != 1 or "Failed to create view controller." not in errors:
        fail(f"without data\\app.so: exit code {code}, standard error {errors}")
    else:
        print("without data\\app.so: exit code 1, \"Failed to create view controller.\"", flush=True)

    # 5. The URL plug-in asks the system for a handler.
    answers = [probe("can-launch", url).stdout.strip() for url in ("https://example.com/", "nosuchscheme:x")]
    wine("reg", "delete", r"HKCR\https", "/f", check=False)
    answers.append(probe("can-launch", "https://example.com/").stdout.strip())
    if answers != ["1", "0", "0"]:
        fail(f"URL plug-in answers {answers} for https, an unknown scheme, https without handler; expected 1 0 0")
    else:
        print("URL plug-in: a handler for https, none for an unknown scheme or after its removal", flush=True)
except Exception as error:  # a step that timed out: show where the program stood
    fail(f"{type(error).__name__}: {error}")
    screenshot("failure")
finally:
    subprocess.run(["wineserver", "-k"], env=env(), check=False)

sys.exit(1 if failures else 0)
