#!/usr/bin/env bash
# Cross-builds the whole Windows program with the mingw-w64 kit (Qt, QCoro,
# SQLite built for Windows) and lays it out as the user unzips it:
#
#   vxr-<version>-windows-x64/
#     VXR.exe  vxr_audio_plugin.dll  vxr_url_launcher_plugin.dll
#     Qt6*.dll  libsqlite3-0.dll  libstdc++-6.dll  libgcc_s_seh-1.dll  libwinpthread-1.dll
#     libpq.dll  libssl-3-x64.dll  libcrypto-3-x64.dll
#     platforms\qwindows.dll  imageformats\  styles\  multimedia\windowsmediaplugin.dll
#     data\app.so  data\assets\{images,fonts}\
#
# and packs it as vxr-<version>-windows-x64.zip beside the folder, and as the
# Windows Installer package vxr-<version>-windows-x64.msi (packaging/make_msi.sh).
# The version is the configured build's: project(VXR VERSION ...) in CMakeLists.txt.
#
# Usage: scripts/build_windows.sh [output dir]        (default: build-windows)
# The kit comes from ../shared/windows-kit/vxr-windows-kit.tar.xz, or from
# VXR_WINDOWS_KIT_ARCHIVE; it is unpacked into the output folder once.
# libxlsxwriter is built once from Debian's source into <output dir>/xlsxwriter,
# OpenSSL and libpq likewise into <output dir>/openssl and <output dir>/libpq.
# Prints the path of the installer, then the path of the zip as the last line.
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DIR="$PWD"
OUT="$(mkdir -p "${1:-build-windows}" && cd "${1:-build-windows}" && pwd)"
KIT_ARCHIVE="${VXR_WINDOWS_KIT_ARCHIVE:-$SOURCE_DIR/../shared/windows-kit/vxr-windows-kit.tar.xz}"
KIT="$OUT/vxr-windows-kit"
MINGW=x86_64-w64-mingw32

[ -f "$KIT_ARCHIVE" ] || { echo "No Windows kit at $KIT_ARCHIVE (set VXR_WINDOWS_KIT_ARCHIVE)" >&2; exit 1; }

# --- the kit -------------------------------------------------------------------
if [ ! -f "$OUT/kit.stamp" ] || [ "$KIT_ARCHIVE" -nt "$OUT/kit.stamp" ]; then
  rm -rf "$KIT"
  tar -xf "$KIT_ARCHIVE" -C "$OUT"
  touch "$OUT/kit.stamp"
fi

# Paths below the checkout are hashed relative to it, so another clone reuses
# the cache; the precompiled headers are cacheable only with the sloppiness.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$SOURCE_DIR}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)

# --- libxlsxwriter ---------------------------------------------------------------
# From Debian 12's source package (apt-get source: scripts/deps.sh adds the
# deb-src entries and dpkg-dev), built once into $OUT/xlsxwriter as a static
# library with the minizip and MD5 code it carries. Its zlib is mingw's static
# libz.a (libz-mingw-w64-dev), which cmake/xlsxwriter.cmake links to the program,
# so no DLL is added. The stamp holds the recipe; a changed recipe builds again.
XLSX="$OUT/xlsxwriter"
XLSX_VERSION=1.1.4
XLSX_RECIPE="libxlsxwriter $XLSX_VERSION static Release, bundled minizip and md5, zlib libz.a"
if [ "$(cat "$OUT/xlsxwriter.stamp" 2>/dev/null)" != "$XLSX_RECIPE" ]; then
  WORK="$OUT/xlsxwriter-work"
  rm -rf "$XLSX" "$OUT/xlsxwriter.stamp" "$WORK"
  mkdir -p "$WORK"
  LOG="$OUT/xlsxwriter.log"
  ( cd "$WORK" && apt-get source libxlsxwriter ) >"$LOG" 2>&1 \
    || { cat "$LOG"; echo "apt-get source libxlsxwriter failed (deb-src entries: scripts/deps.sh)" >&2; exit 1; }
  XLSX_SRC="$WORK/libxlsxwriter-$XLSX_VERSION"
  [ -f "$XLSX_SRC/CMakeLists.txt" ] \
    || { ls "$WORK" >&2; echo "Debian's libxlsxwriter is not $XLSX_VERSION" >&2; exit 1; }
  { cmake -S "$XLSX_SRC" -B "$WORK/build" -G Ninja "${LAUNCHER[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$KIT/mingw-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$XLSX" -DBUILD_SHARED_LIBS=OFF \
      -DZLIB_INCLUDE_DIR="/usr/$MINGW/include" -DZLIB_LIBRARY="/usr/$MINGW/lib/libz.a" \
    && cmake --build "$WORK/build" -j2 && cmake --install "$WORK/build"; } >>"$LOG" 2>&1 \
    || { cat "$LOG"; exit 1; }
  [ -f "$XLSX/lib/libxlsxwriter.a" ] || { cat "$LOG"; echo "no $XLSX/lib/libxlsxwriter.a" >&2; exit 1; }
  rm -rf "$WORK"
  echo "$XLSX_RECIPE" >"$OUT/xlsxwriter.stamp"
