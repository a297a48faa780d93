#!/usr/bin/env bash
# Makes the two report fonts fonts/NotoSansSC-Regular.ttf and fonts/NotoSansSC-Bold.ttf.
#
# The generated files are committed, so a build needs neither network nor fontTools;
# run this script only to remake them. Source: the static TrueType faces 400 and 700 of
# the npm package @expo-google-fonts/noto-sans-sc (SIL Open Font License 1.1), fetched
# with `npm pack`. Each face is patched once by scripts/patch_font.py (python3-fonttools):
# the cmap entries U+2E80..U+2FDF are dropped and the `locl` feature is emptied, so that
# Chinese text and the digits 0 and 1 copied out of a report are exact.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGE="@expo-google-fonts/noto-sans-sc@${NOTO_SANS_SC_VERSION:-0.4.3}"
PYTHON="${PYTHON:-/usr/bin/python3}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "$PACKAGE" >/dev/null)
tar -xzf "$work"/*.tgz -C "$work" \
  package/400Regular/NotoSansSC_400Regular.ttf \
  package/700Bold/NotoSansSC_700Bold.ttf

mkdir -p fonts
"$PYTHON" scripts/patch_font.py "$work/package/400Regular/NotoSansSC_400Regular.ttf" fonts/NotoSansSC-Regular.ttf
"$PYTHON" scripts/patch_font.py "$work/package/700Bold/NotoSansSC_700Bold.ttf" fonts/NotoSansSC-Bold.ttf
echo "Wrote fonts/NotoSansSC-Regular.ttf and fonts/NotoSansSC-Bold.ttf from $PACKAGE"
