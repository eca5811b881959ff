// The Tk side of the window settings: geometry requests and readings.
#include <gtest/gtest.h>
#include <tk.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/tcl_objects.h"
#include "app/tk_window_port.h"
#include "tests/app/gui_fixture.h"

class window_port_test : public gui_test {};

TEST_F(window_port_test, requested_geometry_reads_back_as_the_same_four_numbers) {
  for (const char* geometry : {"900x700+40+50", "640x480+-20+-30", "700x500+0+0"}) {
    ASSERT_FALSE(window->settings_port.request_geometry(geometry).has_value()) << geometry;
    eval({"update"});
    const geometry_reading reading = window->settings_port.current_geometry();
    ASSERT_TRUE(reading.geometry.has_value()) << reading.error;
    const window_geometry& g = *reading.geometry;
    EXPECT_EQ(std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
                  "+" + std::to_string(g.y),
              geometry);
  }
}

TEST_F(window_port_test, rejected_geometry_returns_tk_error_text_and_keeps_the_window) {
  for (const char* geometry :
       {"bogus", "800x", "[destroy .]", "; destroy .", "800x600+1+2 extra"}) {
    const auto error = window->settings_port.request_geometry(geometry);
    ASSERT_TRUE(error.has_value()) << geometry;
    EXPECT_NE(error->find("bad geometry specifier"), std::string::npos) << *error;
    EXPECT_EQ(eval({"winfo", "exists", "."}), "1");
  }
}

// X holds sizes in 16 bits: 65536 reaches the server as 0, which it answers
// with a BadValue error that would end the process through Xlib's default
// handler. (Tk then waits 2 s for a configuration that never comes.)
TEST_F(window_port_test, absurd_geometries_never_end_the_process) {
  for (const char* geometry :
       {"1000000000x1000000000", "1000000000x1000000000+1000000000+1000000000", "65536x600", "0x0",
        "0x600", "-5x10", "10x-5", "-800x-600+-100+-100", "9223372036854775807x9223372036854775807",
        "800x600+-1000000000+-1000000000", "800x600+9223372036854775807+9223372036854775807"}) {
    SCOPED_TRACE(geometry);
    (void)window->settings_port.request_geometry(geometry);
    eval({"update"});

    EXPECT_EQ(eval({"winfo", "exists", "."}), "1");
    const geometry_reading reading = window->settings_port.current_geometry();
    EXPECT_TRUE(reading.geometry.has_value()) << reading.error;
  }
  // Still a working window afterwards.
  ASSERT_FALSE(window->settings_port.request_geometry("700x500+10+10").has_value());
  eval({"update"});
  EXPECT_EQ(eval({"winfo", "width", "."}), "700");
}

// X holds sizes and positions in 16 bits; larger ones are refused before Tk
// sees them (written as a settings string, they are still text Tk accepts).
TEST_F(window_port_test, geometries_beyond_x_are_refused_with_the_number_named) {
  struct {
    const char* geometry;
    std::optional<std::string> beyond;
  } cases[] = {
      {"32767x32767+32767+-32767", std::nullopt},
      {"800x600", std::nullopt},
      {"+10+20", std::nullopt},
      {"=800x600+1+2", std::nullopt},
      {"65536x600+100+100", "65536"},
      {"800x32768", "32768"},
      {"800x600+40000+0", "40000"},
      {"800x600+0+-99999", "99999"},
      {"800x600-0-40000", "40000"},
      {"=99999999999999999999999x600", "99999999999999999999999"},
      {"000000000000032767x600", std::nullopt},
      {"bogus 99999", std::nullopt},  // not a geometry: Tk's own error
  };
  for (const auto& c : cases) {
    EXPECT_EQ(geometry_beyond_x(c.geometry), c.beyond) << c.geometry;
  }
  const auto error = window->settings_port.request_geometry("65536x600+100+100");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("65536"), std::string::npos) << *error;
}

// A width of 65536 from the settings file once left a 1x1 window that was
// saved and reopened as such. Wider than the screen, it now opens as wide
// as the screen; the port itself still refuses it (above).
TEST_F(window_port_test, settings_size_beyond_x_opens_as_wide_as_the_screen) {
  std::ofstream(cwd.root() / "gui_settings.json")
      << R"({"width": 65536, "height": 600, "x": 10, "y": 10})";
  std::ostringstream out;
  load_window_settings(window->settings_port, out);
  eval({"update"});
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(eval({"winfo", "width", "."}), eval({"winfo", "screenwidth", "."}));
  EXPECT_EQ(eval({"winfo", "height", "."}), "600");
}

// The saved size is never below the window's minimum size, even when the
// window is smaller at the moment of the save.
TEST_F(window_port_test, current_geometry_is_never_below_the_minimum_size) {
  ASSERT_FALSE(window->settings_port.request_geometry("640x480+10+10").has_value());
  eval({"update"});
  eval({"wm", "minsize", ".", "700", "520"});  // the window stays 640x480 until the next update
  ASSERT_EQ(eval({"winfo", "width", "."}), "640");
  const geometry_reading reading = window->settings_port.current_geometry();
  ASSERT_TRUE(reading.geometry.has_value()) << reading.error;
  EXPECT_EQ(reading.geometry->width, 700);
  EXPECT_EQ(reading.geometry->height, 520);
}

// The port tells the screen as the one visible area, and a saved position
// that no part of the screen shows opens moved onto it, 200 x 30 pixels of
// its top edge in view at the nearest corner.
TEST_F(window_port_test, a_saved_position_off_the_screen_opens_on_it) {
  const long long screen_width = std::stoll(eval({"winfo", "screenwidth", "."}));
  const long long screen_height = std::stoll(eval({"winfo", "screenheight", "."}));
  const std::vector<screen_area> areas = window->settings_port.visible_areas();
  ASSERT_EQ(areas.size(), 1U);
  EXPECT_EQ(areas[0].x, 0);
  EXPECT_EQ(areas[0].y, 0);
  EXPECT_EQ(areas[0].width, screen_width);
  EXPECT_EQ(areas[0].height, screen_height);

  std::ofstream(cwd.root() / "gui_settings.json")
      << R"({"width": 640, "height": 480, "x": 5000, "y": 5000})";
  std::ostringstream out;
  load_window_settings(window->settings_port, out);
  eval({"update"});
  EXPECT_EQ(out.str(), "");
  const geometry_reading reading = window->settings_port.current_geometry();
  ASSERT_TRUE(reading.geometry.has_value()) << reading.error;
  const long long x = reading.geometry->x;
  const long long y = reading.geometry->y;
  // A window manager puts its frame around the window and may move it to fit
  // the frame; the window still shows 200 x 30 pixels or more, near the
  // corner. Without one, the frame is the window, exactly where it was sent.
  const bool framed = std::stoll(eval({"winfo", "rooty", "."})) != y;
  if (framed) {
    EXPECT_LE(x, screen_width - 200);
    EXPECT_GE(x, screen_width - 200 - 64);
    EXPECT_LE(y, screen_height - 30);
    EXPECT_GE(y, screen_height - 30 - 64);
  } else {
    EXPECT_EQ(x, screen_width - 200);
    EXPECT_EQ(y, screen_height - 30);
  }
}
