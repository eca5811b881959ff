// Where a saved position goes when no screen shows it, and how large a saved
// window may be: the rules alone, then as a load applies them.
#include "settings/window_placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <vector>

#include "tests/settings/settings_fixture.h"

namespace {

using areas = std::vector<screen_area>;

// Areas are left, top, width and height, with the far edges exclusive: the last pixel shown here
// is 1919, 1079, and a window at x 1920 is already off.
const screen_area SCREEN{0, 0, 1920, 1080};
// A second monitor left of the first, its coordinates negative.
const screen_area LEFT_MONITOR{-1920, 0, 1920, 1080};
// A work area without a task bar along the bottom edge.
const screen_area WORK_AREA{0, 0, 1920, 1040};

// One shared pixel is enough to leave a window alone: at x -799 a width of 800 reaches column 0. A
// window off every area moves just far enough to show 200 columns and 30 rows, or its whole extent
// if smaller. So x ends between 200 - 800 = -600 and 1920 - 200 = 1720, and y between 0 and 1080 -
// 30 = 1050. The top never goes above the area, which is why y -600 becomes 0 and not -570.
TEST(place_on_a_screen, moves_only_a_window_no_area_shows) {
  // With two monitors the limits are those of the one chosen: x -4000 lands on the left one at
  // -1920 + 200 - 800 = -2520. The INT_MAX rows catch overflow in edge sums. A window at INT_MIN
  // that is INT_MAX wide ends at -1, so it still shows on an area from -10 to 0. In the off-screen
  // row the area is only 10 wide, so 10 columns come on instead of 200, and x is 0.
  const struct {
    const char* name;
    window_geometry saved;
    areas shown_on;
    window_geometry expected;
  } cases[] = {
      {"on the screen", {800, 600, 100, 100}, {SCREEN}, {800, 600, 100, 100}},
      {"one pixel on the screen at the left", {800, 600, -799, 0}, {SCREEN}, {800, 600, -799, 0}},
      {"one pixel on the screen at the bottom right",
       {800, 600, 1919, 1079},
       {SCREEN},
       {800, 600, 1919, 1079}},
      {"above the screen with its bottom row on it",
       {800, 600, 100, -599},
       {SCREEN},
       {800, 600, 100, -599}},
      {"on a second monitor at negative coordinates",
       {800, 600, -1900, 0},
       {SCREEN, LEFT_MONITOR},
       {800, 600, -1900, 0}},
      {"on the far side of two monitors",
       {800, 600, -1920, 1079},
       {LEFT_MONITOR, SCREEN},
       {800, 600, -1920, 1079}},
      {"no areas to judge by", {800, 600, 5000, 5000}, {}, {800, 600, 5000, 5000}},
      // Off every area: 200 columns of the top edge come on, and 30 rows.
      {"left of the screen", {800, 600, -1900, 0}, {SCREEN}, {800, 600, -600, 0}},
      {"right of and below the screen", {800, 600, 5000, 5000}, {SCREEN}, {800, 600, 1720, 1050}},
      {"just off the right edge", {800, 600, 1920, 100}, {SCREEN}, {800, 600, 1720, 100}},
      {"just above the screen", {800, 600, 100, -600}, {SCREEN}, {800, 600, 100, 0}},
      {"far above and left", {800, 600, -5000, -5000}, {SCREEN}, {800, 600, -600, 0}},
      {"below the work area, over the task bar",
       {800, 600, 100, 1045},
       {WORK_AREA},
       {800, 600, 100, 1010}},
      {"a window narrower than the title bar shows whole across",
       {150, 20, -1000, 2000},
       {SCREEN},
       {150, 20, 0, 1060}},
      {"onto the nearer of two monitors",
       {800, 600, -4000, 100},
       {SCREEN, LEFT_MONITOR},
       {800, 600, -2520, 100}},
      {"onto the monitor nearer below",
       {800, 600, -100, 3000},
       {LEFT_MONITOR, SCREEN},
       {800, 600, -100, 1050}},
      {"equally near: the first",
       {800, 600, -400, 2000},
       {SCREEN, LEFT_MONITOR},
       {800, 600, -400, 1050}},
      {"an empty area shows nothing",
       {800, 600, 5000, 5000},
       {{0, 0, 0, 0}, SCREEN},
       {800, 600, 1720, 1050}},
      {"as large as int holds, on the screen",
       {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
       {{-10, -10, 10, 10}},
       {INT_MAX, INT_MAX, INT_MIN, INT_MIN}},
      {"as large as int holds, off the screen",
       {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
       {{INT_MAX - 10, INT_MAX - 10, 10, 10}},
       {INT_MAX, INT_MAX, 0, INT_MAX - 10}},
      {"off the screen at the far end of int",
       {800, 600, INT_MAX, INT_MAX},
       {SCREEN},
       {800, 600, 1720, 1050}},
  };
  for (const auto& test : cases) {
    // The checks below share their lines among all rows, so the trace is what tells which row
    // failed.
    SCOPED_TRACE(test.name);
    const window_geometry placed = place_on_a_screen(test.saved, test.shown_on);
    EXPECT_EQ(placed.width, test.expected.width);
    EXPECT_EQ(placed.height, test.expected.height);
    EXPECT_EQ(placed.x, test.expected.x);
    EXPECT_EQ(placed.y, test.expected.y);
  }
}

// A window larger than the area it lands on is reduced to that area, in the
// direction where it is larger only; a window that fits, however near the
// limit, keeps its size exactly. The position rule still holds.
TEST(fit_on_a_screen, reduces_only_a_size_larger_than_the_area_it_lands_on) {
  // The size is cut first and the position judged afterwards with the new size. At x -25000 a
  // width of 30000 covers the screen, but cut to 1920 it ends at -23080, so it moves to 200 - 1920
  // = -1720. Between monitors the larger share decides: from x -1800 a width of 3000 has 1800
  // columns on the left monitor and 1200 on the other, so the left one's 1920 is the limit, while
  // the height of 1000 fits and stays.
  const struct {
    const char* name;
    window_geometry saved;
    areas shown_on;
    window_geometry expected;
  } cases[] = {
      {"fits", {800, 600, 100, 100}, {SCREEN}, {800, 600, 100, 100}},
      {"exactly the screen's size", {1920, 1080, 0, 0}, {SCREEN}, {1920, 1080, 0, 0}},
      {"fits, partly off the screen", {1900, 1000, 1000, 500}, {SCREEN}, {1900, 1000, 1000, 500}},
      {"far larger than the screen", {30000, 30000, 0, 0}, {SCREEN}, {1920, 1080, 0, 0}},
      {"one pixel wider", {1921, 600, 100, 100}, {SCREEN}, {1920, 600, 100, 100}},
      {"one pixel taller", {800, 1081, 100, 100}, {SCREEN}, {800, 1080, 100, 100}},
      {"taller than the work area", {800, 1080, 0, 0}, {WORK_AREA}, {800, 1040, 0, 0}},
      {"no areas to judge by", {30000, 30000, 0, 0}, {}, {30000, 30000, 0, 0}},
      {"larger, starting far left: reduced, then moved onto the screen",
       {30000, 30000, -25000, 0},
       {SCREEN},
       {1920, 1080, -1720, 0}},
      {"larger and off every screen: reduced, then moved",
       {30000, 30000, 5000, 5000},
       {SCREEN},
       {1920, 1080, 1720, 1050}},
      {"mostly on the smaller of two monitors: that one's size",
       {3000, 1000, -1800, 0},
       {{0, 0, 3840, 2160}, LEFT_MONITOR},
       {1920, 1000, -1800, 0}},
      {"mostly on the larger of two monitors: that one's size",
       {5000, 5000, -100, 0},
       {LEFT_MONITOR, {0, 0, 3840, 2160}},
       {3840, 2160, -100, 0}},
      {"as large as int holds",
       {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
       {SCREEN},
       {1920, 1080, -1720, 0}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const window_geometry placed = fit_on_a_screen(test.saved, test.shown_on);
    EXPECT_EQ(placed.width, test.expected.width);
    EXPECT_EQ(placed.height, test.expected.height);
    EXPECT_EQ(placed.x, test.expected.x);
    EXPECT_EQ(placed.y, test.expected.y);
  }
}

// The load requests the moved position; what the file says otherwise, and
// parts that are not plain numbers, reach the window as they are.
TEST(load_window_settings, moves_a_saved_position_that_no_screen_shows) {
  // Keys left out of the file take the defaults, 800x600 at 100, 100, as the expected requests
  // show. The plus sign in a request is a separator, so x -600 is written "+-600". A string of
  // digits is placed like a number, but "+5000" is not plain: it passes through with its own sign,
  // giving "++5000", and the y beside it stays 5000 too, unmoved.
  const struct {
    const char* name;
    const char* file;
    areas shown_on;
    std::string request;
  } cases[] = {
      {"left of the only screen", R"({"x": -1900, "y": 0})", {SCREEN}, "800x600+-600+0"},
      {"on a monitor left of the first",
       R"({"x": -1900, "y": 0})",
       {SCREEN, LEFT_MONITOR},
       "800x600+-1900+0"},
      {"far right and below",
       R"({"width": 640, "height": 480, "x": 5000, "y": 5000})",
       {SCREEN},
       "640x480+1720+1050"},
      {"strings of digits", R"({"x": "5000", "y": "5000"})", {SCREEN}, "800x600+1720+1050"},
      {"a string that is no plain number",
       R"({"x": "+5000", "y": "5000"})",
       {SCREEN},
       "800x600++5000+5000"},
      {"no screen known", R"({"x": 5000, "y": 5000})", {}, "800x600+5000+5000"},
      {"far larger than the screen",
       R"({"width": 30000, "height": 30000, "x": 0, "y": 0})",
       {SCREEN},
       "1920x1080+0+0"},
      {"larger in width alone", R"({"width": 2500, "x": 10, "y": 20})", {SCREEN}, "1920x600+10+20"},
      {"a size as large as the screen",
       R"({"width": 1920, "height": 1080})",
       {SCREEN},
       "1920x1080+100+100"},
      {"larger, in strings of digits",
       R"({"width": "30000", "height": "700"})",
       {SCREEN},
       "1920x700+100+100"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Made anew for each row and before the file is written, so that no row finds the settings of
    // the one before.
    scoped_temp_cwd scratch;
    write_file(SETTINGS_FILE, test.file);
    fake_window window;
    window.areas = test.shown_on;
    // Accepts every request, since the default judge would reject "800x600++5000+5000" at its
    // second plus sign and this test is about what gets requested, not what Tk makes of it.
    window.judge = [](const std::string&) { return std::nullopt; };
    std::ostringstream out;
    load_window_settings(window.port(), out);
    // Moving or shrinking a window is silent: the load reports nothing about it.
    EXPECT_EQ(out.str(), "");
    // Comparing the whole list also proves that the load asks just once, with the position already
    // corrected, rather than requesting the saved one first.
    EXPECT_EQ(window.requests, std::vector<std::string>{test.request});
  }
}

}  // namespace
