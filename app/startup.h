// What the process needs before Tcl starts, which differs by platform: where
// the two settings messages go, and where Tcl and Tk find their scripts.
#pragma once

#include <tcl.h>

// Makes standard output and standard error reach the user where the platform
// would otherwise drop them (a Windows GUI program started from a console has
// none). Leaves streams that already lead somewhere, such as a redirection,
// as they are. Call first thing in main.
void connect_standard_streams();

// Pins the script libraries of Tcl and Tk that interp loads in Tcl_Init and
// Tk_Init, for builds that ship those libraries beside the program. Call
// after Tcl_FindExecutable, before Tcl_Init. Returns TCL_OK, or TCL_ERROR
// with the error in the interpreter's result.
int locate_script_libraries(Tcl_Interp* interp);
