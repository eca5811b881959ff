// Reading what Tk reports as a window's geometry; no display needed, so it
// runs on every platform (the window port's tests need one).
#include <gtest/gtest.h>

#include "app/tk_window_port.h"

TEST(parse_reported_geometry, reads_what_wm_geometry_reports) {
  struct {
    const char* text;
    bool valid;
    window_geometry expected;
  } cases[] = {
      {"800x600+100+100", true, {800, 600, 100, 100}},
      {"800x600+-5+10", true, {800, 600, -5, 10}},
      {"800x600+0+-20", true, {800, 600, 0, -20}},
      // A '-' sign measures from the right/bottom edge of a 1280x1024 screen.
      {"800x600-0-0", true, {800, 600, 480, 424}},
      {"800x600-10+20", true, {800, 600, 470, 20}},
      {"1x1+0+0", true, {1, 1, 0, 0}},
      {"800x600", false, {}},
      {"800x600+1", false, {}},
      {"800x600+1+2junk", false, {}},
      {"800y600+1+2", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    const auto geometry = parse_reported_geometry(c.text, 1280, 1024);
    ASSERT_EQ(geometry.has_value(), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(geometry->width, c.expected.width) << c.text;
    EXPECT_EQ(geometry->height, c.expected.height) << c.text;
    EXPECT_EQ(geometry->x, c.expected.x) << c.text;
    EXPECT_EQ(geometry->y, c.expected.y) << c.text;
  }
}
