// The window started on a folder given to the program, and F5 before any walk.
#include <gtest/gtest.h>
// After gtest: Xlib, which Tk and the window's header bring, defines macros
// (None, Bool) that gtest uses as names.
#include <tk.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/size_text.h"
#include "app/browse_flow.h"
#include "app/main_window.h"
#include "app/path_text.h"
#include "tests/app/gui_fixture.h"
#include "tests/app/system_encoding.h"

namespace {

namespace fs = std::filesystem;
using rows_type = std::vector<std::vector<std::string>>;

constexpr char ERROR_PREFIX[] = "folder_analyzer: ";

}  // namespace

class window_start_test : public gui_test {};

// A folder given at start is walked as a Browse that chose it: the same walk
// line, rows, totals and focus, without the chooser; F5 walks it again.
TEST_F(window_start_test, a_folder_given_at_start_is_walked_as_a_browse_that_chose_it) {
  const temp_tree tree;
  tree.file("top", 10);
  tree.file("a/one", 1);
  tree.file("b/two", 100);

  run_during_next_walk("set ::count_during [.total_file_count_label cget -text]");
  testing::internal::CaptureStderr();
  ASSERT_EQ(start_with_arguments(window->browse, {tree.root().native()}), TCL_OK)
      << Tcl_GetStringResult(interp);
  eval({"update", "idletasks"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(eval({"set", "::count_during"}), WALK_LINE_PREFIX + text_of(tree.root()));
  EXPECT_EQ(eval({"set", "::test_chooser_calls"}), "0");
  const rows_type started = rows();
  const std::string count = label_text(window->total_file_count_label);
  const std::string size = label_text(window->total_size_label);
  EXPECT_EQ(count, "Total file count: 3");
  EXPECT_EQ(size, "Total size: " + format_size(111));
  EXPECT_EQ(started.size(), 3U);
  EXPECT_EQ(eval({"focus", "-lastfor", window->root}), window->treeview);

  browse(tree.root());
  EXPECT_EQ(rows(), started);
  EXPECT_EQ(label_text(window->total_file_count_label), count);
  EXPECT_EQ(label_text(window->total_size_label), size);

  // F5 walks the folder given, not the chooser.
  rebuild_window(SCALING_96_DPI);
  ASSERT_EQ(start_with_arguments(window->browse, {tree.root().native()}), TCL_OK);
  tree.file("c/three", 1000);
  eval({"::folder_analyzer::walk_again"});
  eval({"update", "idletasks"});
  EXPECT_EQ(eval({"set", "::test_chooser_calls"}), "0");
  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 4");
  EXPECT_EQ(rows().size(), 4U);
}

// A name that is not text in the locale, or that Tcl would read as markup,
// reaches the walk as the bytes given.
TEST_F(window_start_test, a_folder_given_at_start_is_found_whatever_its_name_and_locale) {
  for (const char* encoding : {"iso8859-1", "utf-8"}) {
    SCOPED_TRACE(encoding);
    const scoped_system_encoding guard(encoding);
    const temp_tree base;
    const std::string name = "caf\xE9 {x} $y [z] \\n";
    base.file(name + "/a", 3);
    base.file(name + "/sub \xFF/b", 5);

    ASSERT_EQ(start_with_arguments(window->browse, {(base.root() / name).native()}), TCL_OK)
        << Tcl_GetStringResult(interp);
    const std::string top = display_text((base.root() / name).native());
    EXPECT_EQ(rows(),
              (rows_type{{top, "1", format_size(3)}, {top + "/sub \\xFF", "1", format_size(5)}}));
    EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 2");
  }
}

// A path that is not a folder, or more than one word, opens the window as
// without any, with one line on standard error that also shows in the
// totals' place until the next key.
TEST_F(window_start_test, a_start_on_what_is_not_one_folder_says_so_and_opens_the_window_as_usual) {
  const temp_tree tree;
  tree.file("plain file", 4);
  tree.folder("second");
  const std::string file = (tree.root() / "plain file").native();
  const std::string missing = (tree.root() / "gone\xFF").native();
  bool walked = false;
  window->browse.scan = [&walked](const std::string&, folder_row_list&, const scan_options&) {
    walked = true;
    return scan_totals{};
  };
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{file}, "Not a folder: \"" + display_text(file) + "\""},
      {{missing}, "Not a folder: \"" + display_text(missing) + "\""},
      {{""}, "Not a folder: \"\""},
      {{tree.root().native(), (tree.root() / "second").native()},
       "Expected one folder to analyze, got 2 arguments"},
      {{tree.root().native(), file, file}, "Expected one folder to analyze, got 3 arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(start_with_arguments(window->browse, c.arguments), TCL_OK)
        << Tcl_GetStringResult(interp);
    eval({"update", "idletasks"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ERROR_PREFIX + c.line + "\n");
    EXPECT_EQ(label_text(window->total_file_count_label), c.line);
    EXPECT_EQ(label_text(window->total_size_label), "");
    EXPECT_FALSE(walked);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(eval({"set", "::test_chooser_calls"}), "0");
    EXPECT_EQ(eval({window->browse_button, "instate", "disabled"}), "0");
    eval({"event", "generate", window->treeview, "<KeyPress>", "-keysym", "a"});
    EXPECT_EQ(label_text(window->total_file_count_label), "");
  }
}

// Nothing given: the window is as it always starts.
TEST_F(window_start_test, a_start_without_arguments_changes_nothing) {
  const std::string children = eval({"winfo", "children", "."});
  testing::internal::CaptureStderr();
  EXPECT_EQ(start_with_arguments(window->browse, {}), TCL_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(label_text(window->total_file_count_label), "");
  EXPECT_EQ(label_text(window->total_size_label), "");
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(eval({"winfo", "children", "."}), children);
  EXPECT_EQ(eval({"set", "::test_chooser_calls"}), "0");
}

// A message in the place of the totals longer than the window is wide wraps
// within the window's width, as the window resizes, and starts with a
// capital.
TEST_F(window_start_test, a_long_message_in_the_totals_place_wraps_within_the_window) {
  const temp_tree tree;
  const fs::path missing = tree.root() / std::string(150, 'x') / "gone";
  const auto window_width = [&] {
    eval({"update"});
    return std::stoi(eval({"winfo", "width", window->root}));
  };
  eval({"wm", "geometry", window->root, "800x600"});
  testing::internal::CaptureStderr();
  browse(missing);
  (void)testing::internal::GetCapturedStderr();
  const std::string& label = window->total_file_count_label;
  ASSERT_TRUE(label_text(label).starts_with("The scan failed, the previous results stay: "))
      << label_text(label);
  for (const char* geometry : {"800x600", "1100x600", "700x600"}) {
    SCOPED_TRACE(geometry);
    eval({"wm", "geometry", window->root, geometry});
    const int width = window_width();
    EXPECT_EQ(eval({label, "cget", "-wraplength"}), eval({"winfo", "width", window->table_frame}));
    EXPECT_LE(std::stoi(eval({"winfo", "reqwidth", label})), width);
    // More than one line: taller than the blank second label of one line.
    EXPECT_GT(std::stoi(eval({"winfo", "reqheight", label})),
              std::stoi(eval({"winfo", "reqheight", window->total_size_label})));
  }
}
