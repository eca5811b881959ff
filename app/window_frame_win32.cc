// Windows: `wm geometry` follows every move of the window, also one the
// system chose itself. Monitors are the system's own list.
#include <windows.h>

#include <bit>

#include "app/window_frame.h"

std::optional<frame_position> mapped_frame_position(Tcl_Interp*, const std::string&) {
  return std::nullopt;
}

namespace {

// areas carries the list, its address as an integer of the same size.
BOOL CALLBACK add_work_area(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO information{};
  information.cbSize = sizeof information;
  if (::GetMonitorInfoW(monitor, &information)) {
    const RECT& work = information.rcWork;
    std::bit_cast<std::vector<screen_area>*>(areas)->push_back(
        {work.left, work.top, work.right - work.left, work.bottom - work.top});
  }
  return TRUE;
}

}  // namespace

std::vector<screen_area> visible_screen_areas(Tcl_Interp*, const std::string&) {
  std::vector<screen_area> areas;
  if (!::EnumDisplayMonitors(nullptr, nullptr, add_work_area, reinterpret_cast<LPARAM>(&areas))) {
    return {};
  }
  return areas;
}
