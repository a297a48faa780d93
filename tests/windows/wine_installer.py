#!/usr/bin/python3
"""The Windows installer, run with wine's msiexec on Xvfb.

Usage: wine_installer.py MSI PROBE_EXE WORK_DIR SOURCE_DIR

MSI is the package scripts/build_windows.sh makes; the same files are packed as
the next patch version (NEXT_MSI, by packaging/make_msi.sh, while the prefix is
made). In a fresh prefix (tests/windows/wine_session.py), silently,
as an administrator deploys it:
  1. MSI installs for the current user into %LOCALAPPDATA%\\Programs\\VXR, with
     the Start menu shortcut "VXR" to the installed VXR.exe and one entry "VXR"
     in the installed programs (version, publisher, icon); VXR.exe started from
     there opens its painted window and makes Documents\\vxr\\vxr.db;
  2. NEXT_MSI installed over it replaces it: one entry, of the next version,
     and the program's files are the package's again (one spoiled before);
  3. uninstalling removes the program's files, the shortcut and the entry, and
     leaves Documents\\vxr\\vxr.db as it was;
  4. with ALLUSERS=1 MSI installs for every user into Program Files\\VXR, and
     msiexec /x with ALLUSERS=1 removes that installation. (Without it, wine's
     msiexec removes a per-machine installation's entry but not its files: it
     uninstalls in the user's context, where the files would lie elsewhere.)
"""
import filecmp
import os
import re
import subprocess
import sys

from wine_session import WINDOWS_USER, Program, Session, wait_for

MSI, PROBE, WORK, SOURCE = sys.argv[1:5]
VERSION = re.search(r"vxr-([0-9]+\.[0-9]+)\.([0-9]+)-windows-x64\.msi$", MSI)
NEXT_VERSION = f"{VERSION.group(1)}.{int(VERSION.group(2)) + 1}"
VERSION = VERSION.group(0)[len("vxr-"):-len("-windows-x64.msi")]
NEXT_MSI = os.path.join(WORK, f"vxr-{NEXT_VERSION}-windows-x64.msi")
LAID_OUT = MSI[:-len(".msi")]  # the folder the package was made from
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"

session = Session(WORK, PROBE)
fail = session.fail
DRIVE_C = os.path.join(session.prefix, "drive_c")
PROFILE = os.path.join(DRIVE_C, "users", WINDOWS_USER)
PER_USER_DIR = os.path.join(PROFILE, "AppData", "Local", "Programs", "VXR")
PER_MACHINE_DIR = os.path.join(DRIVE_C, "Program Files", "VXR")
SHORTCUT = os.path.join(PROFILE, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "VXR.lnk")
DATABASE = os.path.join(session.app_dir, "vxr.db")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def msiexec(label, *args):
    """msiexec without any window, its log in <label>.log; its exit code must be 0."""
    log = os.path.join(WORK, label + ".log")
    result = session.wine("msiexec", *args, "/qn", "/l*v", windows_path(log), check=False, timeout=180)
    if result.returncode != 0:
        fail(f"{label}: msiexec {' '.join(args)} ended with {result.returncode} (see {log})")
    return result.returncode == 0


def installed_entries():
    """The installed programs' entries named VXR: {key: {value: data}}, as
    "Installed apps" lists them (wine keeps every product's entry in HKLM)."""
    out = session.wine("reg", "query", UNINSTALL, "/s", check=False).stdout
    entries, key = {}, None
    for line in out.splitlines():
        if line.startswith("HKEY_"):
            key = line.rsplit("\\", 1)[1]
            entries[key] = {}
        elif key and line.startswith("    "):
            parts = line.strip().split(None, 2)
            entries[key][parts[0]] = parts[2] if len(parts) == 3 else ""
    return {k: v for k, v in entries.items() if v.get("DisplayName") == "VXR"}


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, names in os.walk(folder) for f in names)


def check_installed(folder, version, label):
    """One entry VXR of the version, and the package's files in the folder."""
    entries = installed_entries()
    if len(entries) != 1:
        fail(f"{label}: {len(entries)} installed programs named VXR, expected one: {entries}")
        return None
    code, entry = next(iter(entries.items()))
    expected = {"DisplayVersion": version, "Publisher": "Tavelmor"}
    if any(entry.get(k) != v for k, v in expected.items()):
        fail(f"{label}: the entry VXR holds {entry}, expected {expected}")
    if files_below(folder) != files_below(LAID_OUT):
        fail(f"{label}: {folder} holds {files_below(folder)[:20]}, expected the files of {LAID_OUT}")
    else:
        print(f"{label}: one entry VXR {version} by {entry['Publisher']}, "
              f"{len(files_below(folder))} files in {os.path.relpath(folder, DRIVE_C)}", flush=True)
    return code


