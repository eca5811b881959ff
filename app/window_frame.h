// Where the window system has put a toplevel's frame, and where it can show
// one, chosen by the build (window_frame_x11.cc, window_frame_win32.cc).
#pragma once

#include <tcl.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/window_settings.h"

struct frame_position {
  long long x = 0;
  long long y = 0;
};

// Returns the screen position of the outer corner of the mapped toplevel
// root of interp: its window manager's frame, or the toplevel itself where
// none is around it. That is where a request of +x+y puts it. Nothing where
// the toolkit's own report (`wm geometry`) is to be used: the window is not
// mapped, or the platform keeps that report right.
std::optional<frame_position> mapped_frame_position(Tcl_Interp* interp, const std::string& root);

// The parts of the screen where the toplevel root of interp can be seen, in
// the coordinates of its position: the work area of each monitor on Windows
// (without the task bar), the screen under X. Empty when the system cannot
// say.
std::vector<screen_area> visible_screen_areas(Tcl_Interp* interp, const std::string& root);
