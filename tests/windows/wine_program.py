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
     has a handler for its scheme;
  6. on a team server (the test's own PostgreSQL, named in VXR_DATABASE_URL with
     a password): a first start makes the tables there, and two projects put in
     with psql are the table's rows at the next start; the console line
     "Database :" names the server without the password; a project deleted in
     the program is gone from the server, its photo with it; a project another
     computer adds and announces is in the table at once; opening the other
     project brings its photo from the server into this computer's copy;
  7. with the server unreachable (a closed port), the dialog "Team server
     unreachable" offers "Work on this computer", which shows vxr.db's project.

Wine does not bridge Windows accessibility to AT-SPI, so the program is driven
from the keyboard, as a keyboard user drives it: the buttons' mnemonics (Alt+I
"Import Project", Alt+G "Generate PDF", Alt+E "Export work list"), Tab until
the project table shows its focus and Return to open its project, Escape to
close a message; and it
is checked through screenshots, its console lines and its files. Xvfb has no
window manager, so the keyboard focus follows the pointer: the pointer rests
over the window that is typed into. The prefix, its fonts and locale, and
win_probe.exe: tests/windows/wine_session.py.
"""
import os
import re
import shutil
import socket
import sqlite3
import subprocess
import sys
import time
import zipfile
from contextlib import closing
from urllib.parse import quote

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import journey  # noqa: E402  (the survey folder and the PNG writer of the Linux journey)
from wine_session import APP_BAR, Program, Session, page_colours, pixel, wait_for  # noqa: E402

ZIP, PROBE, WORK, SOURCE = sys.argv[1:5]
session = Session(WORK, PROBE)
DOCUMENTS = session.documents
APP_DIR = session.app_dir
SHOTS = session.shots
fail, wine, probe = session.fail, session.wine, session.probe
screenshot, window_rect = session.screenshot, session.window_rect

CUSTOMER_NAME = "Acme Compressed Air Ltd"
COMPANY_NAME = "Leak Hunters GmbH"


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


def table_focused(window):
    """Whether the project table has the keyboard focus: it outlines its
    current row's "Open Project" in the darkened accent colour."""
    colours = page_colours(screenshot("focus"), window[4:6], window[6:8], 1.0)
    return sum(n for (r, g, b), n in colours.items() if r < 16 and 96 <= g <= 116 and 72 <= b <= 92) >= 100


def tab_to_table(window, what):
    """Tab, as a keyboard user does, until the project table has the focus."""
    for _ in range(12):
        key("Tab")
        if table_focused(window):
            return
    raise TimeoutError(f"timed out tabbing to {what}")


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
            "CREATE TABLE project_energy", "CREATE TABLE leak_repair", "CREATE TABLE work_list_export",
            "CREATE TABLE schema_version"]:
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

    tab_to_table(window, "the project table")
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


# The test's PostgreSQL server (tests/windows/pg_server.sh).
PG_DIR = os.environ["VXR_TEST_PG_DIR"]
PG_PORT = os.environ["VXR_TEST_PG_PORT"]
PG_USER = os.environ["VXR_TEST_PG_USER"]
PG_PASSWORD = os.environ["VXR_TEST_PG_PASSWORD"]
PG_DATABASE = os.environ["VXR_TEST_PG_DATABASE"]
TEAM_URL = f"postgresql://{PG_USER}:{quote(PG_PASSWORD)}@127.0.0.1:{PG_PORT}/{PG_DATABASE}"
TEAM_SHOWN = f"postgresql://{PG_USER}@127.0.0.1:{PG_PORT}/{PG_DATABASE}"
# The server's projects, as another computer of the team stored them.
TEAM_PROJECTS = (("1760000001", "Halle Süd"), ("1760000002", "Werk 北 Nord"))
# The photo of each on the server.
TEAM_PHOTO = journey.png_bytes(64, 48, lambda x, y: (200, 40, 40))



def psql(sql):
    """One statement on the team database as the server's superuser (over the
    socket, without a password); the rows' first columns, one a line."""
    return subprocess.run(["psql", "-X", "-At", "-v", "ON_ERROR_STOP=1", "-h", PG_DIR, "-p", PG_PORT,
                           "-U", "postgres", "-d", PG_DATABASE, "-c", sql],
                          check=True, stdout=subprocess.PIPE, text=True).stdout.strip()


