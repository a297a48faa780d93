#!/usr/bin/python3
"""The Windows program as a Windows user meets it, run under wine on Xvfb.

Usage: wine_program.py ZIP PROBE_EXE WORK_DIR SOURCE_DIR

The zip is unpacked as the user unzips it and VXR.exe started in a fresh wine
prefix whose Documents folder lies inside WORK_DIR, for a Windows user whose
name (C:\\users\\Zoë-日本) the ANSI code page cannot hold:
  1. at 96 DPI the window "VXR" opens at (10, 10), 1280 x 720, its page painted
     (app bar, "Import Project"), and vxr.db holds the five tables and the energy table;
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
with xdotool at the places its page puts its buttons (96 DPI), and checked
through screenshots, its console lines and its files. win_probe.exe asks the
system for window rectangles and closes windows as their close box does.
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
# Client-area places at 96 DPI of what the test presses.
IMPORT_BUTTON = (311, 116)
OPEN_PROJECT = (1146, 217)
GENERATE_PDF = (300, 119)
EXPORT_WORK_LIST = (306, 149)
BESIDE_DIALOG = (120, 600)  # the lower side menu, empty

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
             USER=WINDOWS_USER, LOGNAME=WINDOWS_USER)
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


def click(client, at, scale=1.0):
    x = client[0] + round(at[0] * scale)
    y = client[1] + round(at[1] * scale)
    # Arrive with a motion inside the widget, as a hand does: the table's
    # painted buttons follow the pointer.
    subprocess.run(["xdotool", "mousemove", "--sync", str(x - 6), str(y - 3)], check=True)
    time.sleep(0.2)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "click", "1"], check=True)


def key(*names):
    subprocess.run(["xdotool", "key", *names], check=True)


def painted(client, scale):
    """The app bar and the "Import Project" button are on screen."""
    shot = screenshot("painting")
    bar = pixel(shot, client[0] + round(600 * scale), client[1] + round(20 * scale))
    button = pixel(shot, client[0] + round(IMPORT_BUTTON[0] * scale), client[1] + round((IMPORT_BUTTON[1] - 8) * scale))
    return shot if bar == APP_BAR and button == ACCENT else None


def check_window(program, expected, scale, label):
    rect = wait_for("the window VXR", window_rect, 120)
    if rect[:4] != list(expected):
        fail(f"{label}: window at {rect[:4]}, expected {list(expected)}")
    else:
        print(f"{label}: window at ({rect[0]}, {rect[1]}), {rect[2]} x {rect[3]}", flush=True)
    client = rect[4:6]
    try:
        shot = wait_for("the painted page", lambda: painted(client, scale), 60)
        shutil.copy(shot, os.path.join(SHOTS, label + ".png"))
    except TimeoutError:
        shot = screenshot(label + "-unpainted")
        fail(f"{label}: the page is not painted inside the window (see {shot})")
    return client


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
    if len(expected) != 5 or stored[:5] != expected or extras != ["CREATE TABLE project_energy", "CREATE TABLE leak_repair"]:
        fail(f"vxr.db holds {stored}, expected the five statements {expected}, the energy and the repair table")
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


def import_and_report(client, survey):
    click(client, IMPORT_BUTTON)
    dialog = wait_for("the folder chooser", lambda: window_rect("Select Folder"), 60)
    time.sleep(1)
    # The chooser's name field: above its buttons, in the middle.
    field = (dialog[4] + dialog[6] // 2 + 40, dialog[5] + dialog[7] - 43)
    subprocess.run(["xdotool", "mousemove", "--sync", str(field[0]), str(field[1]), "click", "1"], check=True)
    windows_path = "Z:" + survey.replace("/", "\\")
    subprocess.run(["xdotool", "type", "--delay", "20", windows_path], check=True)
    key("Return")
    program.wait_line("import completed", 60)
    time.sleep(1)
    screenshot("import-done")
    click(client, BESIDE_DIALOG)  # "Done !" closes with a click beside it
    time.sleep(1)
    with closing(sqlite3.connect(os.path.join(APP_DIR, "vxr.db"))) as connection, connection:
        leaks = connection.execute("SELECT count(*) FROM leak WHERE project_id = ?", (journey.PROJECT_ID,)).fetchone()[0]
    if leaks != 3:
        fail(f"the import stored {leaks} leaks, expected 3")
    copied = os.path.join(APP_DIR, "storage", journey.PROJECT_ID, "images", "1001_a.jpg")
    if not os.path.exists(copied):
        fail(f"the import did not copy the photo to {copied}")
    shot = screenshot("project_table")
    shutil.copy(shot, os.path.join(SHOTS, "windows_project_table.png"))

    for _ in range(2):
        click(client, OPEN_PROJECT)
        try:
            wait_for("the detail page", lambda: "buildProjectInfo" in program.console(), 10)
            break
        except TimeoutError:
            pass
    time.sleep(2)
    click(client, GENERATE_PDF)
    report = wait_for("the report in Documents", lambda: [f for f in os.listdir(DOCUMENTS)
                                                         if f.startswith("report_") and f.endswith(".pdf")], 90)
    time.sleep(2)
    screenshot("report-done")
    click(client, BESIDE_DIALOG)  # the success dialog closes without an answer: nothing is opened
    path = os.path.join(DOCUMENTS, report[0])
    text = subprocess.run(["pdftotext", "-layout", path, "-"], check=True, stdout=subprocess.PIPE, text=True).stdout
    for expected in (journey.PROJECT_NAME, CUSTOMER_NAME, COMPANY_NAME):
        if expected not in text:
            fail(f"the report {path} lacks {expected!r}")
    print(f"report: {report[0]}, {len(text)} characters of text", flush=True)

    # The work list: XLSX written by libxlsxwriter inside the Windows program,
    # and CSV, both in the documents folder.
    click(client, EXPORT_WORK_LIST)
    lists = wait_for("the work list in Documents", lambda: sorted(
        f for f in os.listdir(DOCUMENTS) if f.startswith("worklist_") and f.endswith((".csv", ".xlsx"))) or None, 30)
    time.sleep(1)
    click(client, BESIDE_DIALOG)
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


make_prefix()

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
    client = check_window(program, (10, 10, 1280, 720), 1.0, "96 DPI again")
    import_and_report(client, survey)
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
