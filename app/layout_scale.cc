// The layout's scale from Tk's scaling.
#include "app/layout_scale.h"

#include <algorithm>
#include <cmath>

double layout_scale(double tk_scaling) {
  constexpr double POINTS_PER_PIXEL_AT_96_DPI = 72.0 / 96.0;
  const double exact = tk_scaling * POINTS_PER_PIXEL_AT_96_DPI;
  if (!(exact > 1.0)) return 1.0;  // also a scaling that is not a number
  return std::min(std::round(exact * 4.0) / 4.0, 16.0);
}

int scaled(double scale, int layout_pixels) {
  return static_cast<int>(std::lround(scale * static_cast<double>(layout_pixels)));
}
