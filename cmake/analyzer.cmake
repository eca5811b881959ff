# Shared build settings: warning flags, the sanitizer configuration and the
# helper that declares one unit test executable.

if(ANALYZER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Assertions on, whatever the build type: the sanitized suite is where CI
  # checks the invariants the code asserts (frame_stack's among them).
  add_compile_options(-UNDEBUG)
endif()

if(ANALYZER_TSAN)
  if(ANALYZER_SANITIZE)
    message(FATAL_ERROR "ANALYZER_TSAN and ANALYZER_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(ANALYZER_FUZZ)
  # Coverage instrumentation for the libraries under test; the fuzz targets
  # themselves link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Applies the project's warning flags to one target.
function(analyzer_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(ANALYZER_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wsign-conversion)
    if(ANALYZER_THREAD_SAFETY)
      # The lock discipline written in analysis/thread_annotations.h's terms.
      target_compile_options(${target} PRIVATE -Wthread-safety -Werror=thread-safety)
    endif()
    if(ANALYZER_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# add_unit_test(name SOURCES file... LIBS lib... [LABELS label...])
# Builds one GoogleTest executable and registers each of its tests with CTest.
function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  analyzer_warnings(${name})
  set(properties "")
  if(ARG_LABELS)
    set(properties PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # One CTest entry per executable: each start of the emulator is costly.
    add_test(NAME ${name} COMMAND ${name})
    if(ARG_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${properties})
  endif()
endfunction()

if(CMAKE_CROSSCOMPILING AND NOT nlohmann_json_DIR)
  # The JSON reader is header-only. Hand the cross compiler a copy of the
  # host's headers, so that no host include folder reaches it.
  set(cross_deps ${CMAKE_BINARY_DIR}/cross-deps)
  file(COPY /usr/include/nlohmann DESTINATION ${cross_deps}/include)
  file(WRITE ${cross_deps}/nlohmann_jsonConfig.cmake
    "add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
    "set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
    "  INTERFACE_INCLUDE_DIRECTORIES ${cross_deps}/include)\n")
  file(WRITE ${cross_deps}/nlohmann_jsonConfigVersion.cmake
    "set(PACKAGE_VERSION 3.11.2)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(nlohmann_json_DIR ${cross_deps} CACHE PATH "" FORCE)
endif()
