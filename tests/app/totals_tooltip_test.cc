// What the tooltips say beyond a row's own cells: the chosen folder's and a
// row's largest subfolders, and what the walk left out, read back from a
// real window through Tcl.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "analysis/size_text.h"
#include "app/main_window.h"
#include "app/window_tooltips.h"
#include "tests/app/gui_fixture.h"
#include "tests/support/temp_tree.h"

namespace {

class totals_tooltip_test : public gui_test {
 protected:
  // Rests the pointer on x y of widget, as the tooltip's bindings see it.
  // The pointer itself goes first to the screen's far corner, off the
  // window, so that no crossing event of it hides the tooltip meanwhile.
  void rest_on(const std::string& widget, const std::string& x, const std::string& y) {
    const int far_x = std::stoi(eval({"winfo", "screenwidth", "."})) -
                      std::stoi(eval({"winfo", "rootx", "."})) - 1;
    const int far_y = std::stoi(eval({"winfo", "screenheight", "."})) -
                      std::stoi(eval({"winfo", "rooty", "."})) - 1;
    eval({"event", "generate", ".", "<Motion>", "-warp", "1", "-x", std::to_string(far_x), "-y",
          std::to_string(far_y)});
    eval({"update"});
    eval({"event", "generate", widget, "<Motion>", "-x", x, "-y", y});
  }

  // The tooltip's text once it shows, waiting for it at most 10 s; "" when
  // it never shows.
  std::string shown_tooltip() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      eval({"after", "20", "set ::test_tooltip_tick 1"});
      eval({"vwait", "::test_tooltip_tick"});
      if (eval({"wm", "state", window->tooltip.toplevel}) == "normal") {
        return eval({window->tooltip.label, "cget", "-text"});
      }
    }
    ADD_FAILURE() << "the tooltip did not show within 10 s";
    return {};
  }

  void hide() {
    eval({"event", "generate", window->treeview, "<Leave>"});
    eval({"event", "generate", window->total_size_label, "<Leave>"});
    eval({"update"});
  }
};

std::string line(const char* name, const char* files, std::uint64_t size) {
  return std::string("\n  ") + name + ": " + files + ", " + format_size(size);
}

// The chosen folder's largest subfolders head its totals' tooltip, the
// largest one holding only subfolders; a link that leads nowhere is a file
// whose size could not be read. The top row's tooltip lists the five
// largest, as its folder is the chosen one.
TEST_F(totals_tooltip_test, list_the_largest_subfolders_and_what_was_left_out) {
  const temp_tree tree;
  tree.files({{"top file", 3},
              {"only subfolders/x/one", 5000},
              {"only subfolders/y/two", 6000},
              {"a/f", 400},
              {"b/f", 300},
              {"b/deeper/f", 200},
              {"c/f", 100},
              {"d/f", 50},
              {"e/f", 10}});
  tree.link("broken link", "nowhere");
  browse(tree.root());
  const std::string largest = "\nLargest subfolders:" + line("only subfolders", "2 files", 11000) +
                              line("b", "2 files", 500) + line("a", "1 file", 400) +
                              line("c", "1 file", 100) + line("d", "1 file", 50);
  const std::string left_out =
      "\nLeft out: 1 file whose size could not be read\n  " + tree.text("broken link");

  rest_on(window->total_size_label, "2", "2");
  EXPECT_EQ(shown_tooltip(), TOTALS_TOOLTIP_PREFIX + tree.text() +
                                 "\nwith its subfolders: " + "10 files, " + format_size(12063) +
                                 largest + line("e", "1 file", 10) + left_out);
  hide();

  const std::string top_row = row_ids().front();
  ASSERT_EQ(eval({window->treeview, "set", top_row, "Folder"}), tree.text());
  const std::string box = eval({window->treeview, "bbox", top_row, "Folder"});
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(box.c_str(), "%d %d %d %d", &x, &y, &w, &h), 4);
  rest_on(window->treeview, std::to_string(x + w / 2), std::to_string(y + h / 2));
  const std::string text = shown_tooltip();
  EXPECT_TRUE(text.ends_with(largest)) << text;
  hide();
}

// Nothing is said of what was left out when nothing was; the counts, the
// first paths, each shown as a row's path is, and how many more.
TEST(left_out_text, says_how_many_and_the_first_paths) {
  EXPECT_EQ(left_out_text({}), "");
  left_out_list one_folder;
  one_folder.folder_count = 1;
  one_folder.folder_paths = {"/t/closed"};
  EXPECT_EQ(left_out_text(one_folder), "\nLeft out: 1 folder that could not be read\n  /t/closed");
  left_out_list many;
  many.folder_count = 7;
  many.folder_paths = {"/t/1", "/t/2", "/t/3", "/t/4", "/t/new\nline"};
  many.file_count = 2;
  many.file_paths = {"/t/a", "/t/b"};
  EXPECT_EQ(left_out_text(many),
            "\nLeft out: 7 folders that could not be read, 2 files whose size could not be read"
            "\n  /t/1\n  /t/2\n  /t/3\n  /t/4\n  /t/new\\x0Aline\n  and 2 more folders"
            "\n  /t/a\n  /t/b");
}

}  // namespace
