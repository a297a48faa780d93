#!/usr/bin/python3
"""The road of a survey through the real VXR program, driven the way assistive
technology drives it: controls are found over AT-SPI by role and accessible
name and pressed through their actions; xdotool types text and clicks where
AT-SPI has no action (the table's painted buttons).

  journey.py BUILD_DIR WORK_DIR

Expects DISPLAY (an X server without window manager), a D-Bus session bus,
HOME and the XDG folders below WORK_DIR, and TZ=UTC. Writes its screenshots
and the report into BUILD_DIR/journey/.

The journey, in two runs of the program:
  1. fresh documents folder: import a survey folder through the folder chooser,
     see it in the project table (screenshot), close the window (exit code 0);
  2. with the unit-system record set to imperial: open the project, switch it
     to cfm and psi with a new price and save, fill in the customer, fill in the
     service company and upload a logo, tick two of the three leaks, generate
     the report, close the window (exit code 0);
  3. mark a leak repaired in its editor, export the work list, fill it in as a
     maintenance team does and import it back;
  4. import a later survey of the plant, compare it with the first on its
     detail page and generate its report, which carries the comparison.
Then the database (sqlite3) and the report (pdftotext) are checked.

tests/team_journey.py drives two programs on a team server with the helpers
of this file (Program and the steps it shares).
"""
import csv
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import time
import wave
import zlib

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_x11  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixtures", "journey", "project_leaks.json")

PROJECT_ID = "1714730400"
PROJECT_NAME = "Journey Plant"
# The report file name carries the project's create_at, which the save of the
# settings sets to the project's id: 2024-05-03 10:00:00 in UTC.
REPORT_NAME = "report_Journey Plant_2024-05-03 10_00_00.pdf"

CUSTOMER = {
    "Customer name *": "Acme Compressed Air Ltd",
    "Address1 *": "12 Harbour Road",
    "Zip": "BS1 4DJ",
    "City": "Bristol",
    "Country": "United Kingdom",
    "Note/Additional customer info": "Ask for the key at the gate",
}
COMPANY = {
    "Company name *": "Northwind Air Audits",
    "Address1 *": "5 Mill Lane",
    "Zip": "LS1 2AB",
    "City": "Leeds",
    "Country": "England",
    "Contact Email": "survey@northwind.example",
    "Contact Phone": "+44 113 496 0000",
    "Contact Name": "Dana Reed",
}
NEW_PRICE = "0.6"  # per 1000cf
# The report's energy figures, typed in the imperial system.
NEW_POWER = "20"  # kW per 100 cfm
NEW_CO2 = "0.4"  # kg per kWh
CFM_PER_M3_PER_MIN = 35.3146667
TIMEOUT = 30.0


class JourneyError(Exception):
    pass


# ---- fixture -------------------------------------------------------------------

