#!/usr/bin/env bash
# Cross-compiles the Windows host with mingw-w64 and checks what Windows will
# rely on: the two plug-in DLLs in the import table, the manifest and the
# version resource. Usage: windows_host.test.sh <build dir>
set -euo pipefail

BUILD_DIR="$1"
SOURCE_DIR="$(cd "$(dirname "$0")/.." && pwd)"
OUT="$BUILD_DIR/windows-host"
mkdir -p "$OUT"

cmake -S "$SOURCE_DIR/host/win32" -B "$OUT" \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/host/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >"$OUT.configure.log" 2>&1 || { cat "$OUT.configure.log"; exit 1; }
cmake --build "$OUT" -j2

EXE="$OUT/VXR.exe"
[ -f "$EXE" ] || { echo "FAIL: $EXE was not built"; exit 1; }

fail=0
headers="$(x86_64-w64-mingw32-objdump -p "$EXE")"
imports="$(sed -n 's/.*DLL Name: //p' <<<"$headers")"
for dll in vxr_audio_plugin.dll vxr_url_launcher_plugin.dll ole32.dll; do
  grep -qix "$dll" <<<"$imports" || { echo "FAIL: VXR.exe does not import $dll"; fail=1; }
done
# The application library is loaded at run time, never bound at start.
if grep -qi "app" <<<"$(grep -vi plugin <<<"$imports")"; then
  echo "FAIL: VXR.exe imports the application library"; fail=1
fi

# Subsystem: a GUI program, not a console one.
grep -q "^Subsystem.*00000002" <<<"$headers" \
  || { echo "FAIL: VXR.exe is not a Windows GUI program"; fail=1; }

# The manifest is stored as its text; the version strings as UTF-16.
for text in 'level="asInvoker"' '>PerMonitorV2<' \
            '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' '1f676c76-80e1-4239-95bb-83d0f6d0da78' \
            '4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38' '35138b9a-5d96-4fbd-8e2d-a2440225f93a'; do
  grep -qF "$text" "$EXE" || { echo "FAIL: manifest lacks $text"; fail=1; }
done
# The version is the one of project(VXR VERSION ...) in the top CMakeLists.txt,
# as text and in the fixed part that Windows shows as the file version.
VERSION="$(sed -n 's/^project(VXR VERSION \([0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")"
python3 - "$EXE" "$VERSION" <<'PY' || fail=1
import re, struct, sys
data = open(sys.argv[1], "rb").read()
version = sys.argv[2]
missing = [t for t in ("OriginalFilename", "VXR.exe", "ProductName", "InternalName", "CompanyName", "Tavelmor")
           if t.encode("utf-16-le") not in data]
# A string's key, its terminator and padding, its value.
missing += [f"{key} {version}" for key in ("FileVersion", "ProductVersion")
            if not re.search(re.escape(key.encode("utf-16-le")) + b"(\0\0)+" + re.escape(version.encode("utf-16-le"))
                             + b"\0\0", data)]
for t in missing:
    print("FAIL: version resource lacks " + t)
# VS_FIXEDFILEINFO: its signature, then the structure version and the file and
# product versions as two DWORDs each (major.minor, patch.build).
at = data.find(struct.pack("<I", 0xFEEF04BD))
numbers = [int(n) for n in version.split(".")] + [0]
expected = struct.pack("<IIII", numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3],
                       numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
if at < 0 or data[at + 8:at + 24] != expected:
    print(f"FAIL: the fixed file version of VXR.exe is not {version}.0")
    missing.append("fixed")
sys.exit(1 if missing else 0)
PY

[ "$fail" -eq 0 ] && echo "Windows host built: $EXE"
exit "$fail"
