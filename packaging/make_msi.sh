#!/usr/bin/env bash
# Packs the laid-out Windows program folder as a Windows Installer package with
# wixl (msitools): packaging/vxr.wxs and a fragment listing every file of the
# folder but VXR.exe, made by wixl-heat.
# Usage: packaging/make_msi.sh <program folder> <version x.y.z> <output .msi>
set -euo pipefail
SOURCE_DIR="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -eq 3 ] || { echo "Usage: $0 <program folder> <version> <output .msi>" >&2; exit 2; }
FOLDER="$(cd "$1" && pwd)"
VERSION="$2"
OUTPUT="$3"
[[ "$VERSION" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "Not a version x.y.z: $VERSION" >&2; exit 2; }
[ -f "$FOLDER/VXR.exe" ] || { echo "No VXR.exe in $FOLDER" >&2; exit 1; }
for tool in wixl wixl-heat; do
  command -v "$tool" >/dev/null || { echo "No $tool: install wixl and wixl-data (scripts/deps.sh)" >&2; exit 1; }
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
(cd "$FOLDER" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) \
  | wixl-heat -p "" --directory-ref INSTALLDIR --component-group ProgramFiles --var var.SourceDir --win64 -x VXR.exe \
  >"$WORK/files.wxs"
# wixl finds sources by paths relative to where it runs only.
ln -s "$FOLDER" "$WORK/program"
cp "$SOURCE_DIR/host/win32/resources/app_icon.ico" "$WORK/vxr.ico"
OUTPUT="$(cd "$(dirname "$OUTPUT")" && pwd)/$(basename "$OUTPUT")"
(cd "$WORK" && wixl --arch x64 -D Version="$VERSION" -D SourceDir=program -D Win64=yes -D IconFile=vxr.ico \
  -o "$OUTPUT" "$SOURCE_DIR/packaging/vxr.wxs" files.wxs)