def png_bytes(width, height, pixel):
    """A PNG of width x height whose colour pixel(x, y) gives as (r, g, b)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write_wav(path, seconds, frequency):
    rate = 8000
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * frequency * i / rate)))
                                 for i in range(int(rate * seconds))))


def make_survey(folder):
    """The survey folder of the leak detector: the description file, small JPEG
    photos and WAV memos."""
    os.makedirs(os.path.join(folder, "images"))
    os.makedirs(os.path.join(folder, "voices"))
    shutil.copy(FIXTURE, os.path.join(folder, "project_leaks.json"))
    photos = {"1001_a": ("#5b7fa6", "#d9e4ef"), "1001_b": ("#8a6d3b", "#f2e6cc"), "1002_a": ("#3b8a5a", "#d6f0df")}
    for name, (dark, light) in photos.items():
        subprocess.run(["convert", "-size", "320x240", f"gradient:{light}-{dark}", "-fill", "#c0392b",
                        "-draw", "circle 160,120 160,150", "-quality", "80",
                        os.path.join(folder, "images", name + ".jpg")], check=True)
    write_wav(os.path.join(folder, "voices", "1001.wav"), 0.4, 440)
    write_wav(os.path.join(folder, "voices", "1002.wav"), 0.4, 660)


def make_logo(path):
    green, white = (0x00, 0xAB, 0x84), (0xFF, 0xFF, 0xFF)

    def pixel(x, y):
        return white if (20 <= y < 60 and (x // 20) % 3 == 1) else green

    with open(path, "wb") as out:
        out.write(png_bytes(240, 80, pixel))


# ---- AT-SPI --------------------------------------------------------------------

def safe(call, default=None):
    try:
        return call()
    except Exception:  # a widget that went away while we looked at it
        return default


def showing(obj):
    return safe(lambda: obj.getState().contains(pyatspi.STATE_SHOWING), False)


def role_of(obj):
    return safe(obj.getRoleName, "?")


def name_of(obj):
    return safe(lambda: obj.name, "") or ""


def text_of(obj):
    def read():
        t = obj.queryText()
        return t.getText(0, t.characterCount)
    return safe(read, "")


def walk(root, only_showing=True):
    """Every descendant of root (depth first); hidden subtrees are skipped."""
    stack = [root]
    while stack:
        obj = stack.pop()
        yield obj
        count = safe(lambda: obj.childCount, 0)
        children = []
        for i in range(count):
            child = safe(lambda: obj.getChildAtIndex(i))
            if child is not None and (not only_showing or showing(child)):
                children.append(child)
        stack.extend(reversed(children))


class Program:
    """One run of VXR and the accessible objects of its window. env: the
    program's environment, else this one's; its window is told from other
    programs' by its process id."""

    def __init__(self, build_dir, work, label, env=None):
        self.build_dir = build_dir
        self.work = work
        self.label = label
        self.out = open(os.path.join(work, f"{label}.out"), "w")
        self.err = open(os.path.join(work, f"{label}.err"), "w")
        # The accessibility bus must be up before the program starts: Qt only
        # connects to it when it is there or appears later.
        pyatspi.Registry.getDesktop(0).childCount
        self.process = subprocess.Popen([os.path.join(build_dir, "VXR")], stdout=self.out, stderr=self.err,
                                        cwd=work, env=env)
        try:
            def window():
                found = subprocess.run([sys.executable, os.path.join(HERE, "host_x11.py"), "wait", "VXR", "1",
                                        str(self.process.pid)],
                                       capture_output=True, text=True)
                return found.stdout.split() if found.returncode == 0 else None
            parts = self.wait_for("a shown window titled VXR", window, 60)
            self.window_id = int(parts[0])
            self.geometry = tuple(int(v) for v in parts[1:5])
            self.app = self.wait_for("the application VXR in the accessibility tree", self._find_app, 60)
            self.frame = self.wait_for("the main window", lambda: self._child(self.app, "VXR"))
            subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window_id)], check=False)
        except Exception:
            self.stop()
            raise

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = safe(lambda: desktop.getChildAtIndex(i))
            if app is not None and safe(app.get_process_id) == self.process.pid:
                return app
        return None

    def _child(self, parent, name):
        for i in range(safe(lambda: parent.childCount, 0)):
            child = safe(lambda: parent.getChildAtIndex(i))
            if child is not None and name_of(child) == name:
                return child
        return None

    # -- waiting --------------------------------------------------------------

    def wait_for(self, what, probe, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise JourneyError(f"VXR ended with exit code {self.process.returncode} "
                                   f"while waiting for {what}")
            result = safe(probe)
            if result:
                return result
            if time.monotonic() > deadline:
                raise JourneyError(f"timed out after {timeout:.0f} s waiting for {what}")
            time.sleep(0.15)

    def find_now(self, role, name=None, root=None, where=None):
        for obj in walk(root or self.app):
            if role_of(obj) == role and (name is None or name_of(obj) == name) and (where is None or where(obj)):
                return obj
        return None

    def find_all(self, role, name=None, root=None):
        return [o for o in walk(root or self.app) if role_of(o) == role and (name is None or name_of(o) == name)]

    def find(self, role, name=None, root=None, timeout=TIMEOUT, where=None, what=None):
        return self.wait_for(what or f"{role} {name!r}", lambda: self.find_now(role, name, root, where), timeout)

    def gone(self, role, name, timeout=TIMEOUT):
        self.wait_for(f"{role} {name!r} to go away", lambda: self.find_now(role, name) is None, timeout)

    # -- acting ---------------------------------------------------------------

    def act(self, obj, action):
        actions = obj.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if action not in names:
            raise JourneyError(f"{role_of(obj)} {name_of(obj)!r} offers {names}, not {action!r}")
        actions.doAction(names.index(action))

    def press(self, obj):
        self.act(obj, "Press")

    def press_button(self, name, root=None):
        self.press(self.find("push button", name, root))

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)

    def type_into(self, field, text):
        """Types text into a text field, replacing what it held: focus through
        AT-SPI, keys through xdotool."""
        what = f"text field {name_of(field)!r}"
        self.focus(field, what)
        self.key("ctrl+a")
        self.key("BackSpace")
        subprocess.run(["xdotool", "type", "--delay", "8", "--", text], check=True)
        try:
            self.wait_for(f"{what} to read {text!r}", lambda: text_of(field) == text, 10)
        except JourneyError as e:
            raise JourneyError(f"{e}; it reads {text_of(field)!r}") from None

    def set_text(self, field, text):
        field.queryEditableText().setTextContents(text)
        self.wait_for(f"text field {name_of(field)!r} to read {text!r}", lambda: text_of(field) == text, 10)

    def focus(self, obj, what):
        self.scroll_to(obj)
        if "SetFocus" in self.actions(obj):
            self.act(obj, "SetFocus")
        else:
            obj.queryComponent().grabFocus()
        self.wait_for(f"focus in {what}", lambda: obj.getState().contains(pyatspi.STATE_FOCUSED), 10)

    def actions(self, obj):
        def names():
            a = obj.queryAction()
            return [a.getName(i) for i in range(a.nActions)]
        return safe(names, [])

    def scroll_to(self, obj):
        safe(lambda: obj.queryComponent().scrollTo(pyatspi.SCROLL_ANYWHERE))

    def click(self, obj, x_offset=None):
        """A left click on obj through the X server; x_offset from its left
        edge, else its centre."""
        x, y, w, h = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        cx = x + (w // 2 if x_offset is None else x_offset)
        subprocess.run(["xdotool", "mousemove", "--sync", str(cx), str(y + h // 2), "click", "1"], check=True)

    # -- dialogs --------------------------------------------------------------

    def dialog(self, title, timeout=TIMEOUT):
        """A dialog of the program (drawn inside the main window), by its title."""
        return self.wait_for(f"the dialog {title!r}",
                             lambda: self.find_now("alert", title) or self.find_now("dialog", title), timeout)

    def answer(self, title, content, button, timeout=TIMEOUT):
        """Waits for the message dialog, checks its content and presses button."""
        alert = self.dialog(title, timeout)
        description = safe(lambda: alert.description, "")
        if content is not None and description != content:
            raise JourneyError(f"dialog {title!r} says {description!r}, expected {content!r}")
        self.press(self.find("push button", button, root=alert))
        self.gone(role_of(alert), title)
        return description

    def top_level(self, role, timeout=TIMEOUT):
        """A second top-level window of the program: the file dialogs are
        windows of their own (pop-up menus are left out of the tree by Qt)."""
        def probe():
            for i in range(self.app.childCount):
                child = safe(lambda: self.app.getChildAtIndex(i))
                if child is not None and role_of(child) == role and showing(child):
                    return child
            return None
        return self.wait_for(f"a window of role {role}", probe, timeout)

    def choose_in_file_dialog(self, path):
        """Types the path into the Qt file dialog's line edit and accepts it."""
        dialog = self.top_level("dialog")
        field = self.find("text", root=dialog, what="the file name field of the file dialog")
        dialog_name = name_of(dialog)
        self.type_into(field, path)
        self.key("Return")
        self.wait_for(f"the file dialog {dialog_name!r} to close", lambda: not showing(dialog), 15)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window_id)], check=False)

    # -- checks and records ---------------------------------------------------

    def unnamed_controls(self):
        """Controls of the main window that an assistive technology could not name."""
        roles = {"push button", "check box", "toggle button", "text", "combo box", "radio button", "menu item",
                 "spin button", "slider"}
        return [f"{role_of(o)} at {safe(lambda: o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))}"
                for o in walk(self.frame) if role_of(o) in roles and not name_of(o).strip()]

    def misnamed_fields(self):
        """Text fields whose accessible name is not the label shown above them
        (a form field is its label, the field, and its message and counter)."""
        wrong = []
        for field in (o for o in walk(self.frame) if role_of(o) == "text"):
            parent = safe(lambda: field.parent)
            labels = [c for c in (safe(lambda: list(parent), []) or []) if c is not None and role_of(c) == "label"]
            if labels and name_of(labels[0]) != name_of(field):
                wrong.append(f"field {name_of(field)!r} under the label {name_of(labels[0])!r}")
        return wrong

    def check_named(self, page):
        unnamed = self.unnamed_controls()
        if unnamed:
            raise JourneyError(f"{page}: controls without an accessible name: {unnamed}")
        misnamed = self.misnamed_fields()
        if misnamed:
            raise JourneyError(f"{page}: accessible names differ from the visible labels: {misnamed}")

    def dump_tree(self, path):
        with open(path, "w") as out:
            def write(obj, depth):
                state = safe(obj.getState)
                flags = ",".join(flag for flag, value in (("showing", pyatspi.STATE_SHOWING),
                                                          ("focused", pyatspi.STATE_FOCUSED),
                                                          ("checked", pyatspi.STATE_CHECKED))
                                 if state is not None and safe(lambda: state.contains(value), False))
                line = f"{'  ' * depth}{role_of(obj)} {name_of(obj)!r}"
                description = safe(lambda: obj.description, "")
                if description:
                    line += f" description={description!r}"
                text = text_of(obj)
                if text and role_of(obj) in ("text", "label"):
                    line += f" text={text!r}"
                out.write(f"{line} [{flags}] {self.actions(obj)}\n")
                for i in range(safe(lambda: obj.childCount, 0)):
                    child = safe(lambda: obj.getChildAtIndex(i))
                    if child is not None and depth < 60:
                        write(child, depth + 1)
            write(self.app, 0)

    def screenshot(self, path):
        x, y, w, h = self.geometry
        subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path], check=True)

    def close(self):
        host_x11.close(self.window_id)
        try:
            code = self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise JourneyError(f"{self.label}: still running 30 s after its window was closed")
        if code != 0:
            raise JourneyError(f"{self.label}: exit code {code} after the window was closed, expected 0")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.out.close()
        self.err.close()


