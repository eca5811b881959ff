// The window's pixel sizes on displays of any density.
#pragma once

// Pixels of the display per layout pixel, for a display whose `tk scaling`
// (pixels per point) is tk_scaling: the display's dpi over 96 (a scaling of
// 4/3 gives 1), rounded to the nearest quarter, as desktops scale, and never
// below 1. So a display that reports 100 dpi from its rounded size in
// millimetres still shows the layout at exactly its own sizes, and one of
// 192 dpi at twice them.
double layout_scale(double tk_scaling);

// layout_pixels scaled by scale and rounded to whole pixels.
int scaled(double scale, int layout_pixels);