def free_port():
    """A port on 127.0.0.1 that nothing listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def database_lines(program):
    return [line for line in program.console().splitlines() if line.startswith("Database :")]


def team_server(window_place):
    """The program on the team server: its tables made at the first start, the
    server's projects in the table, one of them deleted from the keyboard."""
    program = Program(session, "team-first", PROGRAM, {"VXR_DATABASE_URL": TEAM_URL})
    session.check_window(window_place, 1.0, "team server")
    wait_for("the tables on the team server",
             lambda: psql("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"
                          " AND table_name IN ('project', 'leak', 'customer', 'schema_version')") == "4", 60)
    program.close()
    now = str(int(time.time()))
    for project_id, name in TEAM_PROJECTS:
        psql("INSERT INTO project (id, create_at, update_at, name, note, distance_unit, currency_unit, flow_unit,"
             " pressure_unit, volume_unit, cost_per_unit, operating_hour_per_year)"
             f" VALUES ('{project_id}', '{now}', '{now}', '{name}', '', 'm', 'EUR', 'l/min', 'bar', 'm3', 0.2, 8000)")

        # Its photos' folder on this computer, which a deletion removes (and
        # reports missing).
        os.makedirs(os.path.join(APP_DIR, "storage", project_id, "images"), exist_ok=True)
        # A photo of its leak on the server, which this computer has not seen.
        psql("INSERT INTO media (project_id, path, sha256, bytes) SELECT id, 'storage/' || id || '/images/a.png',"
             f" encode(sha256(b), 'hex'), b FROM (SELECT '{project_id}' AS id, decode('{TEAM_PHOTO.hex()}', 'hex') AS b) s")

    program = Program(session, "team", PROGRAM, {"VXR_DATABASE_URL": TEAM_URL})
    window = session.check_window(window_place, 1.0, "team server again")
    # vxr.db holds one project; the table now shows the server's two.
    program.wait_line(f"project list length: {len(TEAM_PROJECTS)}", 60)
    shown = database_lines(program)
    if not shown or any(line != "Database :" + TEAM_SHOWN for line in shown):
        fail(f"the console shows the database as {shown}, expected \"Database :{TEAM_SHOWN}\"")
    else:
        print(f"team server: \"Database :{TEAM_SHOWN}\", {len(TEAM_PROJECTS)} projects in the table", flush=True)
    point_into(window)
    tab_to_table(window, "the team server's project table")
    shutil.copy(screenshot("team-table"), os.path.join(SHOTS, "team_project_table.png"))
    # Delete asks first; its first button, "yes", has the focus.
    key("Delete")
    wait_for("the question before deleting", lambda: dimmed(window[4:6]), 30)
    time.sleep(1)
    screenshot("team-delete-question")
    key("space")
    program.wait_line("Delete project return: Done", 60)
    left = wait_for("the deletion on the server", lambda: (lambda ids: ids if len(ids) == 1 else None)(
        psql("SELECT id FROM project ORDER BY id").split()), 30)
    program.close()
    if left[0] not in [project_id for project_id, _ in TEAM_PROJECTS]:
        fail(f"the team server's projects after a deletion: {left}")
    elif psql("SELECT string_agg(project_id, ' ') FROM media") != left[0]:
        fail(f"the server's photos after the deletion belong to {psql('SELECT string_agg(project_id, chr(32)) FROM media')!r}, expected {left[0]}")
    else:
        print(f"team server: a project deleted in the program is gone from the server with its photo ({left[0]} is left)", flush=True)

    # The project left, opened: its photo comes from the server.
    photo = os.path.join(APP_DIR, "storage", left[0], "images", "a.png")
    program = Program(session, "team-photo", PROGRAM, {"VXR_DATABASE_URL": TEAM_URL})
    window = session.check_window(window_place, 1.0, "team server, opening a project")
    program.wait_line("project list length: 1", 60)
    # Another computer adds a project and announces it: the table follows
    # (the listening connection's socket under Windows).
    later = str(int(time.time()) + 60)
    psql("INSERT INTO project (id, create_at, update_at, name, note, distance_unit, currency_unit, flow_unit,"
         " pressure_unit, volume_unit, cost_per_unit, operating_hour_per_year)"
         f" VALUES ('1760000003', '{later}', '{later}', 'Lager Ost', '', 'm', 'EUR', 'l/min', 'bar', 'm3', 0.2, 8000);"
         " SELECT pg_notify('vxr_changes', 'project 1760000003')")
    program.wait_line("project list length: 2", 30)
    print("team server: a project another computer added is in the table at once", flush=True)
    point_into(window)
    tab_to_table(window, "the team server's project table")
    key("Return")
    wait_for("the photo brought from the server", lambda: os.path.isfile(photo) and open(photo, "rb").read() == TEAM_PHOTO, 60)
    print("team server: opening the project brought its photo from the server into this computer's copy", flush=True)
    program.close()
    output = program.console() + open(program.err.name, errors="replace").read()
    if PG_PASSWORD in output or quote(PG_PASSWORD) in output:
        fail("the program printed the team server's password")


