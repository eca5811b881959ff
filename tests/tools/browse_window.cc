// browse_window FOLDER [GEOMETRY]
//
// Opens the main window, presses "Browse Folder" with the directory chooser
// answering FOLDER, and runs the event loop until the window is closed. For
// screenshots and manual checks under Xvfb, where no one can use the chooser.
// GEOMETRY (such as 800x600+0+0) is requested after start-up.
#include <tcl.h>
#include <tk.h>

#include <cstdio>

#include "app/main_window.h"
#include "app/startup.h"
#include "app/tcl_objects.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FOLDER [GEOMETRY]\n", argv[0]);
    return 2;
  }
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp* interp = Tcl_CreateInterp();
  main_window* window = nullptr;
  if (locate_script_libraries(interp) != TCL_OK || Tcl_Init(interp) != TCL_OK ||
      Tk_Init(interp) != TCL_OK || (window = build_main_window(interp)) == nullptr) {
    std::fprintf(stderr, "browse_window: %s\n", Tcl_GetStringResult(interp));
    return 1;
  }
  if (argc == 3 && window->window.request_geometry(argv[2])) {
    std::fprintf(stderr, "browse_window: bad geometry %s\n", argv[2]);
    return 1;
  }
  // The folder is handed over as a value, never as script text.
  Tcl_SetVar2Ex(interp, "chosen_folder", nullptr, text_obj(argv[1]), TCL_GLOBAL_ONLY);
  if (Tcl_Eval(interp, "proc tk_chooseDirectory {args} {return $::chosen_folder}") != TCL_OK ||
      eval_texts(interp, {window->browse_button, "invoke"}) != TCL_OK) {
    std::fprintf(stderr, "browse_window: %s\n", Tcl_GetStringResult(interp));
    return 1;
  }
  Tk_MainLoop();
  Tcl_DeleteInterp(interp);
  return 0;
}
