#!/usr/bin/python3
"""Two VXR programs on one team server, driven over AT-SPI with the helpers of
journey.py: A and B, each with a home of its own, side by side on one X
server.

  team_journey.py BUILD_DIR WORK_DIR

Expects what journey.py expects, HOME below WORK_DIR/a, VXR_DATABASE_URL
pointing at the test cluster and TEAM_PG_BIN, TEAM_PG_DIR, TEAM_PG_PORT,
TEAM_PG_OPTIONS and TEAM_PG_AS (the command that runs a server program as the
server's user, or nothing) from team_journey.test.sh. Writes its screenshots
and the report into BUILD_DIR/team_journey/.

  1. A imports a survey; B's project table shows it without any action in B;
  2. B saves a leak's note; A, with the same project open, shows it;
  3. both edit the same leak, A saves first: B's save is refused with
     "changed on another computer", once answered Reload, once Keep mine;
  4. the server stops while A's settings save waits for a row lock: A shows
     its error dialog, the server holds nothing of the save once it is back,
     and the next save goes through;
  5. B writes the report, with the photos A imported, which it brings from
     the server.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import journey  # noqa: E402
from journey import (CUSTOMER, JourneyError, PROJECT_ID, PROJECT_NAME, REPORT_NAME, editor_of, expect, name_of,  # noqa: E402
                     open_project, role_of, safe, table_cell, text_of)

# Another computer's change shows within this time.
LIVE = 15.0
LEAK_AAX = "1001_" + PROJECT_ID
PHOTOS = ["1001_a", "1001_b", "1002_a"]  # the survey's photos (journey.make_survey)
MEDIA = [f"images/{name}.jpg" for name in PHOTOS] + ["voices/1001.wav", "voices/1002.wav"]


# ---- the server ----------------------------------------------------------------

def psql(query, timeout=30):
    """Rows of a query (tab-separated fields) on the team database, as the
    server's administrator over its socket."""
    done = subprocess.run(["psql", "-X", "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1", "-h", os.environ["TEAM_PG_DIR"],
                           "-p", os.environ["TEAM_PG_PORT"], "-U", "postgres", "-d", "vxr", "-c", query],
                          capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise JourneyError(f"psql {query!r}: {done.stderr.strip()}")
    return [line.split("\t") for line in done.stdout.splitlines()]


def pg_ctl(*arguments):
    command = os.environ["TEAM_PG_AS"].split() + [os.path.join(os.environ["TEAM_PG_BIN"], "pg_ctl"),
                                                   "-D", os.path.join(os.environ["TEAM_PG_DIR"], "data")]
    done = subprocess.run(command + list(arguments), cwd=os.environ["TEAM_PG_DIR"], capture_output=True, text=True,
                          timeout=60)
    if done.returncode != 0:
        raise JourneyError(f"pg_ctl {' '.join(arguments)}: {done.stdout.strip()} {done.stderr.strip()}")


def stop_server():
    pg_ctl("-m", "immediate", "-w", "stop")


def start_server():
    pg_ctl("-l", os.path.join(os.environ["TEAM_PG_DIR"], "server.log"), "-w", "-o", os.environ["TEAM_PG_OPTIONS"],
           "start")


class RowLock:
    """A psql session that holds a row lock in an open transaction until the
    server goes or close() ends it."""

    def __init__(self, table, row_id):
        env = dict(os.environ, PGAPPNAME="team_journey_lock")
        self.session = subprocess.Popen(["psql", "-X", "-q", "-h", os.environ["TEAM_PG_DIR"], "-p",
                                         os.environ["TEAM_PG_PORT"], "-U", "postgres", "-d", "vxr"],
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, text=True, env=env)
        self.session.stdin.write(f"BEGIN; SELECT id FROM {table} WHERE id = '{row_id}' FOR UPDATE;\n")
        self.session.stdin.flush()
        wait_until("the lock holder's transaction to be open", lambda: psql(
            "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'team_journey_lock' "
            "AND state = 'idle in transaction'") == [["1"]])

    def close(self):
        if self.session.poll() is None:
            self.session.kill()
        self.session.wait()


def wait_until(what, probe, timeout=30.0):
    deadline = time.monotonic() + timeout
    while True:
        result = safe(probe)
        if result:
            return result
        if time.monotonic() > deadline:
            raise JourneyError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.2)


