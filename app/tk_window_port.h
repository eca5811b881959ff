// The main window as the settings code sees it, backed by Tk.
#pragma once

#include <tcl.h>

#include <optional>
#include <string>
#include <string_view>

#include "settings/window_settings.h"

// Returns a window_port for the toplevel root_path of interp.
// request_geometry runs `wm geometry <root> <text>` with the text as one
// Tcl value and returns Tk's error text if Tk rejects it. A size or position
// that X cannot hold (see geometry_beyond_x) is refused before Tk sees it,
// with an error text of its own: X would answer it with an error that leaves
// the window at 1x1. current_geometry reads `winfo width` and `winfo height`
// for the size, raised to the window's minimum size (`wm minsize`) should the
// window be smaller, and for the position the outer corner of the mapped
// window's frame (mapped_frame_position) or else the +X+Y part of `wm
// geometry`: where a later request of that position puts the window (under
// a window manager `winfo x/y` give the client area inside the frame
// instead). visible_areas answers visible_screen_areas (app/window_frame.h).
window_port make_tk_window_port(Tcl_Interp* interp, const std::string& root_path);

// The largest width, height and distance from the screen's origin that X
// holds (16-bit fields).
inline constexpr long long X_COORDINATE_LIMIT = 32767;

// Reads a geometry text the way Tk's `wm geometry` does ("=WxH+X+Y", each
// part optional, a position's sign '+' or '-' possibly followed by '-') and
// returns the first number beyond X_COORDINATE_LIMIT, as its text, or
// nothing if every number fits (or the text is not a geometry at all, which
// Tk itself rejects).
std::optional<std::string> geometry_beyond_x(std::string_view text);

// Reads "WxH+X+Y" as Tk's `wm geometry` reports it: each sign is '+' or
// '-', and a number after it may be negative itself ("800x600+-5+10"). A '-'
// sign measures from the right or bottom screen edge; screen_width and
// screen_height turn that into a position from the left or top edge.
// Returns nothing if the text has another form.
std::optional<window_geometry> parse_reported_geometry(std::string_view text,
                                                       long long screen_width,
                                                       long long screen_height);