# ---- the journey ---------------------------------------------------------------

def sql(db, query):
    """Rows of a query as dictionaries, through the sqlite3 command-line tool."""
    done = subprocess.run(["sqlite3", "-json", db, query], capture_output=True, text=True)
    if done.returncode != 0:
        raise JourneyError(f"sqlite3 {query!r}: {done.stderr.strip()}")
    return json.loads(done.stdout) if done.stdout.strip() else []


def expect(condition, message):
    if not condition:
        raise JourneyError(message)


def close_to(a, b):
    return a is not None and math.isclose(float(a), b, rel_tol=1e-9, abs_tol=1e-9)


def table_cell(vxr, name):
    """A cell of the project table's scrolling part, by its text."""
    tables = vxr.find_all("table")
    expect(len(tables) == 2, f"expected the project table's two views, found {len(tables)} tables")
    return vxr.find("table cell", name, root=tables[1])


def run_program(build_dir, work, out_dir, label, steps):
    """Starts VXR and runs steps with it; on failure leaves the accessible tree
    and a screenshot in out_dir, and ends the program."""
    vxr = None
    try:
        vxr = Program(build_dir, work, label)
        steps(vxr)
    except Exception:
        if vxr is not None:
            tree = os.path.join(out_dir, f"accessible_tree_{label}.txt")
            safe(lambda: vxr.dump_tree(tree))
            safe(lambda: vxr.screenshot(os.path.join(out_dir, f"failure_{label}.png")))
            print(f"accessible tree: {tree}")
        raise
    finally:
        if vxr is not None:
            vxr.stop()


def import_survey(vxr, out_dir, survey):
    """The project table of a fresh installation; the survey folder chosen in
    the folder chooser is imported and shows as a row."""
    vxr.find("label", "Total Projects: 0")
    vxr.check_named("project table")
    vxr.press_button("Import Project")
    vxr.dialog("Import project ...")
    vxr.choose_in_file_dialog(survey)
    vxr.answer("import Project", "Done !", "Ok")
    vxr.gone("dialog", "Import project ...")
    vxr.find("label", "Total Projects: 1")
    table_cell(vxr, PROJECT_NAME)
    vxr.wait_for("the row to show 3 leaks", lambda: table_cell(vxr, "3"))
    actions = table_cell(vxr, "Open Project")
    expect(safe(lambda: actions.description) == "Delete",
           f"the actions cell does not name its delete icon: description {safe(lambda: actions.description)!r}")
    vxr.check_named("project table with a project")
    vxr.screenshot(os.path.join(out_dir, "project_table.png"))
    vxr.close()