# ---- two programs on one X server ------------------------------------------------

class TeamProgram(journey.Program):
    """A run of VXR with a home of its own, its window at x on the screen.
    Keys go to the window that has the X input focus and a widget only takes
    the focus in the active window: before it is given keys or the focus, the
    program's window is made the focused one unless one of its windows (a file
    dialog) is already."""

    def __init__(self, build_dir, work, label, home, x):
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
        self.home = home
        super().__init__(build_dir, work, label, env=env)
        if self.geometry[0] != x:
            subprocess.run(["xdotool", "windowmove", "--sync", str(self.window_id), str(x), str(self.geometry[1])],
                           check=True)
            self.geometry = (x,) + self.geometry[1:]
            self.wait_for("the window's new place in the accessibility tree", lambda: abs(
                self.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[0] - x) < 40, 10)

    @property
    def documents(self):
        return os.path.join(self.home, "Documents")

    def activate(self):
        focused = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        pid = subprocess.run(["xdotool", "getwindowpid", focused], capture_output=True, text=True).stdout.strip() \
            if focused else ""
        if pid != str(self.process.pid):
            subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window_id)], check=False)

    def key(self, *keys):
        self.activate()
        super().key(*keys)

    def focus(self, obj, what):
        self.activate()
        super().focus(obj, what)


def note_field(vxr, tag):
    return vxr.find("text", "Note:", root=editor_of(vxr, tag), what=f"the note field of {tag}")


def save_leak(vxr, tag):
    vxr.press(vxr.find("push button", "Save", root=editor_of(vxr, tag)))


def stored(query):
    rows = psql(query)
    return rows[0][0] if rows else None


def stored_note(leak_id):
    return stored(f"SELECT note FROM leak WHERE id = '{leak_id}'")


def shows(vxr, field, text, what):
    try:
        vxr.wait_for(what, lambda: text_of(field) == text, LIVE)
    except JourneyError as e:
        raise JourneyError(f"{e}; it reads {text_of(field)!r}") from None


# ---- the journey ---------------------------------------------------------------

def import_in_a_shows_in_b(a, b, survey, out_dir):
    a.find("label", "Total Projects: 0")
    b.find("label", "Total Projects: 0")
    a.press_button("Import Project")
    a.dialog("Import project ...")
    a.choose_in_file_dialog(survey)
    a.answer("import Project", "Done !", "Ok")
    a.find("label", "Total Projects: 1")
    expect(psql("SELECT id, name FROM project") == [[PROJECT_ID, PROJECT_NAME]],
           f"projects on the server: {psql('SELECT id, name FROM project')}")
    # The photos and memos went to the server with the leaks.
    media = psql("SELECT project_id, path, sha256 FROM media ORDER BY path")
    wanted = []
    for relative in sorted(MEDIA):
        with open(os.path.join(survey, relative), "rb") as f:
            wanted.append([PROJECT_ID, f"storage/{PROJECT_ID}/{relative}", hashlib.sha256(f.read()).hexdigest()])
    expect(media == wanted, f"media rows on the server: {media}, expected {wanted}")
    # Nothing is done in B: its table follows the server.
    b.find("label", "Total Projects: 1", timeout=LIVE, what="B's table to count A's project")
    table_cell(b, PROJECT_NAME)
    b.wait_for("B's row to show 3 leaks", lambda: table_cell(b, "3"), LIVE)
    b.screenshot(os.path.join(out_dir, "b_table_after_import.png"))


def b_saves_a_shows(a, b, out_dir):
    open_project(a)
    open_project(b)
    text = "Coupling replaced by B, check again in May"
    b.type_into(note_field(b, "JRN-AAX"), text)
    save_leak(b, "JRN-AAX")
    b.answer("Save Leak", "Done !", "Ok")
    expect(stored_note(LEAK_AAX) == text, f"the note on the server: {stored_note(LEAK_AAX)!r}")
    shows(a, note_field(a, "JRN-AAX"), text, "A's note field to show B's note")
    a.screenshot(os.path.join(out_dir, "a_after_b_saved.png"))
    # The customer A fills in shows in B's form (the report needs one).
    journey.fill_customer(a)
    name = CUSTOMER["Customer name *"]
    expect(stored("SELECT name FROM customer") == name, f"customers on the server: {psql('SELECT * FROM customer')}")
    shows(b, journey.field(b, "Customer name *"), name, "B's customer form to show A's customer")


