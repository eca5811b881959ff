// The program's entry point: starts Tcl and Tk, builds the window, starts it
// on the folder given, if any, runs the event loop until the window is
// destroyed.
#include <tcl.h>
#include <tk.h>

#include <string>
#include <vector>

#include "app/browse_flow.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/tcl_boundary.h"

int main(int argc, char** argv) {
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
  main_window* window = build_main_window(interp);
  if (window == nullptr) {
    report_startup_failure(std::string("cannot build the window: ") + Tcl_GetStringResult(interp));
    Tcl_DeleteInterp(interp);
    return 1;
  }
  // The walk of a folder given runs here, serving the window as it shows.
  if (start_with_arguments(window->browse, program_arguments(argc, argv)) != TCL_OK)
    report_line(Tcl_GetStringResult(interp));
  Tk_MainLoop();
  Tcl_DeleteInterp(interp);
  return 0;
}
