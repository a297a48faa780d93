# libxlsxwriter (the work list as a spreadsheet): Debian's libxlsxwriter-dev on
# Linux; for Windows, scripts/build_windows.sh builds it as a static library from
# Debian's source into a folder on CMAKE_PREFIX_PATH.
if(CMAKE_CROSSCOMPILING)
  # The toolchain looks only below its roots (mingw's folder, the kit), where a
  # folder on CMAKE_PREFIX_PATH outside them is never found: search those
  # folders as they are first. Never the host's own /usr, whose Linux
  # libxlsxwriter must not be taken for the Windows one.
  find_path(XLSXWRITER_INCLUDE_DIR xlsxwriter.h PATHS ${CMAKE_PREFIX_PATH} PATH_SUFFIXES include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(XLSXWRITER_LIBRARY NAMES xlsxwriter PATHS ${CMAKE_PREFIX_PATH} PATH_SUFFIXES lib
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
find_path(XLSXWRITER_INCLUDE_DIR xlsxwriter.h REQUIRED)
find_library(XLSXWRITER_LIBRARY NAMES xlsxwriter REQUIRED)
add_library(xlsxwriter::xlsxwriter UNKNOWN IMPORTED)
set_target_properties(xlsxwriter::xlsxwriter PROPERTIES
  IMPORTED_LOCATION "${XLSXWRITER_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${XLSXWRITER_INCLUDE_DIR}")

if(WIN32)
  # A static libxlsxwriter leaves zlib to whoever links it. zlib's static
  # library first (mingw: libz-mingw-w64-dev's libz.a), so that no zlib DLL has
  # to ship beside the program; linking it to a libxlsxwriter DLL costs nothing.
  find_library(XLSXWRITER_ZLIB_LIBRARY NAMES libz.a zlibstatic z zlib REQUIRED)
  set_property(TARGET xlsxwriter::xlsxwriter APPEND PROPERTY
    INTERFACE_LINK_LIBRARIES "${XLSXWRITER_ZLIB_LIBRARY}")
endif()
