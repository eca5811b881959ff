// Where a restored window goes when no screen shows the place it was saved
// at: a monitor that has been unplugged, or a position far off every screen.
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
