// The Tk side of the window settings: geometry requests and readings.
#include <gtest/gtest.h>
#include <tk.h>

#include <string>

#include "app/tcl_objects.h"
#include "tests/app/gui_fixture.h"

TEST_F(gui_test, requested_geometry_reads_back_as_the_same_four_numbers) {
  for (const char* geometry : {"300x200+40+50", "640x480+-20+-30", "500x400+0+0"}) {
    ASSERT_FALSE(window->window.request_geometry(geometry).has_value()) << geometry;
    eval({"update"});
    const geometry_reading reading = window->window.current_geometry();
    ASSERT_TRUE(reading.geometry.has_value()) << reading.error;
    const window_geometry& g = *reading.geometry;
    EXPECT_EQ(std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
                  std::to_string(g.y),
              geometry);
  }
}

TEST_F(gui_test, rejected_geometry_returns_tk_error_text_and_keeps_the_window) {
  for (const char* geometry : {"bogus", "800x", "[destroy .]", "; destroy .", "800x600+1+2 extra"}) {
    const auto error = window->window.request_geometry(geometry);
    ASSERT_TRUE(error.has_value()) << geometry;
    EXPECT_NE(error->find("bad geometry specifier"), std::string::npos) << *error;
    EXPECT_EQ(eval({"winfo", "exists", "."}), "1");
  }
}

// X holds sizes in 16 bits: 65536 reaches the server as 0, which it answers
// with a BadValue error that would end the process through Xlib's default
// handler. (Tk then waits 2 s for a configuration that never comes.)
TEST_F(gui_test, absurd_geometries_never_end_the_process) {
  for (const char* geometry :
       {"1000000000x1000000000", "1000000000x1000000000+1000000000+1000000000", "65536x600", "0x0", "0x600", "-5x10",
        "10x-5", "-800x-600+-100+-100", "9223372036854775807x9223372036854775807",
        "800x600+-1000000000+-1000000000", "800x600+9223372036854775807+9223372036854775807"}) {
    SCOPED_TRACE(geometry);
    (void)window->window.request_geometry(geometry);
    eval({"update"});

    EXPECT_EQ(eval({"winfo", "exists", "."}), "1");
    const geometry_reading reading = window->window.current_geometry();
    EXPECT_TRUE(reading.geometry.has_value()) << reading.error;
  }
  // Still a working window afterwards.
  ASSERT_FALSE(window->window.request_geometry("400x300+10+10").has_value());
  eval({"update"});
  EXPECT_EQ(eval({"winfo", "width", "."}), "400");
}
