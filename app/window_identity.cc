// The window's identity for the desktop (the X class, the Windows app id).
#include "app/window_identity.h"

#include <tk.h>

int set_window_identity(Tcl_Interp* interp, const std::string& root) {
  const Tk_Window main = Tk_MainWindow(interp);
  if (main == nullptr) return TCL_ERROR;  // Tk_MainWindow left the reason in the result
  // Tk names the class after the interpreter ("Tk") unless told otherwise.
  // Set before the first map, it is in WM_CLASS from the start.
  Tk_SetClass(main, WINDOW_CLASS);
  return set_window_icon(interp, root);
}