def check_import(app_dir, survey):
    db = os.path.join(app_dir, "vxr.db")
    projects = sql(db, "SELECT * FROM project")
    expect([p["id"] for p in projects] == [PROJECT_ID], f"projects after the import: {projects}")
    expect(projects[0]["name"] == PROJECT_NAME and projects[0]["flow_unit"] == "l/min",
           f"imported project: {projects[0]}")
    leaks = sql(db, "SELECT id, tag, flow_unit, cost_per_unit FROM leak ORDER BY id")
    expect([leak["id"] for leak in leaks] == [f"100{i}_{PROJECT_ID}" for i in (1, 2, 3)],
           f"leak ids after the import: {leaks}")
    expect(all(leak["flow_unit"] == "l/min" and close_to(leak["cost_per_unit"], 20) for leak in leaks),
           f"leaks take the project's units and price: {leaks}")
    storage = os.path.join(app_dir, "storage", PROJECT_ID)
    for media in ("images/1001_a.jpg", "images/1001_b.jpg", "images/1002_a.jpg", "voices/1001.wav",
                  "voices/1002.wav"):
        with open(os.path.join(survey, media), "rb") as a:
            copied = os.path.join(storage, media)
            expect(os.path.exists(copied), f"the import did not copy {media} to {copied}")
            with open(copied, "rb") as b:
                expect(a.read() == b.read(), f"{copied} differs from the survey's file")


def open_project(vxr):
    """Opens the project from the project table: the painted button has no
    action over AT-SPI, so it is clicked."""
    vxr.find("label", "Total Projects: 1")
    vxr.click(table_cell(vxr, "Open Project"), x_offset=20)
    vxr.find("label", "Leak Detail", what="the project detail page")
    vxr.find("label", "Project Info")


def field(vxr, label, index=0):
    fields = vxr.wait_for(f"the text field {label!r}", lambda: vxr.find_all("text", label))
    expect(len(fields) > index, f"{len(fields)} text fields {label!r}, wanted number {index + 1}")
    return fields[index]


def choose_unit(vxr, button_name, entry, label):
    """Chooses an entry of a unit menu (a menu button named after its entries).
    Qt's accessible ShowMenu does nothing for a button whose menu pops up at
    once, and pop-up menus are not in the accessible tree: the button is
    clicked and the entry chosen with the keys, as a sighted keyboard user does;
    the unit row's label tells the choice."""
    vxr.click(vxr.find("push button", button_name))
    vxr.key("Down", "Return")
    vxr.find("label", label, what=f"the label {label!r} after choosing {entry!r}")


def settings_to_imperial(vxr):
    """In the imperial system the unit menus offer cfm and psi; the price label
    follows the flow unit at once."""
    vxr.find("label", "Flow Unit: l/min")
    vxr.find("label", "PressureUnit: bar")
    choose_unit(vxr, "cfm", "cfm", "Flow Unit: cfm")
    choose_unit(vxr, "psi", "psi", "PressureUnit: psi")
    vxr.check_named("project page in cfm")
    price = field(vxr, "Cost/1000cf :*")
    vxr.type_into(price, NEW_PRICE)
    # The specific power is shown per 100 cfm once the flow is in cfm.
    power = field(vxr, "Specific power (kW per 100 cfm) *")
    shown = safe(lambda: power.queryText().getText(0, -1), "")
    expect(shown == "16.99", f"the default 6 kW per m³/min shows as {shown!r} per 100 cfm, expected '16.99'")
    vxr.type_into(power, NEW_POWER)
    vxr.type_into(field(vxr, "CO2 factor (kg/kWh) *"), NEW_CO2)
    saves = vxr.find_all("push button", "Save")
    vxr.press(saves[0])
    vxr.answer("Save Project Info", "Done !", "Ok")
    # 26.5 l/min of losses are 0.94 cfm; at 0.6 per 1000cf and 8000 hours 269 EUR a year.
    vxr.find("label", "0.94 cfm", what="the summary's losses converted to cfm")
    vxr.find("label", "269 EUR", what="the summary's costs recomputed with the new price")


def fill_customer(vxr):
    for label, value in CUSTOMER.items():
        vxr.type_into(field(vxr, label), value)
    saves = vxr.find_all("push button", "Save")
    vxr.press(saves[1])
    vxr.answer("Save Customer Info", "Done !", "Ok")


def fill_company(vxr, logo):
    vxr.press_button("Service Company")
    vxr.find("label", "Company Info")
    vxr.check_named("service company page")
    for label, value in COMPANY.items():
        if label == "Contact Name":
            # Written through the accessible text interface, as voice input
            # and other assistive technology write; the save must take it.
            vxr.set_text(field(vxr, label), value)
        else:
            vxr.type_into(field(vxr, label), value)
    vxr.press_button("Save")
    vxr.answer("Save Service Company Info", "Done !", "Ok")
    vxr.press_button("Upload")
    vxr.choose_in_file_dialog(logo)
    preview = vxr.find("image", "Company logo")
    vxr.wait_for("the logo preview to show the picture",
                 lambda: preview.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[3] > 0)
    vxr.check_named("service company page with a logo")
    # Escape while a text field has the focus keeps the page (a typing user
    # would lose the input); Alt+Left goes back to the project's page, which
    # kept its state below.
    vxr.focus(field(vxr, "Contact Name"), "text field 'Contact Name'")
    vxr.key("Escape")
    time.sleep(0.5)
    expect(vxr.find_now("label", "Project Info") is None, "Escape in a text field left the service company page")
    vxr.key("alt+Left")
    vxr.find("label", "Project Info")


def print_box(vxr, tag):
    """The print check box of the leak editor whose tag is shown."""
    label = vxr.find("label", f"Tag: {tag}", what=f"the leak editor of {tag}")
    return vxr.find("check box", "Select to print", root=label.parent, what=f"the print check box of {tag}")


def checked(obj):
    return safe(lambda: obj.getState().contains(pyatspi.STATE_CHECKED), False)


def set_checked(vxr, box, value, what):
    """Ticks or unticks a check box with the space key once it has the focus.
    The accessible Toggle action is not used: Qt carries it out with toggle(),
    which the page's check boxes do not follow (they listen to clicks)."""
    if checked(box) != value:
        vxr.focus(box, what)
        vxr.key("space")
    vxr.wait_for(f"{what} to be {'ticked' if value else 'unticked'}", lambda: checked(box) == value, 10)


def scroll_to_end(vxr):
    """Moves the page's scroll bar to its end through its value, as a screen
    reader's scroll command does; the editors further down are made then."""
    bars = [b for b in vxr.find_all("scroll bar", root=vxr.frame)
            if safe(lambda: b.queryValue().maximumValue, 0) > 0]
    expect(bars, "no scroll bar that can move on the project's page")
    value = max(bars, key=lambda b: b.queryValue().maximumValue).queryValue()
    value.currentValue = value.maximumValue


