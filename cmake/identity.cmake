# The names, publisher and version the program and its packages show: the
# Windows resources, the installer, the Debian package.
set(ANALYZER_PRODUCT_NAME "Folder and Subfolder Analyzer")
set(ANALYZER_PUBLISHER "Folder Analyzer authors")
set(ANALYZER_CONTACT "Folder Analyzer maintainers <maintainers@users.noreply.c-seed-a75af98d.example>")
set(ANALYZER_COPYRIGHT "Copyright (c) 2026 Folder Analyzer authors, MIT License")

# analyzer_windows_resources(target): compiles packaging/windows/
# folder_analyzer.rc (manifest, icon, version information) into the
# executable target.
function(analyzer_windows_resources target)
  set(ANALYZER_EXE_NAME ${target})
  set(ANALYZER_RC_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  string(REPLACE "." "," ANALYZER_RC_VERSION_COMMAS "${ANALYZER_RC_VERSION}")
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/resources-${target})
  set(ANALYZER_MANIFEST ${generated}/folder_analyzer.manifest)
  set(ANALYZER_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/folder-analyzer.ico)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/folder_analyzer.manifest
                 ${ANALYZER_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/folder_analyzer.rc.in
                 ${generated}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${generated}/${target}.rc)
  # windres reads the files the .rc names; a change to one rebuilds it.
  set_source_files_properties(${generated}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${ANALYZER_MANIFEST};${ANALYZER_ICON}")
endfunction()

# analyzer_window_icon_images(target): compiles the icon's PNG images of
# packaging/icons/ into target as WINDOW_ICON_PNGS (app/window_icon_images.h).
function(analyzer_window_icon_images target)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/window_icon_images.cc)
  set(text "// Made by cmake/identity.cmake from packaging/icons/.\n")
  string(APPEND text "#include \"app/window_icon_images.h\"\n\nnamespace {\n")
  set(entries "")
  set(inputs "")
  foreach(size 16 24 32 48 64)
    set(png ${PROJECT_SOURCE_DIR}/packaging/icons/folder-analyzer-${size}.png)
    list(APPEND inputs ${png})
    file(READ ${png} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND text "const unsigned char PNG_${size}[] = {${bytes}};\n")
    string(APPEND entries "PNG_${size}, ")
  endforeach()
  string(APPEND text "}  // namespace\n\n"
    "const std::array<std::span<const unsigned char>, 5> WINDOW_ICON_PNGS = {${entries}};\n")
  file(CONFIGURE OUTPUT ${source} CONTENT "${text}" @ONLY)
  # A new image makes CMake run again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${inputs})
  target_sources(${target} PRIVATE ${source})
endfunction()
