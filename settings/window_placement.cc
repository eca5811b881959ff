#include "settings/window_placement.h"

#include <algorithm>
#include <optional>

namespace {

bool overlaps(const window_geometry& window, const screen_area& area) {
  return window.x < area.x + area.width && area.x < window.x + window.width &&
         window.y < area.y + area.height && area.y < window.y + window.height;
}

// The pixels of window on area; doubles, as the products exceed 64 bits.
double overlap(const window_geometry& window, const screen_area& area) {
  const auto across = static_cast<double>(std::min(window.x + window.width, area.x + area.width)) -
                      static_cast<double>(std::max(window.x, area.x));
  const auto down = static_cast<double>(std::min(window.y + window.height, area.y + area.height)) -
                    static_cast<double>(std::max(window.y, area.y));
  return across > 0 && down > 0 ? across * down : 0;
}

}  // namespace

window_geometry place_on_a_screen(const window_geometry& geometry,
                                  const std::vector<screen_area>& areas) {
  if (std::any_of(areas.begin(), areas.end(),
                  [&](const screen_area& area) { return overlaps(geometry, area); })) {
    return geometry;
  }
  std::optional<window_geometry> nearest;
  // Squared distances of coordinates within int's range exceed 64 bits; a
  // double orders them well enough to pick the nearest area.
  double nearest_distance = 0;
  for (const screen_area& area : areas) {
    if (area.width <= 0 || area.height <= 0) continue;
    const long long shown_width = std::min({TITLE_BAR_WIDTH, geometry.width, area.width});
    const long long shown_height = std::min({TITLE_BAR_HEIGHT, geometry.height, area.height});
    window_geometry moved = geometry;
    // Across, shown_width columns of the window on the area; down, the top
    // edge on it with shown_height rows below it.
    moved.x = std::clamp(geometry.x, area.x + shown_width - geometry.width,
                         area.x + area.width - shown_width);
    moved.y = std::clamp(geometry.y, area.y, area.y + area.height - shown_height);
    const auto dx = static_cast<double>(moved.x - geometry.x);
    const auto dy = static_cast<double>(moved.y - geometry.y);
    const double distance = dx * dx + dy * dy;
    if (!nearest || distance < nearest_distance) {
      nearest = moved;
      nearest_distance = distance;
    }
  }
  return nearest.value_or(geometry);
}

window_geometry fit_on_a_screen(const window_geometry& geometry,
                                const std::vector<screen_area>& areas) {
  const window_geometry landed = place_on_a_screen(geometry, areas);
  const screen_area* landing = nullptr;
  double most = 0;
  for (const screen_area& area : areas) {
    const double shown = overlap(landed, area);
    if (shown > most) {
      landing = &area;
      most = shown;
    }
  }
  if (landing == nullptr) return landed;
  window_geometry fitted = geometry;
  fitted.width = std::min(geometry.width, landing->width);
  fitted.height = std::min(geometry.height, landing->height);
  if (fitted.width == geometry.width && fitted.height == geometry.height) return landed;
  // Smaller, the window may no longer reach any area from where it was.
  return place_on_a_screen(fitted, areas);
}
