// Keys typed in the window: F5 before any walk, and finding a row by typing
// its folder's name. Part of window_input_test, on an X server of its own,
// since keys go to the window that has the focus.
#include <gtest/gtest.h>
// After gtest: Xlib, which Tk and the window's header bring, defines macros
// (None, Bool) that gtest uses as names.
#include <tk.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/path_text.h"
#include "tests/app/gui_fixture.h"

namespace {

class window_keys_test : public gui_test {
 protected:
  // Gives the table the keyboard focus; key events go to the focus window only.
  void focus_table() {
    eval({"focus", "-force", window->treeview});
    eval({"update"});
    eval({"focus", "-force", window->treeview});
  }

  // Types one key into the table as the keyboard would: keysym with the
  // modifier state (1 Shift, 4 Control).
  void type(const std::string& keysym, int state = 0) {
    focus_table();
    eval({"event", "generate", window->treeview, "<KeyPress>", "-keysym", keysym, "-state",
          std::to_string(state)});
    eval({"event", "generate", window->treeview, "<KeyRelease>", "-keysym", keysym, "-state",
          std::to_string(state)});
    eval({"update"});
  }

  // The last name of the folder of the selected row ("" for none, "*" for
  // more than one).
  std::string selected_name() {
    const std::string selection = eval({window->treeview, "selection"});
    if (selection.empty()) return "";
    if (selection.find(' ') != std::string::npos) return "*";
    std::string folder;
    EXPECT_TRUE(row_folder(window->table, selection, folder)) << selection;
    return std::string(last_name(folder));
  }

  std::string chooser_calls() { return eval({"set", "::test_chooser_calls"}); }
};

// Sorted by Folder the rows are, by their last names: Top, Banana, apple,
// bean, berry, cherry (the tree's folder sorts as "Top" below it).
void add_fruit_folders(const temp_tree& tree) {
  tree.files({{"Top/t", 1},
              {"Top/apple/a", 1},
              {"Top/Banana/b", 1},
              {"Top/berry/b", 1},
              {"Top/cherry/c", 1},
              {"Top/apple/bean/b", 1}});
}

}  // namespace

// F5 before any walk asks for a folder as Browse does, in every new window;
// once a folder is chosen it walks that one again without asking.
TEST_F(window_keys_test, f5_before_any_walk_opens_the_chooser) {
  const temp_tree tree;
  tree.file("a/one", 1);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first window" : "after a restart");
    if (start > 0) rebuild_window(SCALING_96_DPI);
    focus_table();
    Tcl_SetVar(interp, "test_chooser_answer", "", TCL_GLOBAL_ONLY);
    type("F5");
    EXPECT_EQ(chooser_calls(), "1");
    EXPECT_TRUE(rows().empty());
    type("F5");
    EXPECT_EQ(chooser_calls(), "2");

    Tcl_SetVar2Ex(interp, "test_chooser_answer", nullptr, text_obj(tree.root().native()),
                  TCL_GLOBAL_ONLY);
    type("F5");
    EXPECT_EQ(chooser_calls(), "3");
    EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 1");
    tree.file("b/two", 1);
    type("F5");
    EXPECT_EQ(chooser_calls(), "3");
    EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 2");
    std::filesystem::remove_all(tree.root() / "b");
  }
}

// Typed letters select the next row in the order shown, wrapping round,
// whose folder's last name starts with them, whatever their case; the top
// folder goes by its own last name too.
TEST_F(window_keys_test, typing_selects_the_next_row_whose_name_starts_with_the_text) {
  const temp_tree tree;
  add_fruit_folders(tree);
  browse(tree.root() / "Top");
  click_heading("Folder");
  focus_table();
  // Every key starts a new text.
  window->keys.find_pause = std::chrono::milliseconds(0);

  type("c");
  EXPECT_EQ(selected_name(), "cherry");
  std::vector<std::string> found;
  for (int i = 0; i < 4; ++i) {
    type("b");
    found.push_back(selected_name());
  }
  EXPECT_EQ(found, (std::vector<std::string>{"Banana", "bean", "berry", "Banana"}));
  type("B", 1);
  EXPECT_EQ(selected_name(), "bean");
  type("t");
  EXPECT_EQ(selected_name(), "Top");
  // Nothing starts so: the selection stays.
  type("z");
  EXPECT_EQ(selected_name(), "Top");
  // The focus moved with the selection: Down goes on from the row found.
  type("a");
  type("Down");
  EXPECT_EQ(selected_name(), "bean");

  // In the other order the next row is another one.
  click_heading("Folder");
  type("c");
  type("b");
  EXPECT_EQ(selected_name(), "berry");
}

// Keys that come within the pause make one text; the row it found is tried
// first for each longer text. A pause starts a new text.
TEST_F(window_keys_test, keys_within_the_pause_make_one_text) {
  const temp_tree tree;
  add_fruit_folders(tree);
  browse(tree.root() / "Top");
  click_heading("Folder");
  focus_table();
  window->keys.find_pause = std::chrono::hours(1);

  type("b");
  EXPECT_EQ(selected_name(), "Banana");
  type("E", 1);
  EXPECT_EQ(selected_name(), "bean");
  type("r");
  EXPECT_EQ(selected_name(), "berry");
  // "berryx" names no folder: berry stays selected.
  type("x");
  EXPECT_EQ(selected_name(), "berry");

  // The pause has passed.
  window->keys.last_typed -= std::chrono::hours(2);
  type("a");
  EXPECT_EQ(selected_name(), "apple");
  // A space within a text is part of it; "a " names no folder here.
  type("space");
  EXPECT_EQ(selected_name(), "apple");
}

// The keys the table had keep their meaning: the arrows move, Ctrl+A
// selects every row, a space outside a text is not typing.
TEST_F(window_keys_test, keys_the_table_uses_keep_their_meaning) {
  const temp_tree tree;
  add_fruit_folders(tree);
  browse(tree.root() / "Top");
  click_heading("Folder");
  focus_table();
  window->keys.find_pause = std::chrono::hours(1);

  type("Home");
  EXPECT_EQ(selected_name(), "Top");
  type("Down");
  EXPECT_EQ(selected_name(), "Banana");
  type("a", 4);
  EXPECT_EQ(selected_name(), "*");
  type("Up");
  EXPECT_EQ(selected_name(), "Top");
  EXPECT_TRUE(window->keys.typed.empty());
  type("space");
  EXPECT_TRUE(window->keys.typed.empty());
  type("End");
  EXPECT_EQ(selected_name(), "cherry");
}

// The row found is scrolled into view.
TEST_F(window_keys_test, the_row_found_is_scrolled_into_view) {
  const temp_tree tree;
  for (int i = 0; i < 60; ++i) tree.file("Top/f" + std::to_string(100 + i) + "/x", 1);
  tree.file("Top/zeta/x", 1);
  browse(tree.root() / "Top");
  click_heading("Folder");
  focus_table();
  const std::string last = row_ids().back();
  ASSERT_EQ(eval({window->treeview, "bbox", last}), "");
  type("z");
  EXPECT_EQ(selected_name(), "zeta");
  EXPECT_NE(eval({window->treeview, "bbox", last}), "");
}
