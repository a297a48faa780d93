# libpq (the team database on a PostgreSQL server): Debian's libpq-dev on Linux;
# for Windows, scripts/build_windows.sh builds it from Debian's source into a
# folder on CMAKE_PREFIX_PATH (libpq.dll with its import library libpq.dll.a,
# linked to the OpenSSL DLLs built beside it).
if(CMAKE_CROSSCOMPILING)
  # As for libxlsxwriter: the folders on CMAKE_PREFIX_PATH first, never the
  # host's /usr.
  find_path(LIBPQ_INCLUDE_DIR libpq-fe.h PATHS ${CMAKE_PREFIX_PATH} PATH_SUFFIXES include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(LIBPQ_LIBRARY NAMES pq libpq PATHS ${CMAKE_PREFIX_PATH} PATH_SUFFIXES lib
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
find_path(LIBPQ_INCLUDE_DIR libpq-fe.h PATH_SUFFIXES postgresql REQUIRED)
find_library(LIBPQ_LIBRARY NAMES pq libpq REQUIRED)
add_library(libpq::libpq UNKNOWN IMPORTED)
set_target_properties(libpq::libpq PROPERTIES
  IMPORTED_LOCATION "${LIBPQ_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LIBPQ_INCLUDE_DIR}")
