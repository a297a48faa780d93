#!/usr/bin/env bash
# The Linux packages: cpack makes the .tar.gz (and the .deb where dpkg-deb is
# present) from the build tree; both hold the program with its plug-ins and
# data folder together, the bin/vxr link, the desktop entry and the icon.
# Usage: package.test.sh <build dir>
set -uo pipefail

BUILD_DIR="$(cd "$1" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Paths every package holds, below its install prefix.
EXPECTED=(
  lib/vxr/VXR
  lib/vxr/libvxr_audio_plugin.so
  lib/vxr/libvxr_url_launcher_plugin.so
  lib/vxr/data/app.so
  lib/vxr/data/assets/images/defaultPic.png
  bin/vxr
  share/applications/vxr.desktop
  share/icons/hicolor/256x256/apps/vxr.png
)
# Report fonts, whatever their file names.
FONTS_PATTERN='lib/vxr/data/assets/fonts/[^/]+\.ttf$'
# Nothing of the tests or the build tree.
UNWANTED_PATTERN='(test_|host_testing|refusing_app|entry_point_double|CMakeFiles|\.a$)'

# Checks a listing (one path a line, prefix already removed) against the layout.
check_listing() {
  local kind=$1 listing=$2
  for path in "${EXPECTED[@]}"; do
    grep -qx "$path" "$listing" || fail "$kind lacks $path"
  done
  grep -Eq "$FONTS_PATTERN" "$listing" || fail "$kind lacks the report fonts"
  if grep -Eq "$UNWANTED_PATTERN" "$listing"; then
    fail "$kind holds files of the tests or the build: $(grep -E "$UNWANTED_PATTERN" "$listing" | head -3 | tr '\n' ' ')"
  fi
}

# --- .tar.gz ------------------------------------------------------------------
if ! cpack -G TGZ --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/tgz" >"$WORK/tgz.log" 2>&1; then
  cat "$WORK/tgz.log"
  fail "cpack -G TGZ failed"
else
  archive="$(ls "$WORK"/tgz/*.tar.gz)"
  top="$(basename "$archive" .tar.gz)"
  tar -tzf "$archive" | sed -n "s|^$top/||p" | grep -v '/$' >"$WORK/tgz.list"
  check_listing ".tar.gz" "$WORK/tgz.list"

  # Unpacked, the link leads to the program and the program finds its data folder.
  mkdir "$WORK/unpacked"
  tar -xzf "$archive" -C "$WORK/unpacked"
  root="$WORK/unpacked/$top"
  [ "$(readlink -f "$root/bin/vxr")" = "$(readlink -f "$root/lib/vxr/VXR")" ] || fail "bin/vxr does not lead to lib/vxr/VXR"
  [ -x "$root/lib/vxr/VXR" ] || fail "lib/vxr/VXR is not executable"
  grep -qx "Exec=vxr" "$root/share/applications/vxr.desktop" || fail "the desktop entry does not start vxr"
  grep -qx "Icon=vxr" "$root/share/applications/vxr.desktop" || fail "the desktop entry does not name the icon"
  python3 - "$root/share/icons/hicolor/256x256/apps/vxr.png" <<'PY' || fail "the icon is no 256 x 256 PNG"
import struct, sys
head = open(sys.argv[1], "rb").read(24)
sys.exit(0 if head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (256, 256) else 1)
PY
  # Stripped: no debug sections in what is shipped.
  if readelf -S "$root/lib/vxr/data/app.so" | grep -q '\.debug_info'; then
    fail "data/app.so still carries debug information"
  fi
  echo ".tar.gz: $(wc -l <"$WORK/tgz.list") files in $(basename "$archive")"
fi

# --- .deb ---------------------------------------------------------------------
if command -v dpkg-deb >/dev/null; then
  if ! cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/deb" >"$WORK/deb.log" 2>&1; then
    cat "$WORK/deb.log"
    fail "cpack -G DEB failed"
  else
    deb="$(ls "$WORK"/deb/*.deb)"
    dpkg-deb -c "$deb" | awk '{print $6}' | sed -n 's|^\./usr/||p' | grep -v '/$' >"$WORK/deb.list"
    check_listing ".deb" "$WORK/deb.list"
    [ "$(dpkg-deb -f "$deb" Package)" = "vxr" ] || fail ".deb package name is not vxr"
    [ "$(dpkg-deb -f "$deb" Version)" = "1.0.0" ] || fail ".deb version is not 1.0.0"
    depends="$(dpkg-deb -f "$deb" Depends)"
    for lib in libqt6widgets6 libqt6multimedia6 libsqlite3-0 qt6-qpa-plugins; do
      grep -q "$lib" <<<"$depends" || fail ".deb does not depend on $lib (Depends: $depends)"
    done
    echo ".deb: $(wc -l <"$WORK/deb.list") files in $(basename "$deb"); Depends: $depends"
  fi
else
  echo "dpkg-deb missing: .deb not checked"
fi

[ "$failures" -eq 0 ] && echo "package: all checks passed"
exit $((failures > 0))
