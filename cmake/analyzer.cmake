# Shared build settings: warning flags, the sanitizer configuration and the
# helper that declares one unit test executable.

if(ANALYZER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${properties})
endfunction()
