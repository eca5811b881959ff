// On POSIX desktops the program uses the system's Tcl and Tk, which know
// where their own scripts are, and the streams are those of the caller.
#include <cstdio>

#include "app/startup.h"

void connect_standard_streams() {}

int locate_script_libraries(Tcl_Interp*) {
  return TCL_OK;
}

void report_startup_failure(std::string_view message) {
  std::fprintf(stderr, "folder_analyzer: %.*s\n", static_cast<int>(message.size()), message.data());
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}
