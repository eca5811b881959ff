// The program's entry point: starts Tcl and Tk, builds the window, runs the
// event loop until the window is destroyed.
#include <tcl.h>
#include <tk.h>

#include <cstdio>

#include "app/main_window.h"
#include "app/startup.h"

int main(int, char** argv) {
  connect_standard_streams();
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp* interp = Tcl_CreateInterp();
  if (locate_script_libraries(interp) != TCL_OK || Tcl_Init(interp) != TCL_OK) {
    std::fprintf(stderr, "folder_analyzer: cannot start Tcl: %s\n", Tcl_GetStringResult(interp));
    Tcl_DeleteInterp(interp);
    return 1;
  }
  if (Tk_Init(interp) != TCL_OK) {
    std::fprintf(stderr, "folder_analyzer: cannot start Tk: %s\n", Tcl_GetStringResult(interp));
    Tcl_DeleteInterp(interp);
    return 1;
  }
  if (build_main_window(interp) == nullptr) {
    std::fprintf(stderr, "folder_analyzer: cannot build the window: %s\n",
                 Tcl_GetStringResult(interp));
    Tcl_DeleteInterp(interp);
    return 1;
  }
  Tk_MainLoop();
  Tcl_DeleteInterp(interp);
  return 0;
}
