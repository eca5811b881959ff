// The Folder cells of real Browses: no row's path text is made until the
// row is drawn or read, every text read back is the one its path shows, and
// the names go with the last row that shows them.
#include "app/path_cells.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/size_text.h"
#include "app/column_sort.h"
#include "app/path_text.h"
#include "app/results_table.h"
#include "tests/app/gui_fixture.h"

namespace {

constexpr int DEPTH = 2000;
// A folder name that shows with escapes: an invalid byte and a tab.
const std::string LEVEL_NAME = "d\xFF\t\xC3\xA9";

class path_cells_test : public gui_test {
 protected:
  // Makes a chain of DEPTH folders with a file in each, and browses it.
  void browse_chain() {
    tree.chain("", LEVEL_NAME, DEPTH, [](int, int folder_fd) {
      const int file = ::openat(folder_fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(file, 0);
      ::close(file);
    });
    browse(tree.root());
  }

  // The chain's rows as they show, from the top down: the path texts the
  // walk builds, escaped as display_text does.
  std::vector<std::string> chain_texts() const {
    std::vector<std::string> texts;
    std::string path = text_of(tree.root());
    for (int depth = 1; depth <= DEPTH; ++depth) {
      path += '/';
      path += LEVEL_NAME;
      texts.push_back(display_text(path));
    }
    return texts;
  }

  // Whether the Folder cell of the row holds its text yet, as Tcl tells it.
  bool has_text(const std::string& row) {
    EXPECT_EQ(eval_texts(interp, {window->treeview, "set", row, "Folder"}), TCL_OK);
    const tcl_ref cell(Tcl_GetObjResult(interp));
    const std::string told =
        eval_objects({text_obj("tcl::unsupported::representation"), cell.get()});
    EXPECT_NE(told.find("path_cell"), std::string::npos) << told;
    return told.find("no string representation") == std::string::npos;
  }

  std::vector<std::string> folders() {
    std::vector<std::string> result;
    for (const auto& row : rows()) result.push_back(row.at(0));
    return result;
  }

  temp_tree tree;
};

TEST_F(path_cells_test, a_deep_browse_makes_a_row_text_only_when_the_row_is_shown_or_read) {
  const std::size_t made_before = path_cell_texts_made();
  browse_chain();
  const std::vector<std::string> ids = row_ids();
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(DEPTH));
  // The rows in view, and no others.
  EXPECT_LE(path_cell_texts_made() - made_before, 60U);
  EXPECT_FALSE(has_text(ids.back()));
  // The table keeps what it needs of each row, not the scan's rows.
  EXPECT_TRUE(window->table.directory_results.empty());
  EXPECT_EQ(window->table.folders.size(), ids.size());

  // Open Folder's bytes are the folder's own.
  std::string folder;
  ASSERT_TRUE(row_folder(window->table, ids.back(), folder));
  std::string native = text_of(tree.root());
  for (int depth = 1; depth <= DEPTH; ++depth) native += "/" + LEVEL_NAME;
  EXPECT_EQ(folder, native);

  const std::vector<std::string> expected = chain_texts();
  const auto shown = rows();
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ASSERT_EQ(shown[i], (std::vector<std::string>{expected[i], "1", format_size(0)})) << i;
  }
  // A row read keeps its text.
  EXPECT_TRUE(has_text(ids.back()));
}

TEST_F(path_cells_test, copies_of_a_deep_browse_give_every_path_and_keep_none) {
  browse_chain();
  const std::vector<std::string> ids = row_ids();
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(DEPTH));
  const std::vector<std::string> expected = chain_texts();

  std::string all;
  for (const std::string& text : expected) {
    if (!all.empty()) all += '\n';
    all += text + "\t1\t" + format_size(0);
  }
  eval({window->treeview, "selection", "set", eval({window->treeview, "children", ""})});
  // The text as the copy hands it over: Tk's own reading of the clipboard
  // cuts a large text into pieces that may split a character.
  eval({"proc", "clipboard", "verb args",
        "if {$verb eq {append}} {set ::test_copied [lindex $args end]}"});
  eval({"::folder_analyzer::copy_rows"});
  const std::string copied = eval({"set", "::test_copied"});
  // Compared whole, without printing megabytes.
  EXPECT_EQ(copied.size(), all.size());
  EXPECT_EQ(
      std::mismatch(copied.begin(), copied.end(), all.begin(), all.end()).first - copied.begin(),
      static_cast<std::ptrdiff_t>(std::min(copied.size(), all.size())));
  EXPECT_FALSE(has_text(ids.back()));
  EXPECT_FALSE(has_text(ids[DEPTH / 2]));

  window->actions.menu_row = ids.back();
  eval({"::folder_analyzer::copy_path"});
  EXPECT_TRUE(eval({"set", "::test_copied"}) == expected.back());
}

TEST_F(path_cells_test, a_folder_sort_makes_no_text_and_orders_as_the_texts_do) {
  browse_chain();
  const std::size_t made_before = path_cell_texts_made();
  const std::vector<std::uint32_t> descending =
      sorted_order(window->table, table_column::folder, true);
  EXPECT_EQ(path_cell_texts_made(), made_before);
  ASSERT_EQ(descending.size(), static_cast<std::size_t>(DEPTH));
  for (std::size_t i = 0; i < descending.size(); ++i) ASSERT_EQ(descending[i], DEPTH - 1 - i) << i;

  // Siblings whose names order against the separator both ways.
  const temp_tree names;
  for (const char* folder : {"a", "a/b", "a-b", "a b/c", "a.b", "a0", "a\xFF", "a\x01/x",
                             "\xC3\xA9", "\\x41", "a/b/c", "a/\x7F"}) {
    names.file(std::string(folder) + "/file", 1);
  }
  browse(names.root());
  click_heading("Folder");
  std::vector<std::string> ascending = folders();
  ASSERT_EQ(ascending.size(), 12U);
  std::vector<std::string> texts = ascending;
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(ascending, texts);
  click_heading("Folder");
  std::reverse(texts.begin(), texts.end());
  EXPECT_EQ(folders(), texts);
}

TEST_F(path_cells_test, names_go_with_the_last_row_that_shows_them) {
  const std::size_t held_before = path_names_held();
  tree.file("a/file", 1);
  browse(tree.root());
  EXPECT_EQ(path_names_held(), held_before + 1);
  // A new Browse frees the old rows' names, a failed one keeps the shown
  // ones, a cancelled chooser changes nothing.
  browse(tree.root() / "a");
  EXPECT_EQ(path_names_held(), held_before + 1);
  testing::internal::CaptureStderr();
  browse(tree.root() / "gone");
  eval({"update"});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(path_names_held(), held_before + 1);
  EXPECT_EQ(rows().size(), 1U);
  browse(std::string_view());
  EXPECT_EQ(path_names_held(), held_before + 1);
  // Closing the window frees them.
  rebuild_window(SCALING_96_DPI);
  EXPECT_EQ(path_names_held(), held_before);
}

}  // namespace