def both_edit_one_leak(a, b, out_dir, b_answers, screenshot=None):
    """A and B type into the note of JRN-AAX; A saves first, B's save is
    refused and answered b_answers. Returns what each typed."""
    mine, theirs = f"A's note before {b_answers}", f"B's note before {b_answers}"
    a.type_into(note_field(a, "JRN-AAX"), mine)
    b.type_into(note_field(b, "JRN-AAX"), theirs)
    save_leak(a, "JRN-AAX")
    a.answer("Save Leak", "Done !", "Ok")
    expect(stored_note(LEAK_AAX) == mine, f"the note after A's save: {stored_note(LEAK_AAX)!r}")
    save_leak(b, "JRN-AAX")
    alert = b.dialog("Save leak", LIVE)
    said = safe(lambda: alert.description, "")
    expect(said.startswith("This leak was changed on another computer since it was shown here."),
           f"B's dialog says {said!r}")
    buttons = sorted(name_of(o) for o in b.find_all("push button", root=alert))
    expect(buttons == ["Keep mine", "Reload"], f"B's dialog offers {buttons}")
    if screenshot:
        b.screenshot(os.path.join(out_dir, screenshot))
    b.press(b.find("push button", b_answers, root=alert))
    b.gone(role_of(alert), "Save leak")
    return mine, theirs


def conflicting_saves(a, b, out_dir):
    # Reload: B's typing is dropped, the field shows A's note, the server keeps it.
    mine, _ = both_edit_one_leak(a, b, out_dir, "Reload", "conflict_dialog.png")
    shows(b, note_field(b, "JRN-AAX"), mine, "B's note field to show A's note after Reload")
    time.sleep(1)  # nothing else may come: no save dialog, the server unchanged
    expect(b.find_now("alert", "Save Leak") is None, "Reload saved B's note")
    expect(stored_note(LEAK_AAX) == mine, f"the note after B's Reload: {stored_note(LEAK_AAX)!r}")
    print("3: both saved one leak, B was told it changed on another computer; Reload shows A's note, stored")

    # Keep mine: B's note is saved over A's, and A shows it.
    _, theirs = both_edit_one_leak(a, b, out_dir, "Keep mine")
    b.answer("Save Leak", "Done !", "Ok")
    expect(stored_note(LEAK_AAX) == theirs, f"the note after B's Keep mine: {stored_note(LEAK_AAX)!r}")
    shows(a, note_field(a, "JRN-AAX"), theirs, "A's note field to show B's note kept")
    print("3: the same with Keep mine: B's note stored over A's, and A shows it")
    return theirs


def flow_unit_shown(vxr):
    """The unit shown beside the label "Flow Unit:" of the project's settings."""
    label = vxr.find("label", "Flow Unit:")
    row = [c for c in safe(lambda: list(label.parent), []) or [] if c is not None]
    after = row[[safe(lambda: c == label, False) for c in row].index(True) + 1:]
    return name_of(after[0]) if after and role_of(after[0]) == "label" else None


def scroll_to_top(vxr):
    """Moves the page's scroll bar to its start through its value, as a
    screen reader's scroll command does."""
    bars = [b for b in vxr.find_all("scroll bar", root=vxr.frame)
            if safe(lambda: b.queryValue().maximumValue, 0) > 0]
    expect(bars, "no scroll bar that can move on the project's page")
    value = max(bars, key=lambda b: b.queryValue().maximumValue).queryValue()
    value.currentValue = value.minimumValue


def in_view(vxr, obj):
    x, y, w, h = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    fx, fy, fw, fh = vxr.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return w > 0 and h > 0 and fx <= x and x + w <= fx + fw and fy <= y and y + h <= fy + fh


def project_rows():
    return psql("SELECT id, flow_unit, volume_unit, cost_per_unit, update_at FROM project ORDER BY id") + \
        psql("SELECT id, flow_unit, calculate_loss, update_at FROM leak ORDER BY id")


