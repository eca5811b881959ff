// The one line an error leaves on standard error, and the argument check
// of the window's commands.
#include "app/tcl_boundary.h"

#include <cstdio>
#include <string>

#include "analysis/one_line.h"

void report_line(std::string_view text) noexcept {
  try {
    const std::string line = "folder_analyzer: " + one_line(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  } catch (...) {
    // Out of memory for the message itself: nothing is left to tell it with.
  }
}

bool has_arguments(Tcl_Interp* interp, command_arguments arguments, std::size_t count,
                   const char* usage) {
  if (arguments.size() == count) return true;
  // Tcl_WrongNumArgs reads the command's name from the word before them.
  Tcl_WrongNumArgs(interp, 1, arguments.data() - 1, usage);
  return false;
}
