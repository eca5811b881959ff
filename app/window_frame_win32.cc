// Windows: `wm geometry` follows every move of the window, also one the
// system chose itself.
#include "app/window_frame.h"

std::optional<frame_position> mapped_frame_position(Tcl_Interp*, const std::string&) {
  return std::nullopt;
}
