# Packages made by CPack (scripts/package.sh makes both):
#   Windows  a zip of one folder: folder_analyzer.exe, the Tcl/Tk DLLs and
#            lib/ with their scripts; it runs wherever it is unpacked.
#   Debian   a .deb with the program in bin/, a desktop entry and an icon;
#            Tcl/Tk come from Debian's own packages.
if(NOT WIN32)
  include(GNUInstallDirs)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/folder-analyzer.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/folder-analyzer.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/folder-analyzer-48.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME folder-analyzer.png)
endif()

set(CPACK_PACKAGE_NAME folder-analyzer)
set(CPACK_PACKAGE_VENDOR "example.com")
set(CPACK_PACKAGE_CONTACT "Folder Analyzer maintainers <maintainers@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shows how a folder tree's files are spread over its folders")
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
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