def check_product_icon(code):
    """The entry's icon (ARPPRODUCTICON): the program's icon, kept by the installer."""
    icon = os.path.join(PROFILE, "AppData", "Roaming", "Microsoft", "Installer", code, "vxr.ico")
    expected = os.path.join(SOURCE, "host", "win32", "resources", "app_icon.ico")
    if not os.path.exists(icon) or not filecmp.cmp(icon, expected, shallow=False):
        fail(f"the installed program's icon {icon} is not {expected}")


def check_shortcut():
    if not os.path.exists(SHORTCUT):
        fail(f"no Start menu shortcut {SHORTCUT}")
        return
    target = session.probe("shortcut", windows_path(SHORTCUT)).stdout.strip()
    expected = f"C:\\users\\{WINDOWS_USER}\\AppData\\Local\\Programs\\VXR\\VXR.exe"
    if target.lower() != expected.lower():
        fail(f"the Start menu shortcut VXR starts {target!r}, expected {expected!r}")
    else:
        print(f"Start menu shortcut VXR -> {target}", flush=True)


with open(os.path.join(WORK, "make_msi.log"), "w") as log:
    making = subprocess.Popen([os.path.join(SOURCE, "packaging", "make_msi.sh"), LAID_OUT, NEXT_VERSION, NEXT_MSI],
                              stdout=log, stderr=subprocess.STDOUT)
session.start()
try:
    # 1. Per user, as a double click on the package installs it.
    if msiexec("install", "/i", windows_path(MSI)):
        code = check_installed(PER_USER_DIR, VERSION, "installed")
        if os.path.exists(PER_MACHINE_DIR):
            fail(f"a per-user installation wrote to {PER_MACHINE_DIR}")
        if code:
            check_product_icon(code)
        check_shortcut()
        program = Program(session, "installed", PER_USER_DIR)
        session.check_window((10, 10, 1280, 720), 1.0, "installed")
        wait_for("vxr.db", lambda: os.path.exists(DATABASE), 30)
        program.close()
    with open(DATABASE, "rb") as f:
        data = f.read()

    # 2. The next version over it; a spoiled file comes back as the package has it.
    if making.wait() != 0:
        raise RuntimeError(f"packaging/make_msi.sh could not make {NEXT_MSI} (see make_msi.log)")
    spoiled = os.path.join(PER_USER_DIR, "data", "app.so")
    with open(spoiled, "wb") as f:
        f.write(b"spoiled")
    if msiexec("upgrade", "/i", windows_path(NEXT_MSI)):
        next_code = check_installed(PER_USER_DIR, NEXT_VERSION, "upgraded")
        if next_code == code:
            fail(f"the upgrade kept the product code {code}")
        if not filecmp.cmp(spoiled, os.path.join(LAID_OUT, "data", "app.so"), shallow=False):
            fail("the upgrade did not replace the installed files")

    # 3. Uninstall: the program goes, the user's data stays.
    if msiexec("uninstall", "/x", windows_path(NEXT_MSI)):
        left = [p for p in (PER_USER_DIR, SHORTCUT) if os.path.exists(p) and (os.path.isfile(p) or files_below(p))]
        if left or installed_entries():
            fail(f"after uninstalling: {left} left, entries {installed_entries()}")
        with open(DATABASE, "rb") as f:
            if f.read() != data:
                fail(f"uninstalling changed {DATABASE}")
        if not left and os.path.exists(DATABASE):
            print("uninstalled: no program files, shortcut or entry; Documents\\vxr\\vxr.db kept", flush=True)

    # 4. For every user, as IT deploys it, and removed the same way.
    if msiexec("per-machine", "/i", windows_path(MSI), "ALLUSERS=1"):
        if not os.path.exists(os.path.join(PER_MACHINE_DIR, "VXR.exe")) or os.path.exists(PER_USER_DIR):
            fail(f"ALLUSERS=1 did not install into {PER_MACHINE_DIR} alone")
        else:
            check_installed(PER_MACHINE_DIR, VERSION, "ALLUSERS=1")
    if msiexec("per-machine-uninstall", "/x", windows_path(MSI), "ALLUSERS=1"):
        if files_below(PER_MACHINE_DIR) or installed_entries():
            fail(f"msiexec /x left {files_below(PER_MACHINE_DIR)[:5]} in {PER_MACHINE_DIR}, entries {installed_entries()}")
        else:
            print("ALLUSERS=1 installation uninstalled", flush=True)
except Exception as error:  # a step that timed out or a file that is missing
    fail(f"{type(error).__name__}: {error}")
    session.screenshot("failure")
finally:
    making.wait()
    subprocess.run(["wineserver", "-k"], env=session.env(), check=False)

sys.exit(1 if session.failures else 0)