def team_server_unreachable(window_place):
    """A closed port: the dialog, and "Work on this computer" (the second button,
    a Tab away from "Try again") opens vxr.db with its one project."""
    closed = f"postgresql://{PG_USER}:{quote(PG_PASSWORD)}@127.0.0.1:{free_port()}/{PG_DATABASE}"
    program = Program(session, "team-unreachable", PROGRAM, {"VXR_DATABASE_URL": closed})
    window = wait_for("the window VXR", window_rect, 120)
    client = window[4:6]
    # libpq's reason is printed as the dialog opens; the app bar then shows
    # dimmed (not the white or black of a window still unpainted).
    wait_for("libpq's reason on the console", lambda: "connection to server at" in program.console(), 60)
    wait_for("the dialog \"Team server unreachable\"", lambda: (lambda p: p and p != APP_BAR and p[0] > p[2] + 40)(
        pixel(screenshot("dialog"), client[0] + 600, client[1] + 20)), 60)
    time.sleep(1)
    shutil.copy(screenshot("team-unreachable"), os.path.join(SHOTS, "team_server_unreachable.png"))
    if "project list length:" in program.console():
        fail("the project table was filled before the unreachable server was answered")
    point_into(window)
    # The dialog opened before the window was active, so no button has the
    # focus yet: a click on its text (the middle of the window) gives it to the
    # dialog, and Tab goes to "Try again", then to "Work on this computer".
    subprocess.run(["xdotool", "click", "1"], check=True)
    time.sleep(0.5)
    key("Tab")
    key("Tab")
    key("space")
    program.wait_line("Working on this computer's database", 30)
    program.wait_line("project list length: 1", 30)
    session.check_window(window_place, 1.0, "on this computer")
    local = [line for line in database_lines(program) if not line.startswith("Database :postgresql://")]
    if not local or not local[-1].endswith("vxr.db"):
        fail(f"after \"Work on this computer\" the console shows the database as {database_lines(program)}")
    else:
        print(f"team server unreachable: \"Work on this computer\" shows vxr.db's project ({local[-1]})", flush=True)
    program.close()


def set_dpi(dpi):
    wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    session.wait_wineserver()


unzipped = os.path.join(WORK, "unzipped")
with zipfile.ZipFile(ZIP) as archive:
    archive.extractall(unzipped)
PROGRAM = os.path.join(unzipped, os.listdir(unzipped)[0])
for name in os.listdir(PROGRAM):
    path = os.path.join(PROGRAM, name)
    if name.lower().endswith((".exe", ".dll")):
        os.chmod(path, 0o755)



session.probe_dir = PROGRAM
session.start()

try:
    # 1. First start at 96 DPI.
    program = Program(session, "dpi96", PROGRAM)
    session.check_window((10, 10, 1280, 720), 1.0, "96 DPI")
    wait_for("vxr.db", lambda: os.path.exists(os.path.join(APP_DIR, "vxr.db")), 30)
    program.close()
    check_database()

    # 2. Import and report.
    seed_customer_and_company()
    survey = os.path.join(WORK, "survey")
    journey.make_survey(survey)
    program = Program(session, "journey", PROGRAM)
    window = session.check_window((10, 10, 1280, 720), 1.0, "96 DPI again")
    import_and_report(window, survey)
    program.close()
    check_database_file_alone()

    # 3. 144 DPI.
    set_dpi(144)
    program = Program(session, "dpi144", PROGRAM)
    session.check_window((15, 15, 1920, 1080), 1.5, "144 DPI")
    program.close()
    set_dpi(96)

    # 4. Without the application library.
    broken = os.path.join(WORK, "without-library")
    shutil.copytree(PROGRAM, broken)
    os.remove(os.path.join(broken, "data", "app.so"))
    program = Program(session, "without-library", broken)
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

    # 6. A team server, and 7. one that cannot be reached.
    team_server((10, 10, 1280, 720))
    team_server_unreachable((10, 10, 1280, 720))
except Exception as error:  # a step that timed out: show where the program stood
    fail(f"{type(error).__name__}: {error}")
    screenshot("failure")
finally:
    subprocess.run(["wineserver", "-k"], env=session.env(), check=False)

sys.exit(1 if session.failures else 0)