def tick_two_leaks(vxr):
    """All leaks start ticked; unticking the all-box unticks them, and two of
    the three are ticked again."""
    all_box = vxr.find("check box", "Select to print(all leaks)")
    expect(checked(all_box), "a new project page starts with every leak ticked")
    set_checked(vxr, all_box, False, "the all-leaks box")
    set_checked(vxr, print_box(vxr, "JRN-AAX"), True, "the print box of JRN-AAX")
    scroll_to_end(vxr)
    set_checked(vxr, print_box(vxr, "JRN-CCX"), True, "the print box of JRN-CCX")
    expect(not checked(print_box(vxr, "JRN-BBX")), "JRN-BBX is ticked though only two leaks were")
    expect(not checked(all_box), "the all-leaks box is ticked after ticking single leaks")


def generate_report(vxr, documents):
    summary = vxr.find("check box", "Summary and repair priorities")
    expect(checked(summary), "the summary box beside 'Generate PDF' starts ticked")
    generate = vxr.find_all("push button", "Generate PDF")
    expect(generate, "no button 'Generate PDF'")
    vxr.scroll_to(generate[0])
    vxr.press(generate[0])
    vxr.answer(f"Generated PDF report for project: {PROJECT_NAME}",
               f"Output: {documents}\\{REPORT_NAME}", "Ok", timeout=120)
    vxr.gone("dialog", "Generate PDF report ...")



def editor_of(vxr, tag):
    """The leak editor whose tag is shown (the parent of its tag label)."""
    return vxr.find("label", f"Tag: {tag}", what=f"the leak editor of {tag}").parent


def summary_value(vxr, value, what):
    vxr.find("label", value, what=f"{what} to read {value!r}")