def server_lost_during_save(a, out_dir):
    """A's settings save rewrites the project and its leaks in one
    transaction; it waits for a leak another session holds locked, and the
    server stops meanwhile."""
    a.wait_for("A's flow unit to read l/min", lambda: flow_unit_shown(a) == "l/min")
    before = project_rows()
    leaks = [row[0] for row in psql("SELECT id FROM leak ORDER BY id")]
    # Flow in m3/h: every leak's loss is converted, so every leak is written.
    menu = a.find("push button", "l/min m3/h", what="the flow unit menu")
    scroll_to_top(a)
    a.wait_for("the flow unit menu in view", lambda: in_view(a, menu), 10)
    a.click(menu)
    a.key("Down", "Down", "Return")
    a.wait_for("A's flow unit to read m3/h", lambda: flow_unit_shown(a) == "m3/h")
    save = a.find_all("push button", "Save")[0]
    lock = RowLock("leak", leaks[-1])
    try:
        # While its save waits, A answers nothing over the accessibility bus:
        # it is left alone until the server is gone.
        a.press(save)
        wait_until("A's save to wait for the locked leak", lambda: psql(
            "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = 'vxr'")[0][0] == "1")
        stop_server()
    finally:
        lock.close()
    alert = a.dialog("Update Project Error", 60)
    said = safe(lambda: alert.description, "")
    expect(said.startswith("Error: The connection to the team server was lost (")
           and "Nothing of the last step was saved; try again, the program connects again." in said,
           f"A's error dialog says {said!r}")
    a.screenshot(os.path.join(out_dir, "server_lost.png"))
    a.press(a.find("push button", "Ok", root=alert))
    a.gone(role_of(alert), "Update Project Error")
    open_dialogs = [name_of(d) for d in a.find_all("dialog") + a.find_all("alert")]
    expect(not open_dialogs, f"dialogs left open after the error: {open_dialogs}")
    start_server()
    after = project_rows()
    expect(after == before, f"the server holds part of the lost save:\n before {before}\n after  {after}")
    print("4: the server stopped during the settings save: A showed its error, nothing of the save stored")

    # The next action connects again.
    a.press(a.find_all("push button", "Save")[0])
    a.answer("Save Project Info", "Done !", "Ok", timeout=60)
    units = psql("SELECT DISTINCT flow_unit FROM leak") + psql("SELECT flow_unit FROM project")
    expect(units == [["m3/h"], ["m3/h"]], f"flow units after the second save: {units}")
    print("4: the next save connected again and stored the project and its leaks in m3/h")


def fill_company(vxr):
    """The service company, without a logo; back on the project's page."""
    vxr.press_button("Service Company")
    vxr.find("label", "Company Info")
    for label, value in journey.COMPANY.items():
        vxr.type_into(journey.field(vxr, label), value)
    vxr.press_button("Save")
    vxr.answer("Save Service Company Info", "Done !", "Ok")
    vxr.key("alt+Left")
    vxr.find("label", "Project Info")


def answer_only(vxr, title, content, button, timeout):
    """As Program.answer, but another message dialog on the way fails at once."""
    def probe():
        for alert in vxr.find_all("alert"):
            if name_of(alert) != title:
                raise JourneyError(f"the dialog {name_of(alert)!r} came instead of {title!r}: "
                                   f"{safe(lambda: alert.description, '')!r}")
        return vxr.find_now("alert", title)
    deadline = time.monotonic() + timeout
    while not probe():
        expect(vxr.process.poll() is None, f"VXR {vxr.label} ended with exit code {vxr.process.returncode} "
                                           f"while waiting for the dialog {title!r}")
        expect(time.monotonic() < deadline, f"timed out after {timeout} s waiting for the dialog {title!r}")
        time.sleep(0.2)
    vxr.answer(title, content, button)


