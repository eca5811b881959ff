// window_script [--hold-walk] SCRIPT [ARG...]
//
// Builds the main window as the program does, then evaluates the Tcl file
// SCRIPT in the same interpreter with the ARGs in the list $argv, and ends.
// With --hold-walk the second Browse walks its folder and then holds the
// walk open, its counts in, until it is cancelled (it then ends as a
// cancelled walk, the folder walked again with the cancel set) or 60 s have
// passed, so that a script can see the walk's line and press Escape during
// a walk; every other Browse walks as the program does.
// For end-to-end checks of the real window where no one can click or answer
// the directory chooser, such as the Windows build under wine. Exit status:
// 0 when the script ran through, 1 with the error on standard error when the
// start-up or the script failed, 2 on usage errors.
#include <tcl.h>
#include <tk.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/main_window.h"
#include "app/startup.h"

namespace {

// Arguments come in the system's encoding (the ANSI code page on Windows).
Tcl_Obj* argument_obj(const char* argument) {
  Tcl_DString text;
  Tcl_ExternalToUtfDString(nullptr, argument, -1, &text);
  Tcl_Obj* obj = Tcl_NewStringObj(Tcl_DStringValue(&text), Tcl_DStringLength(&text));
  Tcl_DStringFree(&text);
  return obj;
}

// The walk of --hold-walk.
scan_totals held_walk(const std::string& folder, folder_row_list& results,
                      const scan_options& options) {
  static int walks = 0;
  scan_totals totals = scan_folder(folder, results, options);
  if (++walks != 2) return totals;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!options.cancel->load() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!options.cancel->load()) return totals;
  folder_row_list again;
  return scan_folder(folder, again, options);  // throws scan_cancelled
}

}  // namespace

int main(int argc, char** argv) {
  const bool hold_walk = argc > 1 && std::strcmp(argv[1], "--hold-walk") == 0;
  if (hold_walk) {
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--hold-walk] SCRIPT [ARG...]\n", argv[0]);
    return 2;
  }
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp* interp = Tcl_CreateInterp();
  if (locate_script_libraries(interp) != TCL_OK || Tcl_Init(interp) != TCL_OK ||
      Tk_Init(interp) != TCL_OK) {
    std::fprintf(stderr, "window_script: %s\n", Tcl_GetStringResult(interp));
    return 1;
  }
  main_window* window = build_main_window(interp);
  if (window == nullptr) {
    std::fprintf(stderr, "window_script: %s\n", Tcl_GetStringResult(interp));
    return 1;
  }
  if (hold_walk) window->browse.scan = held_walk;
  Tcl_Obj* arguments = Tcl_NewListObj(0, nullptr);
  for (int i = 2; i < argc; ++i)
    Tcl_ListObjAppendElement(nullptr, arguments, argument_obj(argv[i]));
  Tcl_SetVar2Ex(interp, "argv", nullptr, arguments, TCL_GLOBAL_ONLY);
  Tcl_Obj* script = argument_obj(argv[1]);
  Tcl_IncrRefCount(script);
  const int status = Tcl_FSEvalFile(interp, script);
  Tcl_DecrRefCount(script);
  if (status != TCL_OK) {
    const char* trace = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
    std::fprintf(stderr, "window_script: %s\n",
                 trace != nullptr ? trace : Tcl_GetStringResult(interp));
    Tcl_DeleteInterp(interp);
    return 1;
  }
  std::fflush(stdout);
  Tcl_DeleteInterp(interp);
  return 0;
}