def track_repairs(vxr, documents, work, out_dir):
    """Marks a leak repaired in its editor, exports the work list, fills it in
    as a maintenance team does (another leak verified, a comment in Chinese)
    and imports it back; the counts follow on the page and in the table."""
    vxr.find("label", "Total Projects: 1")
    table_cell(vxr, "repaired 0 of 3")
    open_project(vxr)
    summary_value(vxr, "3 / 0 / 0", "the open / repaired / verified counts")
    # The last editor, brought into view by the page's scroll bar.
    scroll_to_end(vxr)
    editor = editor_of(vxr, "JRN-CCX")
    # A combo box is named by its current entry; the editor has one.
    state = vxr.find("combo box", "open", root=editor)
    # Qt's combo box offers no focus action over AT-SPI: it is clicked open and
    # the entry chosen with the keys, as a sighted keyboard user does.
    vxr.click(state)
    time.sleep(0.5)
    vxr.key("Down", "Return")
    vxr.find("combo box", "repaired", root=editor, what="the repair state to read 'repaired'")
    vxr.press(vxr.find("push button", "Save", root=editor))
    vxr.answer("Save Leak", "Done !", "Ok")
    summary_value(vxr, "2 / 1 / 0", "the counts after the save")

    vxr.press_button("Export work list")
    base = os.path.join(documents, f"worklist_{PROJECT_NAME}_{time.strftime('%Y-%m-%d', time.gmtime())}")
    vxr.answer(f"Work list for project: {PROJECT_NAME}", None, "Ok")
    for ext in (".xlsx", ".csv"):
        expect(os.path.exists(base + ext), f"no work list {base + ext}; documents: {os.listdir(documents)}")
    with open(base + ".csv", encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    expect(rows[0][:2] == ["Leak ID", "Tag"] and len(rows) == 4, f"work list rows: {rows}")
    by_tag = {row[1]: row for row in rows[1:]}
    expect(by_tag["JRN-CCX"][9] == "repaired", f"JRN-CCX in the work list: {by_tag['JRN-CCX']}")
    # A second crew's copy of the same export, still saying JRN-CCX is
    # repaired and JRN-BBX open, with only a comment of its own on JRN-AAX.
    stale_rows = [row[:] for row in rows]
    {row[1]: row for row in stale_rows[1:]}["JRN-AAX"][11] = "checked, no leak"
    by_tag["JRN-BBX"][9:12] = ["verified", "2026-06-01", "密封已更换"]
    filled = os.path.join(work, "filled_worklist.csv")
    with open(filled, "w", encoding="utf-8-sig", newline="") as f:
        csv.writer(f).writerows(rows)
    stale = os.path.join(work, "stale_worklist.csv")
    with open(stale, "w", encoding="utf-8-sig", newline="") as f:
        csv.writer(f).writerows(stale_rows)

    vxr.press_button("Import work list")
    vxr.choose_in_file_dialog(filled)
    vxr.answer("Import work list",
               "The work list changes 1 leak: 1 leak verified, 1 date, 1 comment. Apply the changes?", "Apply")
    vxr.answer("Import work list", "Done !", "Ok")
    summary_value(vxr, "1 / 1 / 1", "the counts after the import")

    # The older copy imported after the newer one changes only what its crew
    # changed: the repairs stay.
    vxr.press_button("Import work list")
    vxr.choose_in_file_dialog(stale)
    vxr.answer("Import work list", "The work list changes 1 leak: 1 comment. Apply the changes?", "Apply")
    vxr.answer("Import work list", "Done !", "Ok")
    summary_value(vxr, "1 / 1 / 1", "the counts after the stale copy")

    # Files a spreadsheet program may hand back wrong are refused whole: one
    # saved in a Windows code page, one with a column shifted in a row that
    # would also have changed a leak; a formula is only ever text.
    bad_rows = [row[:] for row in rows]
    bad_rows[1][9:12] = ["open", "", "=HYPERLINK(\"http://example.com\")"]
    bad_rows[2] = bad_rows[2] + ["stray cell"]
    shifted = os.path.join(work, "shifted_worklist.csv")
    with open(shifted, "w", encoding="utf-8", newline="") as f:
        csv.writer(f).writerows(bad_rows)
    ansi = os.path.join(work, "ansi_worklist.csv")
    with open(ansi, "w", encoding="cp1252", newline="") as f:
        csv.writer(f).writerows([row[:11] + ["Dichtung ersetzt, Prüfung folgt"] + row[12:] for row in rows])
    for path, reason in ((shifted, "Row 3 of the work list: it has 14 cells where the header has 13"),
                         (ansi, "The work list is not UTF-8 text")):
        vxr.press_button("Import work list")
        vxr.choose_in_file_dialog(path)
        said = vxr.answer("Import work list error", None, "Ok")
        expect(said.startswith(reason), f"the refusal of {os.path.basename(path)} says {said!r}")
    summary_value(vxr, "1 / 1 / 1", "the counts after the refused files")
    vxr.check_named("project page with repairs")
    vxr.screenshot(os.path.join(out_dir, "repairs.png"))
    vxr.key("alt+Left")
    vxr.find("label", "Total Projects: 1")
    vxr.wait_for("the table to show 'repaired 2 of 3'", lambda: table_cell(vxr, "repaired 2 of 3"))
    vxr.close()


LATER_ID = "1745000000"
LATER_NAME = "Journey Plant 2025"
# The later survey's report: create_at 1745000000 is 2025-04-18 18:13:20 in UTC.
LATER_REPORT = "report_Journey Plant 2025_2025-04-18 18_13_20.pdf"


def make_later_survey(folder):
    """The next survey of the same plant: JRN-AAX found again and larger,
    JRN-BBX and JRN-CCX gone, JRN-DDX new."""
    with open(FIXTURE) as f:
        survey = json.load(f)
    survey["project"].update(id=LATER_ID, create_at=LATER_ID, update_at=str(int(LATER_ID) + 3600), name=LATER_NAME)
    aax = dict(survey["leaks"][0], id="2001", project_id=LATER_ID, calculate_loss=25.0, calculate_costs=240.0,
               image1_url="", image2_url="", voice1_url="", voice2_url="")
    ddx = dict(aax, id="2002", tag="JRN-DDX", location="Paint shop", calculate_loss=3.0, calculate_costs=28.8,
               note="Hose clamp")
    survey["leaks"] = [aax, ddx]
    os.makedirs(folder)
    with open(os.path.join(folder, "project_leaks.json"), "w") as f:
        json.dump(survey, f, indent=2)


def compare_surveys(vxr, later, documents, out_dir):
    """Imports the later survey, compares it with the first one on its detail
    page and writes its report, which carries the comparison."""
    vxr.find("label", "Total Projects: 1")
    vxr.press_button("Import Project")
    vxr.dialog("Import project ...")
    vxr.choose_in_file_dialog(later)
    vxr.answer("import Project", "Done !", "Ok")
    vxr.find("label", "Total Projects: 2")
    name = table_cell(vxr, LATER_NAME)
    y = name.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[1]
    tables = vxr.find_all("table")
    opens = [c for c in vxr.find_all("table cell", "Open Project", root=tables[1])
             if c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[1] == y]
    expect(len(opens) == 1, f"no 'Open Project' in the row of {LATER_NAME}")
    vxr.click(opens[0], x_offset=20)
    vxr.find("label", "Leak Detail", what="the later survey's detail page")
    vxr.find("label", "No earlier survey chosen.")
    vxr.press_button("Compare with…")
    choice = vxr.dialog("Compare with…")
    items = [name_of(i) for i in vxr.find_all("list item", root=choice)]
    expect(len(items) == 1 and items[0].startswith(f"{PROJECT_NAME}  ·  2024-05-03"), f"the projects offered: {items}")
    vxr.press(vxr.find("push button", "Compare", root=choice))
    vxr.gone(role_of(choice), "Compare with…")
    for heading in ("Fixed (2)", "Still leaking (1)", "New (1)"):
        vxr.find("label", heading, what=f"the comparison's heading {heading!r}")
    vxr.find("label", f"Earlier survey: {PROJECT_NAME} of 2024-05-03, 3 leaks")
    vxr.check_named("detail page with a comparison")
    vxr.screenshot(os.path.join(out_dir, "comparison.png"))
    fill_customer(vxr)
    generate = vxr.find_all("push button", "Generate PDF")
    vxr.press(generate[0])
    vxr.answer(f"Generated PDF report for project: {LATER_NAME}", f"Output: {documents}\\{LATER_REPORT}", "Ok",
               timeout=120)
    vxr.close()


def row_names(vxr):
    """The project names of the table's rows, top to bottom."""
    tables = vxr.find_all("table")
    names = [c for c in vxr.find_all("table cell", root=tables[1]) if name_of(c) in (PROJECT_NAME, LATER_NAME)]
    names.sort(key=lambda c: c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[1])
    return [name_of(c) for c in names]


def search_and_sort(vxr, out_dir):
    """The search field narrows the table as the user types; a click on the
    "Project Name" header sorts by name, a second one reverses the order."""
    vxr.find("label", "Total Projects: 2")
    search = field(vxr, "Search projects")
    vxr.type_into(search, "2025")
    vxr.find("label", "Total Projects: 1 of 2")
    vxr.wait_for("only the later survey's row", lambda: row_names(vxr) == [LATER_NAME])
    vxr.check_named("project table while searching")
    vxr.screenshot(os.path.join(out_dir, "project_search.png"))
    vxr.type_into(search, "")
    vxr.find("label", "Total Projects: 2")
    vxr.wait_for("both rows again", lambda: len(row_names(vxr)) == 2)
    # The header cells are made anew when the rows move: found before each click.
    def name_header():
        return vxr.find("table column header", "Project Name", root=vxr.find_all("table")[1])
    vxr.click(name_header())
    vxr.wait_for("the rows by name", lambda: row_names(vxr) == [PROJECT_NAME, LATER_NAME])
    vxr.click(name_header())
    vxr.wait_for("the rows by name, reversed", lambda: row_names(vxr) == [LATER_NAME, PROJECT_NAME])
    vxr.close()


def sorted_as_left(vxr):
    """The next start shows the order the user left."""
    vxr.find("label", "Total Projects: 2")
    vxr.wait_for("the rows by name, reversed, after a restart", lambda: row_names(vxr) == [LATER_NAME, PROJECT_NAME])
    vxr.close()


def check_comparison_report(documents, out_dir):
    """The report of the later survey carries the comparison."""
    report = os.path.join(documents, LATER_REPORT)
    expect(os.path.exists(report), f"no report at {report}; documents folder: {os.listdir(documents)}")
    text = subprocess.run(["pdftotext", "-layout", report, "-"], capture_output=True, text=True, check=True).stdout
    with open(os.path.join(out_dir, "report_comparison.txt"), "w") as f:
        f.write(text)
    flat = " ".join(text.split())
    wanted = ["Since the last survey", f"compared with the survey \"{PROJECT_NAME}\" of 2024-05-03 (3 leaks)",
              "Fixed (2)", "Still leaking (1)", "New (1)", "JRN-DDX", "JRN-BBX"]
    missing = [t for t in wanted if t not in flat]
    expect(not missing, f"the later report lacks {missing} (text in {out_dir}/report_comparison.txt)")


def check_repairs(app_dir):
    rows = sql(os.path.join(app_dir, "vxr.db"), "SELECT r.*, l.tag FROM leak_repair r JOIN leak l ON l.id = r.leak_id "
                                                "ORDER BY l.tag")
    got = [(r["tag"], r["state"], r["comment"]) for r in rows]
    # JRN-AAX has the stale copy's comment, and the first crew's entries stand.
    expect(got == [("JRN-AAX", "open", "checked, no leak"), ("JRN-BBX", "verified", "密封已更换"),
                   ("JRN-CCX", "repaired", "")], f"repair rows: {rows}")
    expect(rows[1]["date"] == "2026-06-01", f"the imported date: {rows[1]}")
    exports = sql(os.path.join(app_dir, "vxr.db"), "SELECT DISTINCT export_id FROM work_list_export")
    expect(len(exports) == 1, f"work list exports: {exports}")


def file_alone(app_dir):
    """vxr.db copied without its write-ahead log, as a user copies or backs it
    up. The program closes its database before it ends, so the file alone
    holds every change of the run."""
    alone = os.path.join(os.path.dirname(os.path.dirname(app_dir)), "vxr-alone.db")
    shutil.copyfile(os.path.join(app_dir, "vxr.db"), alone)
    return alone


def check_database(app_dir, logo):
    db = file_alone(app_dir)
    project = sql(db, "SELECT * FROM project")
    expect(len(project) == 1, f"projects: {project}")
    project = project[0]
    want = {"flow_unit": "cfm", "pressure_unit": "psi", "volume_unit": "1000cf", "distance_unit": "cm",
            "currency_unit": "EUR", "create_at": PROJECT_ID, "name": PROJECT_NAME}
    wrong = {k: project[k] for k, v in want.items() if project[k] != v}
    expect(not wrong and close_to(project["cost_per_unit"], 0.6) and project["operating_hour_per_year"] == 8000,
           f"saved project differs from {want}, price 0.6, 8000 hours: {project}")

    with open(FIXTURE) as f:
        imported = {leak["id"] + "_" + PROJECT_ID: leak for leak in json.load(f)["leaks"]}
    leaks = sql(db, "SELECT * FROM leak ORDER BY id")
    expect(sorted(leak["id"] for leak in leaks) == sorted(imported), f"leaks: {[leak['id'] for leak in leaks]}")
    for leak in leaks:
        before = imported[leak["id"]]
        loss = before["calculate_loss"] * 0.0353
        wanted = {
            "pressure": before["pressure"] * 14.503,
            "calculate_loss": loss,
            "calculate_costs": ((loss * 60) * 8000) * 0.6 / 1000,
            "distance": before["distance"],
            "cost_per_unit": 0.6,
        }
        wrong = {k: (leak[k], v) for k, v in wanted.items() if not close_to(leak[k], v)}
        units = (leak["flow_unit"], leak["pressure_unit"], leak["volume_unit"], leak["distance_unit"])
        expect(not wrong and units == ("cfm", "psi", "1000cf", "cm") and leak["operating_hour_per_year"] == 8000,
               f"leak {leak['id']} after the switch to imperial units: (stored, expected) {wrong}, units {units}")
        expect(leak["update_at"] != before["update_at"], f"leak {leak['id']} kept its update_at")

    customer = sql(db, "SELECT * FROM customer")
    expect(len(customer) == 1 and customer[0]["id"] == PROJECT_ID, f"customers: {customer}")
    fields = {"name": "Customer name *", "address1": "Address1 *", "zip": "Zip", "city": "City",
              "country": "Country", "note": "Note/Additional customer info"}
    wrong = {k: customer[0][k] for k, label in fields.items() if customer[0][k] != CUSTOMER[label]}
    expect(not wrong and customer[0]["address2"] == "", f"customer row differs in {wrong}: {customer[0]}")

    company = sql(db, "SELECT * FROM service_company")
    expect(len(company) == 1 and company[0]["id"] == "0", f"service companies: {company}")
    fields = {"name": "Company name *", "address1": "Address1 *", "zip": "Zip", "city": "City",
              "country": "Country", "contact_email": "Contact Email", "contact_phone": "Contact Phone",
              "contact_name": "Contact Name"}
    wrong = {k: company[0][k] for k, label in fields.items() if company[0][k] != COMPANY[label]}
    expect(not wrong and company[0]["logo_url"] == "logo.img" and company[0]["update_at"] == "11111111111",
           f"service company row differs in {wrong}: {company[0]}")

    energy = sql(db, "SELECT * FROM project_energy")
    expect(len(energy) == 1 and energy[0]["project_id"] == PROJECT_ID
           and close_to(energy[0]["specific_power"], float(NEW_POWER) * CFM_PER_M3_PER_MIN / 100)
           and close_to(energy[0]["co2_factor"], float(NEW_CO2)),
           f"energy row: {energy}, expected {NEW_POWER} kW per 100 cfm stored per m³/min and {NEW_CO2} kg/kWh")

    with open(logo, "rb") as a, open(os.path.join(app_dir, "logo"), "rb") as b:
        expect(a.read() == b.read(), "the logo file differs from the uploaded picture")
    integrity = sql(db, "PRAGMA integrity_check")
    expect(integrity == [{"integrity_check": "ok"}], f"integrity check: {integrity}")


def check_report(documents, out_dir):
    report = os.path.join(documents, REPORT_NAME)
    expect(os.path.exists(report), f"no report at {report}; documents folder: {os.listdir(documents)}")
    shutil.copy(report, os.path.join(out_dir, "report.pdf"))
    text = subprocess.run(["pdftotext", "-layout", report, "-"], capture_output=True, text=True, check=True).stdout
    with open(os.path.join(out_dir, "report.txt"), "w") as f:
        f.write(text)
    # The leak blocks show the last three characters of a tag.
    present = [CUSTOMER["Customer name *"], COMPANY["Company name *"], PROJECT_NAME, "AAX", "CCX",
               "Leaking quick coupling", "Drain valve hisses", "cfm", "psi"]
    missing = [t for t in present if t not in text]
    expect(not missing, f"the report lacks {missing} (text in {out_dir}/report.txt)")
    unticked = [t for t in ("BBX", "Worn hose at the press") if t in text]
    expect(not unticked, f"the report shows the unticked leak: {unticked}")
    # The summary's figures of the two ticked leaks, as the auditor recomputes them.
    with open(FIXTURE) as f:
        flows = {leak["tag"]: leak["calculate_loss"] * 0.0353 for leak in json.load(f)["leaks"]}
    cfm = sum(v for tag, v in flows.items() if tag.endswith(("AAX", "CCX")))
    kwh = cfm / 100 * float(NEW_POWER) * 8000
    flat = " ".join(text.split())
    figures = ["Summary and repair priorities", f"Total flow {cfm:.2f} cfm",
               f"Air lost per year {cfm * 60 * 8000:.0f} ft³/year", f"Electrical energy per year {kwh:.0f} kWh/year",
               f"CO2 per year {kwh * float(NEW_CO2):.0f} kg/year", f"× {float(NEW_POWER):.2f} kW per 100 cfm × 8000 h"]
    wrong = [t for t in figures if t not in flat]
    expect(not wrong, f"the report's summary lacks {wrong} (text in {out_dir}/report.txt)")
    pages = subprocess.run(["pdfinfo", report], capture_output=True, text=True, check=True).stdout
    expect("Pages:" in pages, f"pdfinfo: {pages}")
    subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", "2", "-l", "2", "-singlefile", report,
                    os.path.join(out_dir, "report_page")], check=True)


