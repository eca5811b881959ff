// On POSIX desktops the program uses the system's Tcl and Tk, which know
// where their own scripts are, and the streams are those of the caller.
#include "app/startup.h"

void connect_standard_streams() {}

int locate_script_libraries(Tcl_Interp*) {
  return TCL_OK;
}
