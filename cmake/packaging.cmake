# Packages made by CPack (scripts/package.sh makes them, and the MSI from
# the zip's files):
#   Windows  a zip of one folder: folder_analyzer.exe, the Tcl/Tk DLLs and
#            lib/ with their scripts, LICENSE and THIRD-PARTY-NOTICES.txt;
#            it runs wherever it is unpacked.
#   Debian   a .deb with the program in bin/, a desktop entry, the icon, a
#            manual page, the copyright file and the changelog; Tcl/Tk come
#            from Debian's own packages.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
          DESTINATION .)
else()
  include(GNUInstallDirs)
  set(debian ${PROJECT_SOURCE_DIR}/packaging/debian)
  set(generated ${CMAKE_BINARY_DIR}/packaging)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/folder-analyzer.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/folder-analyzer.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 256)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/folder-analyzer-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME folder-analyzer.png)
  endforeach()
  # Debian wants the manual page and the changelog compressed with gzip -9n
  # (no name or time stamp in the file, so each build gives the same bytes).
  configure_file(${debian}/folder_analyzer.1 ${generated}/folder_analyzer.1 @ONLY)
  configure_file(${debian}/changelog ${generated}/changelog.Debian @ONLY)
  foreach(file folder_analyzer.1 changelog.Debian)
    execute_process(COMMAND gzip -9nf ${generated}/${file} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  install(FILES ${generated}/folder_analyzer.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${debian}/copyright ${generated}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/folder-analyzer)
endif()

set(CPACK_PACKAGE_NAME folder-analyzer)
set(CPACK_PACKAGE_VENDOR "${ANALYZER_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${ANALYZER_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows how a folder tree's files are spread over its folders")
set(CPACK_PACKAGE_DESCRIPTION "\
A desktop utility with one window: pick a folder, and it walks that folder
and every folder below it. Each folder that directly holds files gets one
row with its path, how many files it holds directly and their total size;
two labels give the grand totals. The columns sort by a click on their
heading, and the window remembers its size and position.
.
The walk is multi-threaded and exact on trees of millions of files.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  # The zip holds one folder named like the zip, so unpacking never spills
  # files into the folder it is unpacked in.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # A Debian revision: the packaging is not part of the program's own
  # sources, so its changelog is changelog.Debian.gz.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