fi

# Debian 12's source package $1 unpacked into the folder $2 (apt-get source). The
# newest version first; when an archive has not got its files (the security
# archive is not always reachable), the version of Debian 12's own release.
debian_source() {
  ( cd "$2" && apt-get source "$1" ) && return 0
  rm -rf "${2:?}"/*
  ( cd "$2" && apt-get source "$1/bookworm" )
}
CC_MINGW="$MINGW-gcc-posix"
command -v ccache >/dev/null && CC_MINGW="ccache $CC_MINGW"

# --- OpenSSL ---------------------------------------------------------------------
# TLS for libpq (below): Debian 12's openssl source (3.0.x) built once into
# $OUT/openssl as the two DLLs libssl-3-x64.dll and libcrypto-3-x64.dll, their
# import libraries and headers. Only what the DLLs are made of is compiled: not
# the static libraries, the openssl program, the tests or the manuals. No
# engines and no loadable modules (the legacy provider among them): libpq needs
# neither. DLLs, which libpq.dll imports: a fix in OpenSSL replaces these two
# files and nothing else.
SSL="$OUT/openssl"
SSL_RECIPE="openssl 3.0 mingw64 stripped DLLs, no engines, modules or legacy provider"
if [ "$(cat "$OUT/openssl.stamp" 2>/dev/null)" != "$SSL_RECIPE" ]; then
  WORK="$OUT/openssl-work"
  # libpq is linked against these DLLs: a new OpenSSL builds it again.
  rm -rf "$SSL" "$OUT/openssl.stamp" "$OUT/libpq.stamp" "$WORK"
  mkdir -p "$WORK"
  LOG="$OUT/openssl.log"
  debian_source openssl "$WORK" >"$LOG" 2>&1 \
    || { cat "$LOG"; echo "apt-get source openssl failed (deb-src entries: scripts/deps.sh)" >&2; exit 1; }
  SSL_SRC="$(echo "$WORK"/openssl-3.0.*)"
  [ -f "$SSL_SRC/Configure" ] \
    || { ls "$WORK" >&2; echo "Debian's openssl is not 3.0.x" >&2; exit 1; }
  ( cd "$SSL_SRC" \
    && ./Configure mingw64 shared no-tests no-engine no-module no-legacy \
         --prefix="$SSL" --libdir=lib CC="$CC_MINGW" AR="$MINGW-ar" RANLIB="$MINGW-ranlib" \
         RC="$MINGW-windres" \
    && make build_generated && make -j2 libcrypto-3-x64.dll libssl-3-x64.dll \
    && mkdir -p "$SSL/bin" "$SSL/lib" "$SSL/include/openssl" \
    && $MINGW-strip --strip-unneeded -o "$SSL/bin/libcrypto-3-x64.dll" libcrypto-3-x64.dll \
    && $MINGW-strip --strip-unneeded -o "$SSL/bin/libssl-3-x64.dll" libssl-3-x64.dll \
    && cp libcrypto.dll.a libssl.dll.a "$SSL/lib/" \
    && cp include/openssl/*.h "$SSL/include/openssl/"
  ) >>"$LOG" 2>&1 \
    || { cat "$LOG"; exit 1; }
  rm -rf "$WORK"
  echo "$SSL_RECIPE" >"$OUT/openssl.stamp"
fi

# --- libpq -----------------------------------------------------------------------
# PostgreSQL's client library for the team database: Debian 12's postgresql-15
# source, configured for mingw with the OpenSSL above, of which only the client
# library is built (with the port and common code it links) into $OUT/libpq:
# libpq.dll, its import library and the headers a client includes (libpq-fe.h,
# postgres_ext.h, pg_config_ext.h). A DLL, as PostgreSQL builds it for Windows.
PQ="$OUT/libpq"
PQ_RECIPE="libpq 15 stripped DLL, no readline, ICU or zlib; $SSL_RECIPE"
if [ "$(cat "$OUT/libpq.stamp" 2>/dev/null)" != "$PQ_RECIPE" ]; then
  WORK="$OUT/libpq-work"
  rm -rf "$PQ" "$OUT/libpq.stamp" "$WORK"
  mkdir -p "$WORK"
  LOG="$OUT/libpq.log"
  debian_source postgresql-15 "$WORK" >"$LOG" 2>&1 \
    || { cat "$LOG"; echo "apt-get source postgresql-15 failed (deb-src entries: scripts/deps.sh)" >&2; exit 1; }
  PG_SRC="$(echo "$WORK"/postgresql-15-15.*)"
  [ -f "$PG_SRC/configure" ] \
    || { ls "$WORK" >&2; echo "Debian's postgresql-15 is not 15.x" >&2; exit 1; }
  # The library alone: the headers generated for all of PostgreSQL, the port
  # and common code (the variant for shared libraries, and the plain one that
  # the Windows link names too, made of the same objects: not the server's,
  # which SHLIB_PREREQS would add), then libpq.
  ( cd "$PG_SRC" \
    && ./configure --host="$MINGW" --prefix="$PQ" CC="$CC_MINGW" AR="$MINGW-ar" \
         --with-ssl=openssl --with-includes="$SSL/include" --with-libraries="$SSL/lib" \
         --without-readline --without-icu --without-zlib \
    && make -C src/backend generated-headers \
    && make -C src/port -j2 libpgport_shlib.a libpgport.a \
    && make -C src/common -j2 libpgcommon_shlib.a libpgcommon.a \
    && make -C src/interfaces/libpq -j2 all-lib SHLIB_PREREQS= \
    && mkdir -p "$PQ/bin" "$PQ/lib" "$PQ/include" \
    && $MINGW-strip --strip-unneeded -o "$PQ/bin/libpq.dll" src/interfaces/libpq/libpq.dll \
    && cp src/interfaces/libpq/libpq.a "$PQ/lib/libpq.dll.a" \
    && cp src/interfaces/libpq/libpq-fe.h src/include/postgres_ext.h src/include/pg_config_ext.h \
         "$PQ/include/"
  ) >>"$LOG" 2>&1 \
    || { cat "$LOG"; exit 1; }
  rm -rf "$WORK"
  echo "$PQ_RECIPE" >"$OUT/libpq.stamp"
fi

# --- the build -----------------------------------------------------------------
cmake -S "$SOURCE_DIR" -B "$OUT/app" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$KIT/mingw-toolchain.cmake" -DCMAKE_PREFIX_PATH="$KIT;$XLSX;$PQ;$SSL" \
  -DCMAKE_BUILD_TYPE=Release -DVXR_BUILD_TESTS=OFF -DVXR_BUILD_BENCH=OFF >"$OUT/configure.log" 2>&1 \
  || { cat "$OUT/configure.log"; exit 1; }
cmake --build "$OUT/app" -j2

# --- the folder ----------------------------------------------------------------
VERSION="$(cat "$OUT/app/vxr_version.txt")"
NAME="vxr-$VERSION-windows-x64"
DIST="$OUT/$NAME"
# Packed already from these very files (the installer is made last): nothing to do.
INPUTS=("$OUT/app/VXR.exe" "$OUT/app"/vxr_*.dll "$OUT/app/data" "$OUT/kit.stamp" "$PQ/bin" "$SSL/bin"
        "$SOURCE_DIR/scripts/build_windows.sh" "$SOURCE_DIR/packaging/vxr.wxs" "$SOURCE_DIR/packaging/make_msi.sh"
        "$SOURCE_DIR/host/win32/resources/app_icon.ico")
if [ -f "$OUT/$NAME.zip" ] && [ -f "$OUT/$NAME.msi" ] \
   && [ -z "$(find "${INPUTS[@]}" -newer "$OUT/$NAME.msi" -print -quit)" ]; then
  echo "$OUT/$NAME.msi"
  echo "$OUT/$NAME.zip"
  exit 0
fi
rm -rf "$DIST" "$OUT/$NAME.zip" "$OUT/$NAME.msi"
mkdir -p "$DIST/data" "$DIST/platforms" "$DIST/imageformats" "$DIST/styles" "$DIST/multimedia"

cp "$OUT/app/VXR.exe" "$OUT/app/vxr_audio_plugin.dll" "$OUT/app/vxr_url_launcher_plugin.dll" "$DIST/"
cp "$OUT/app/data/app.so" "$DIST/data/"
cp -r "$OUT/app/data/assets" "$DIST/data/"
# Qt loads these from the program's folder: the window system, the picture
# types a photo or logo may have, the native look, and Media Foundation for memos.
cp "$KIT/plugins/platforms/qwindows.dll" "$DIST/platforms/"
cp "$KIT"/plugins/imageformats/{qjpeg,qgif,qico}.dll "$DIST/imageformats/"
cp "$KIT/plugins/styles/qwindowsvistastyle.dll" "$DIST/styles/"
cp "$KIT/plugins/multimedia/windowsmediaplugin.dll" "$DIST/multimedia/"
# The team database's client library, whether or not data\app.so imports it
# yet (a DLL none of whose functions are called is not imported); the walk
# below adds the OpenSSL DLLs it imports.
cp "$PQ/bin/libpq.dll" "$DIST/"

# Every DLL these files import that is not part of Windows, found by walking
# the import tables: Qt's, SQLite's, libpq's, OpenSSL's and the mingw runtime's.
SEARCH=("$KIT/bin" "$PQ/bin" "$SSL/bin" /usr/lib/gcc/$MINGW/*-posix "/usr/$MINGW/lib")
# The file of the folder $1 named $2 in any letter case, as Windows finds it:
# libpq.dll, for one, is imported as LIBPQ.dll.
file_in() {
  find "$1" -maxdepth 1 -type f -iname "$2" -print -quit 2>/dev/null | grep .
}
find_dll() {
  local dir
  for dir in "${SEARCH[@]}"; do
    file_in "$dir" "$1" && return 0
  done
  return 1
}
queue=("$DIST"/*.exe "$DIST"/*.dll "$DIST"/data/app.so "$DIST"/*/*.dll)
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  while read -r dll; do
    key="${dll,,}"
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    file_in "$DIST" "$dll" >/dev/null && continue
    if path="$(find_dll "$dll")"; then
      cp "$path" "$DIST/"
      queue+=("$DIST/${path##*/}")
    fi
    # Anything not found is the system's (KERNEL32.dll, USER32.dll, ...).
  done < <($MINGW-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

# Our own files carry symbols in Release; the kit's, libpq's and OpenSSL's DLLs
# are stripped already.
$MINGW-strip --strip-unneeded "$DIST/VXR.exe" "$DIST"/vxr_*.dll "$DIST/data/app.so"

(cd "$OUT" && zip -q -r -9 "$NAME.zip" "$NAME")
"$SOURCE_DIR/packaging/make_msi.sh" "$DIST" "$VERSION" "$OUT/$NAME.msi"
echo "$OUT/$NAME.msi"
echo "$OUT/$NAME.zip"
