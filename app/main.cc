// The program's entry point: starts Tcl and Tk, builds the window, runs the
// event loop until the window is destroyed.
#include <tcl.h>
#include <tk.h>

#include <string>

#include "app/main_window.h"
#include "app/startup.h"

int main(int, char** argv) {
  connect_standard_streams();
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp* interp = Tcl_CreateInterp();
  if (locate_script_libraries(interp) != TCL_OK || Tcl_Init(interp) != TCL_OK) {
    report_startup_failure(std::string("cannot start Tcl: ") + Tcl_GetStringResult(interp));
    Tcl_DeleteInterp(interp);
    return 1;
  }
  if (Tk_Init(interp) != TCL_OK) {
    report_startup_failure(std::string("cannot start Tk: ") + Tcl_GetStringResult(interp));
    Tcl_DeleteInterp(interp);
    return 1;
  }
  if (build_main_window(interp) == nullptr) {
    report_startup_failure(std::string("cannot build the window: ") + Tcl_GetStringResult(interp));
    Tcl_DeleteInterp(interp);
    return 1;
  }
  Tk_MainLoop();
  Tcl_DeleteInterp(interp);
  return 0;
}
