// How the desktop knows the main window as this program's: its window class
// and its icon (title bar, task bar, Alt+Tab).
#pragma once

#include <tcl.h>

#include <string>

// The class of the main window (WM_CLASS on X11), which the desktop entry's
// StartupWMClass names.
inline constexpr char WINDOW_CLASS[] = "FolderAnalyzer";

// Gives the main window, root, the program's class and makes the program's
// icon the default icon of every toplevel. Call after Tk_Init, before the
// window is first shown. Returns TCL_OK, or TCL_ERROR with the reason in the
// interpreter's result.
int set_window_identity(Tcl_Interp* interp, const std::string& root);

// The icon part of set_window_identity, one per platform
// (window_icon_x11.cc, window_icon_win32.cc).
int set_window_icon(Tcl_Interp* interp, const std::string& root);
