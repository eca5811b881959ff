// The window's layout: sizes scaled to the display, steady number columns,
// the minimum size.
#include <gtest/gtest.h>
#include <tk.h>

#include <cmath>
#include <fstream>
#include <string>

#include "app/tcl_objects.h"
#include "tests/app/gui_fixture.h"

namespace {

long long number(const std::string& text) {
  return std::stoll(text);
}

}  // namespace

class window_layout_test : public gui_test {};

TEST_F(window_layout_test, layout_scale_is_the_dpi_over_96_in_quarter_steps_never_below_1) {
  struct {
    double tk_scaling;
    double scale;
  } cases[] = {
      {96.0 / 72, 1.0},   {100.0 / 72, 1.0}, {72.0 / 72, 1.0},    {0.0, 1.0},    {-3.0, 1.0},
      {120.0 / 72, 1.25}, {144.0 / 72, 1.5}, {192.0 / 72, 2.0},   {2.6667, 2.0}, {2.672, 2.0},
      {288.0 / 72, 3.0},  {1e9, 16.0},       {std::nan(""), 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(layout_scale(c.tk_scaling), c.scale) << c.tk_scaling;
}

// At 96 dpi every size is exactly the one the layout gives; at higher dpi
// each is that size times the dpi over 96.
TEST_F(window_layout_test, row_height_column_widths_and_paddings_follow_the_display_scaling) {
  struct {
    double tk_scaling;
    std::string row_height, folder_width, number_width, title_pady, button_padx, count_pady,
        size_pady, frame_padx;
  } cases[] = {
      {SCALING_96_DPI, "25", "400", "100", "15", "20", "10 2", "2 10", "20"},
      {SCALING_96_DPI * 1.5, "38", "600", "150", "23", "30", "15 3", "3 15", "30"},
      {SCALING_96_DPI * 2, "50", "800", "200", "30", "40", "20 4", "4 20", "40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tk_scaling);
    rebuild_window(c.tk_scaling);
    const std::string& tree = window->treeview;
    EXPECT_EQ(eval({"ttk::style", "configure", "Treeview", "-rowheight"}), c.row_height);
    EXPECT_EQ(eval({tree, "column", "Folder", "-width"}), c.folder_width);
    EXPECT_EQ(eval({tree, "column", "File Count", "-width"}), c.number_width);
    EXPECT_EQ(eval({tree, "column", "Total Size", "-width"}), c.number_width);
    EXPECT_EQ(eval({"dict", "get", eval({"pack", "info", window->title_label}), "-pady"}),
              c.title_pady);
    EXPECT_EQ(eval({"dict", "get", eval({"pack", "info", window->browse_button}), "-padx"}),
              c.button_padx);
    EXPECT_EQ(
        eval({"dict", "get", eval({"pack", "info", window->total_file_count_label}), "-pady"}),
        c.count_pady);
    EXPECT_EQ(eval({"dict", "get", eval({"pack", "info", window->total_size_label}), "-pady"}),
              c.size_pady);
    EXPECT_EQ(eval({"dict", "get", eval({"pack", "info", window->table_frame}), "-padx"}),
              c.frame_padx);
    // The fonts are in points and scale by themselves; the rows keep room for them.
    const long long line_height = number(eval({"font", "metrics", "Helvetica 10", "-linespace"}));
    EXPECT_GE(number(c.row_height), line_height);
  }
}

TEST_F(window_layout_test, number_columns_keep_their_width_and_fit_their_texts) {
  const std::string& tree = window->treeview;
  const long long min_width = number(eval({tree, "column", "File Count", "-minwidth"}));
  EXPECT_EQ(eval({tree, "column", "Total Size", "-minwidth"}), std::to_string(min_width));
  for (const char* heading : {"File Count", "Total Size"}) {
    EXPECT_GT(min_width, number(eval({"font", "measure", "Helvetica 10 bold", heading})))
        << heading;
  }
  EXPECT_GT(min_width, number(eval({"font", "measure", "Helvetica 10", "1023.99 KB"})));
  EXPECT_LE(min_width, 100);  // the start width holds them at 96 dpi

  insert_row("/a", "1", "1023.99 KB");
  struct {
    const char* geometry;
  } cases[] = {{"1280x700+0+0"}, {"900x600+0+0"}, {"300x200+0+0"}, {"1600x900+0+0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.geometry);
    ASSERT_FALSE(window->settings_port.request_geometry(c.geometry).has_value());
    eval({"update"});
    const long long tree_width = number(eval({"winfo", "width", tree}));
    const long long folder = number(eval({tree, "column", "Folder", "-width"}));
    EXPECT_EQ(eval({tree, "column", "File Count", "-width"}), "100");
    EXPECT_EQ(eval({tree, "column", "Total Size", "-width"}), "100");
    // Folder takes the rest, and all three columns are inside the table.
    EXPECT_GE(folder, 150);
    EXPECT_LE(folder + 200, tree_width);
    EXPECT_GE(folder + 200, tree_width - 4);  // only the table's border beside them
  }
}

TEST_F(window_layout_test, minimum_size_keeps_header_button_labels_and_rows_visible) {
  for (int i = 0; i < 20; ++i) insert_row("/row " + std::to_string(i), "1", "1.0 KB");
  eval({"wm", "geometry", ".", "10x10+0+0"});
  eval({"update"});
  const std::string minimum = eval({"wm", "minsize", "."});
  const std::string size = eval({"winfo", "width", "."}) + " " + eval({"winfo", "height", "."});
  EXPECT_EQ(size, minimum);
  const long long window_height = number(eval({"winfo", "height", "."}));
  for (const std::string* widget : {&window->title_label, &window->browse_button,
                                    &window->total_file_count_label, &window->total_size_label}) {
    EXPECT_EQ(eval({"winfo", "ismapped", *widget}), "1") << *widget;
    EXPECT_LE(number(eval({"winfo", "y", *widget})) + number(eval({"winfo", "height", *widget})),
              window_height);
  }
  // The first three rows are in view, whole.
  const auto ids = row_ids();
  const long long tree_height = number(eval({"winfo", "height", window->treeview}));
  const long long table_bottom = number(eval({"winfo", "y", window->table_frame})) + tree_height;
  EXPECT_LE(table_bottom, window_height);
  const std::string box = eval({window->treeview, "bbox", ids[2]});
  ASSERT_NE(box, "") << "third row out of view";
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(box.c_str(), "%d %d %d %d", &x, &y, &w, &h), 4);
  EXPECT_LE(y + h, tree_height);
  // So is the title in full.
  EXPECT_GE(number(eval({"winfo", "width", "."})),
            number(eval({"winfo", "reqwidth", window->title_label})));
}

TEST_F(window_layout_test, saved_geometry_below_the_minimum_size_is_raised_to_it) {
  std::ofstream(cwd.root() / "gui_settings.json")
      << R"({"width": 120, "height": 90, "x": 30, "y": 40})";
  rebuild_window(SCALING_96_DPI);
  eval({"update"});
  const std::string minimum = eval({"wm", "minsize", "."});
  EXPECT_EQ(eval({"winfo", "width", "."}) + " " + eval({"winfo", "height", "."}), minimum);
  // And it is saved at that size, not below, at the position asked for. That
  // is the position of the window manager's frame, where there is one; the
  // window's own corner (winfo x, y) lies inside the frame's border.
  const geometry_reading reading = window->settings_port.current_geometry();
  ASSERT_TRUE(reading.geometry.has_value()) << reading.error;
  EXPECT_EQ(
      std::to_string(reading.geometry->width) + " " + std::to_string(reading.geometry->height),
      minimum);
  EXPECT_EQ(std::to_string(reading.geometry->x) + " " + std::to_string(reading.geometry->y),
            "30 40");
}

// A window that starts narrower than its columns (a saved small window)
// still shows both number columns whole: the Folder column gives up the
// width, down to its minimum, and takes it back when the window widens.
TEST_F(window_layout_test, a_narrow_saved_window_keeps_the_number_columns_in_view) {
  struct {
    const char* geometry;
    double scaling;
  } cases[] = {
      {R"({"width": 500, "height": 350, "x": 100, "y": 100})", SCALING_96_DPI},
      {R"({"width": 420, "height": 300, "x": 100, "y": 100})", SCALING_96_DPI},
      {R"({"width": 800, "height": 520, "x": 10, "y": 10})", 2 * SCALING_96_DPI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.geometry);
    std::ofstream(cwd.root() / "gui_settings.json") << c.geometry;
    rebuild_window(c.scaling);
    const std::string& tree = window->treeview;
    const long long count_width = number(eval({tree, "column", "File Count", "-width"}));
    const long long size_width = number(eval({tree, "column", "Total Size", "-width"}));
    const auto check_fits = [&](const char* when) {
      SCOPED_TRACE(when);
      eval({"update"});
      const long long folder = number(eval({tree, "column", "Folder", "-width"}));
      EXPECT_EQ(number(eval({tree, "column", "File Count", "-width"})), count_width);
      EXPECT_EQ(number(eval({tree, "column", "Total Size", "-width"})), size_width);
      EXPECT_GE(folder, std::lround(150 * c.scaling / SCALING_96_DPI));
      // The last column ends inside the table.
      EXPECT_LE(folder + count_width + size_width, number(eval({"winfo", "width", tree})));
    };
    check_fits("at start");
    insert_row("/a", "1", "1.0 Bytes");
    check_fits("with a row");
    eval({"wm", "geometry", ".", "1100x700"});
    eval({"update"});
    EXPECT_GT(number(eval({tree, "column", "Folder", "-width"})),
              number(eval({"winfo", "width", tree})) - count_width - size_width - 10);
    eval({"wm", "geometry", ".", "420x300"});
    check_fits("shrunk again");
  }
}
