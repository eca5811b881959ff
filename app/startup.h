// What the process needs before Tcl starts, which differs by platform: where
// the two settings messages go, and where Tcl and Tk find their scripts.
#pragma once

#include <tcl.h>

#include <string>
#include <string_view>
#include <vector>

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

// The title of the message box that report_startup_failure shows.
inline constexpr char STARTUP_FAILURE_TITLE[] = "Folder and Subfolder Analyzer";

// Tells the user why the program cannot start (Tcl, Tk or the window failed
// before there is a window to show it in): the UTF-8 message on standard
// error, and on Windows also in a message box, since a program started by a
// double click has no standard error anyone sees. Returns once the user has
// dismissed the box.
void report_startup_failure(std::string_view message);

// The words the program was started with after its own name, each as native
// path text: the bytes given on POSIX systems; on Windows UTF-8 (WTF-8 for an
// unpaired surrogate) of the UTF-16 command line, as the scan reads paths
// there, whatever main's argv made of them in the ANSI code page.
std::vector<std::string> program_arguments(int argc, char** argv);
