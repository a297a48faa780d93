# Installation layout and packages (CPack).
#
# The host loads data/app.so from the folder it lies in, so the program, its
# plug-ins and data/ always stay together:
#   Linux    <prefix>/lib/vxr/{VXR, libvxr_*_plugin.so, data/app.so, data/assets/...}
#            <prefix>/bin/vxr -> ../lib/vxr/VXR, a desktop entry and the icon
#            (.deb: prefix /usr; .tar.gz: the archive's top folder)
#   Windows  VXR.exe, the plug-in DLLs, Qt's DLLs (windeployqt) and data\ in one
#            folder, packed as .zip
if(WIN32)
  set(VXR_INSTALL_DIR ".")
else()
  set(VXR_INSTALL_DIR "lib/vxr")
endif()

install(DIRECTORY "${VXR_ASSETS_DIR}" DESTINATION "${VXR_INSTALL_DIR}/data")
if(WIN32 AND NOT CMAKE_CROSSCOMPILING)
  install(TARGETS app RUNTIME_DEPENDENCY_SET vxr_runtime_dependencies
    RUNTIME DESTINATION "${VXR_INSTALL_DIR}/data" LIBRARY DESTINATION "${VXR_INSTALL_DIR}/data")
else()
  install(TARGETS app LIBRARY DESTINATION "${VXR_INSTALL_DIR}/data")
endif()

if(NOT WIN32)
  # The icon of VXR.exe, as PNG.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(VXR_PACKAGING_DIR "${CMAKE_BINARY_DIR}/packaging")
  set(VXR_ICON_ICO "${CMAKE_SOURCE_DIR}/host/win32/resources/app_icon.ico")
  add_custom_command(OUTPUT "${VXR_PACKAGING_DIR}/vxr.png"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VXR_PACKAGING_DIR}"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/packaging/ico_png.py" "${VXR_ICON_ICO}" "${VXR_PACKAGING_DIR}/vxr.png"
    DEPENDS "${VXR_ICON_ICO}" "${CMAKE_SOURCE_DIR}/packaging/ico_png.py"
    VERBATIM)
  add_custom_target(vxr_icon ALL DEPENDS "${VXR_PACKAGING_DIR}/vxr.png")

  file(MAKE_DIRECTORY "${VXR_PACKAGING_DIR}")
  file(CREATE_LINK "../${VXR_INSTALL_DIR}/VXR" "${VXR_PACKAGING_DIR}/vxr" SYMBOLIC)
  install(FILES "${VXR_PACKAGING_DIR}/vxr" DESTINATION bin)
  install(FILES "${CMAKE_SOURCE_DIR}/packaging/vxr.desktop" DESTINATION share/applications)
  install(FILES "${VXR_PACKAGING_DIR}/vxr.png" DESTINATION share/icons/hicolor/256x256/apps)
elseif(CMAKE_CROSSCOMPILING)
  # Cross-built with the mingw kit: scripts/build_windows.sh lays out the
  # folder (the DLLs found by walking the import tables) and packs the zip.
  install(TARGETS app RUNTIME DESTINATION "${VXR_INSTALL_DIR}/data")
else()
  # MSVC with vcpkg (VXR.exe is installed from host/win32).
  # Qt's DLLs and plug-ins beside the program. app.so is a DLL under another
  # name, so the modules only it uses are named. The DLLs of QCoro and SQLite
  # (from vcpkg) follow as runtime dependencies of app.so.
  install(RUNTIME_DEPENDENCY_SET vxr_runtime_dependencies DESTINATION "${VXR_INSTALL_DIR}"
    PRE_EXCLUDE_REGEXES "api-ms-.*" "ext-ms-.*" "Qt6.*"
    POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*"
    DIRECTORIES "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin")
  find_program(VXR_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/bin" "${Qt6_DIR}/../../../bin"
               "${Qt6_DIR}/../../../tools/Qt6/bin")
  if(VXR_WINDEPLOYQT)
    install(CODE "
      set(root \"\${CMAKE_INSTALL_PREFIX}/${VXR_INSTALL_DIR}\")
      execute_process(COMMAND \"${VXR_WINDEPLOYQT}\" --release --no-translations
                              --widgets --concurrent --multimedia --dir \"\${root}\"
                              \"\${root}/vxr_audio_plugin.dll\" \"\${root}/vxr_url_launcher_plugin.dll\"
                      COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endif()

set(CPACK_PACKAGE_NAME "vxr")
set(CPACK_PACKAGE_VENDOR "VXR")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compressed-air leak surveys: import, review and PDF leak reports")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "VXR")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "VXR-${PROJECT_VERSION}-win64")
else()
  set(CPACK_GENERATOR "TGZ;DEB")
  set(CPACK_PACKAGE_FILE_NAME "vxr-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VXR developers <vxr@localhost>")
  set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
  # Qt, SQLite and the C++ runtime as dpkg-shlibdeps finds them; the X11 platform
  # plug-in and the GStreamer decoders for the memos are loaded at run time.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-good, gstreamer1.0-libav, xdg-utils")
endif()
include(CPack)
