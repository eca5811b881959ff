// Where a restored window goes when no screen shows the place it was saved
// at (a monitor that has been unplugged, or a position far off every
// screen), and how large it may be there.
#pragma once

#include <vector>

#include "settings/window_settings.h"

// How much of a window must show once it is moved onto a screen: its title
// bar along the top edge, this wide (or the window's whole width, if less)
// and this tall.
inline constexpr long long TITLE_BAR_WIDTH = 200;
inline constexpr long long TITLE_BAR_HEIGHT = 30;

// Returns geometry as it is when any part of it lies on one of areas, or
// when there are no areas to judge by. Otherwise returns it moved the least
// distance that puts TITLE_BAR_WIDTH x TITLE_BAR_HEIGHT pixels of its top
// edge on one area (the nearest; the first of equally near ones), with its
// size unchanged. Areas without width or height show nothing and are passed
// over. Every number must lie within int's range.
window_geometry place_on_a_screen(const window_geometry& geometry,
                                  const std::vector<screen_area>& areas);

// Returns geometry placed by place_on_a_screen, and first reduced, in width
// or height or both, to the area that it lands on when it is larger than that
// area: the area with the most of the window on it (the first of equal ones),
// or the one place_on_a_screen moves it onto when none shows it. A window
// that fits keeps its size exactly, and so does every window when there are
// no areas. A saved size far larger than any screen would otherwise take the
// window system seconds to show, and be saved back.
window_geometry fit_on_a_screen(const window_geometry& geometry,
                                const std::vector<screen_area>& areas);
