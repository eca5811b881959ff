// On Windows the icon is the one compiled into folder_analyzer.exe
// (packaging/windows/folder_analyzer.rc): Tk asks the shell for the
// program's own icon at the small and large sizes of the display, which
// Windows picks from the sizes in the .ico.
#include "app/tcl_objects.h"
#include "app/window_identity.h"

int set_window_icon(Tcl_Interp* interp, const std::string& root) {
  const char* executable = Tcl_GetNameOfExecutable();
  if (executable == nullptr) {
    Tcl_SetObjResult(interp, text_obj("cannot tell where the program is"));
    return TCL_ERROR;
  }
  return eval_words(interp, {text_obj("wm"), text_obj("iconbitmap"), text_obj(root),
                             text_obj("-default"), text_obj(executable)});
}
