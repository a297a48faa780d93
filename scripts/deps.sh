#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need
# ("deps.sh program": only those of the build and the program).
# Safe to run again: apt only installs what is missing.
set -euo pipefail

# What building and running the program needs.
PROGRAM_PACKAGES=(
  cmake g++ make pkg-config git ccache ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins libgl-dev
  qcoro-qt6-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libxlsxwriter-dev libpq-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  xdg-utils fonts-dejavu-core
)
# What the tests, the Windows build and its installer add.
TEST_PACKAGES=(
  xvfb xauth x11-utils python3-xlib imagemagick poppler-utils
  dbus-daemon at-spi2-core python3-pyatspi xdotool
  python3 python3-fonttools
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev
  wine wine64 zip wixl wixl-data msitools
  libreoffice-calc-nogui
  postgresql-15 postgresql-client-15
  clang-14 libclang-rt-14-dev llvm-14
)

# "deps.sh program" installs only what the program needs (scripts/run.sh).
PACKAGES=("${PROGRAM_PACKAGES[@]}")
[ "${1:-all}" = program ] || PACKAGES+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
update=$([ ${#missing[@]} -gt 0 ] && echo 1 || echo 0)

# scripts/build_windows.sh takes libxlsxwriter's source from Debian (apt-get
# source), which needs deb-src entries: the binary ones, repeated for sources.
if [ "${1:-all}" != program ] && ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding deb-src entries for apt-get source"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/debian-src.list >/dev/null
  fi
  update=1
fi

if [ "$update" -eq 1 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