def main(argv):
    build_dir, work = (os.path.abspath(a) for a in argv[:2])
    out_dir = os.path.join(build_dir, "journey")
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    survey = os.path.join(work, "survey")
    make_survey(survey)
    logo = os.path.join(work, "northwind_logo.png")
    make_logo(logo)
    documents = os.path.join(os.environ["HOME"], "Documents")
    app_dir = os.path.join(documents, "vxr")

    started = time.monotonic()
    run_program(build_dir, work, out_dir, "run1", lambda v: import_survey(v, out_dir, survey))
    check_import(app_dir, survey)
    print("run 1: survey imported through the folder chooser, project table shown, exit code 0")

    # Nothing in the program writes the unit-system record: an installation for
    # imperial units carries it in its database.
    sql(os.path.join(app_dir, "vxr.db"),
        "INSERT INTO unit_system(id, create_at, update_at, unit_system) VALUES ('0', '1', '1', 'Imperial')")

    def second(v):
        open_project(v)
        v.check_named("project page")
        settings_to_imperial(v)
        v.screenshot(os.path.join(out_dir, "detail_page.png"))
        print("run 2: project switched to cfm and psi at 0.6 per 1000cf and saved")
        fill_customer(v)
        print("run 2: customer saved")
        fill_company(v, logo)
        print("run 2: service company saved, logo uploaded")
        tick_two_leaks(v)
        generate_report(v, documents)
        print("run 2: report generated for two ticked leaks")
        v.close()

    run_program(build_dir, work, out_dir, "run2", second)
    print("run 2: window closed, exit code 0")
    check_database(app_dir, logo)
    print("database: units converted, costs recomputed, customer and company rows, logo file")
    check_report(documents, out_dir)
    print(f"report: customer, company and the two ticked leaks; pictures in {out_dir}")

    run_program(build_dir, work, out_dir, "run3", lambda v: track_repairs(v, documents, work, out_dir))
    check_repairs(app_dir)
    print("run 3: a leak marked repaired in its editor, work list exported, filled in and imported back; "
          "a shifted and a code-page file refused with nothing changed")

    later = os.path.join(work, "later_survey")
    make_later_survey(later)
    run_program(build_dir, work, out_dir, "run4", lambda v: compare_surveys(v, later, documents, out_dir))
    check_comparison_report(documents, out_dir)
    print("run 4: a later survey imported, compared with the first (2 fixed, 1 still leaking, 1 new), "
          "its report carries the comparison")

    run_program(build_dir, work, out_dir, "run5", lambda v: search_and_sort(v, out_dir))
    with open(os.path.join(app_dir, "vxr.ini")) as f:
        ini = f.read()
    expect("sortColumn=name" in ini and "sortDescending=true" in ini, f"vxr.ini after sorting: {ini}")
    run_program(build_dir, work, out_dir, "run6", sorted_as_left)
    print("run 5 and 6: the search narrowed the table to one of two projects; a header click sorted by name, "
          "a second reversed it, and the next start kept that order")
    print(f"journey passed in {time.monotonic() - started:.0f} s")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except JourneyError as e:
        print(f"FAIL: {e}")
        sys.exit(1)
