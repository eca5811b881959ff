// X11: once the window's position was left to the window manager after a
// size-only request (`wm geometry . 800x600`), Tk reports +0+0 for it
// wherever the manager put the window; X itself knows where the frame is.
#include <tk.h>

#include <charconv>

#include "app/tcl_objects.h"
#include "app/window_frame.h"

std::optional<frame_position> mapped_frame_position(Tcl_Interp* interp, const std::string& root) {
  Tk_Window window = Tk_NameToWindow(interp, root.c_str(), Tk_MainWindow(interp));
  if (window == nullptr || !Tk_IsMapped(window) ||
      eval_texts(interp, {"wm", "frame", root}) != TCL_OK) {
    Tcl_ResetResult(interp);
    return std::nullopt;
  }
  // `wm frame` answers the frame's X id in hex, "0x" first.
  const std::string id_text = result_text(interp);
  Tcl_ResetResult(interp);
  unsigned long id = 0;
  if (id_text.size() <= 2 ||
      std::from_chars(id_text.data() + 2, id_text.data() + id_text.size(), id, 16).ec !=
          std::errc{}) {
    return std::nullopt;
  }
  Display* display = Tk_Display(window);
  int x = 0;
  int y = 0;
  Window child = 0;
  if (XTranslateCoordinates(display, static_cast<Window>(id),
                            RootWindow(display, Tk_ScreenNumber(window)), 0, 0, &x, &y,
                            &child) == 0) {
    return std::nullopt;
  }
  return frame_position{x, y};
}

// The screen as a whole: where Xinerama joins monitors of different sizes,
// a part of it may still show none, but a window there is never far off.
std::vector<screen_area> visible_screen_areas(Tcl_Interp* interp, const std::string& root) {
  long long width = 0;
  long long height = 0;
  if (!eval_number(interp, {"winfo", "screenwidth", root}, width) ||
      !eval_number(interp, {"winfo", "screenheight", root}, height)) {
    Tcl_ResetResult(interp);
    return {};
  }
  Tcl_ResetResult(interp);
  return {screen_area{0, 0, width, height}};
}