def b_writes_report(b, out_dir, note, survey):
    # B follows A's settings save.
    b.wait_for("B's page to show A's flow unit", lambda: flow_unit_shown(b) == "m3/h", LIVE)
    fill_company(b)
    generate = b.find_all("push button", "Generate PDF")
    expect(generate, "no button 'Generate PDF' in B")
    b.press(generate[0])
    answer_only(b, f"Generated PDF report for project: {PROJECT_NAME}", f"Output: {b.documents}\\{REPORT_NAME}",
                "Ok", 120)
    b.gone("dialog", "Generate PDF report ...")
    report = os.path.join(b.documents, REPORT_NAME)
    expect(os.path.exists(report), f"no report at {report}; B's documents: {os.listdir(b.documents)}")
    shutil.copy(report, os.path.join(out_dir, "report.pdf"))
    text = subprocess.run(["pdftotext", "-layout", report, "-"], capture_output=True, text=True, check=True).stdout
    with open(os.path.join(out_dir, "report.txt"), "w") as f:
        f.write(text)
    flat = " ".join(text.split())
    wanted = [PROJECT_NAME, CUSTOMER["Customer name *"], "AAX", "BBX", "CCX", note, "m3/h"]
    missing = [t for t in wanted if t not in flat]
    expect(not missing, f"B's report lacks {missing} (text in {out_dir}/report.txt)")
    found = photos_in(report, survey, os.path.join(out_dir, "report_images"))
    expect(sorted(found) == sorted(PHOTOS), f"B's report holds the photos {sorted(found)} of A's {sorted(PHOTOS)} "
                                            f"(its pictures in {out_dir}/report_images)")
    # B's copy of the files, brought from the server.
    storage = os.path.join(b.documents, "vxr", "storage", PROJECT_ID)
    for relative in MEDIA:
        copy = os.path.join(storage, relative)
        expect(os.path.exists(copy), f"B has no copy of {relative} at {copy}")
        with open(copy, "rb") as got, open(os.path.join(survey, relative), "rb") as want:
            expect(got.read() == want.read(), f"B's copy {copy} differs from the survey's file")
    editor_of(b, "JRN-AAX")
    b.screenshot(os.path.join(out_dir, "b_photos_from_server.png"))
    print(f"5: B wrote the report with A's {len(PHOTOS)} photos, its copies of the files equal the survey's")


def mean_colour(path):
    done = subprocess.run(["convert", path, "-resize", "1x1!", "-format",
                           "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"],
                          capture_output=True, text=True, check=True)
    return [int(v) for v in done.stdout.split()]


def photos_in(report, survey, folder):
    """The survey's photos found among the report's pictures, each told by its
    mean colour (the photos are gradients of distinct colours; the report
    re-encodes and scales them)."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["pdfimages", "-png", report, os.path.join(folder, "picture")], check=True)
    pictures = [mean_colour(os.path.join(folder, name)) for name in sorted(os.listdir(folder))]
    found = []
    for photo in PHOTOS:
        colour = mean_colour(os.path.join(survey, "images", photo + ".jpg"))
        if any(all(abs(a - b) <= 10 for a, b in zip(colour, picture)) for picture in pictures):
            found.append(photo)
    return found


def leave_traces(programs, out_dir):
    for vxr in programs:
        tree = os.path.join(out_dir, f"accessible_tree_{vxr.label}.txt")
        safe(lambda: vxr.dump_tree(tree))
        safe(lambda: vxr.screenshot(os.path.join(out_dir, f"failure_{vxr.label}.png")))
        print(f"accessible tree: {tree}")


def main(argv):
    build_dir, work = (os.path.abspath(a) for a in argv[:2])
    out_dir = os.path.join(build_dir, "team_journey")
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    survey = os.path.join(work, "survey")
    journey.make_survey(survey)
    started = time.monotonic()
    programs = []
    try:
        a = TeamProgram(build_dir, work, "A", os.path.join(work, "a", "home"), 10)
        programs.append(a)
        b = TeamProgram(build_dir, work, "B", os.path.join(work, "b", "home"), 1310)
        programs.append(b)
        import_in_a_shows_in_b(a, b, survey, out_dir)
        print("1: A imported the survey, its photos and memos went to the server, B's project table showed it unasked")
        b_saves_a_shows(a, b, out_dir)
        print("2: B saved a leak's note, A showed it; A saved the customer, B showed it")
        note = conflicting_saves(a, b, out_dir)
        server_lost_during_save(a, out_dir)
        b_writes_report(b, out_dir, note, survey)
        a.close()
        b.close()
    except Exception:
        leave_traces(programs, out_dir)
        raise
    finally:
        for vxr in programs:
            vxr.stop()
    print(f"team journey passed in {time.monotonic() - started:.0f} s")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except JourneyError as e:
        print(f"FAIL: {e}")
        sys.exit(1)
