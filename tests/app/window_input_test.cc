// The row tooltip, the keyboard, copying rows, and input during a scan.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that gtest uses as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <tk.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/size_text.h"
#include "app/main_window.h"
#include "app/path_text.h"
#include "app/results_table.h"
#include "app/tcl_objects.h"
#include "app/window_tooltips.h"
#include "tests/app/gui_fixture.h"
#include "tests/app/input_fixture.h"
#include "tests/support/display_text.h"

namespace fs = std::filesystem;

TEST_F(window_input_test, resting_on_a_row_shows_its_full_path_count_and_size) {
  const std::string long_path =
      "/srv/archive/" + std::string(300, 'n') + "/2024 reports {draft} [v2] $HOME";
  insert_row("/short", "1", "1.0 Bytes");
  const std::string row = insert_row(long_path, "12", "1023.99 KB");
  eval({"update", "idletasks"});
  ASSERT_EQ(tooltip_state(), "withdrawn");

  hover(row);
  EXPECT_EQ(tooltip_state(), "withdrawn") << "shown before the delay";
  wait_for_tooltip();

  EXPECT_EQ(tooltip_state(), "normal");
  EXPECT_EQ(eval({window->tooltip.label, "cget", "-text"}),
            long_path + "\nFile Count: 12\nTotal Size: 1023.99 KB");
  EXPECT_EQ(eval({"wm", "overrideredirect", window->tooltip.toplevel}), "1");
  // The whole tooltip is on the screen, however long the path.
  eval({"update", "idletasks"});
  const int right = std::stoi(eval({"winfo", "rootx", window->tooltip.toplevel})) +
                    std::stoi(eval({"winfo", "reqwidth", window->tooltip.toplevel}));
  EXPECT_LE(right, std::stoi(eval({"winfo", "screenwidth", "."})));
}

TEST_F(window_input_test, tooltip_hides_on_leave_click_and_key_press) {
  const auto rows = insert_numbered_rows(3);
  // Below the last row: neither a row nor a heading.
  const std::string below_rows =
      std::to_string(std::stoi(eval({"winfo", "height", window->treeview})) - 4);
  ASSERT_EQ(eval({window->treeview, "identify", "region", "5", below_rows}), "nothing");
  struct {
    const char* what;
    std::vector<std::string_view> event;
  } cases[] = {
      {"leave", {"event", "generate", window->treeview, "<Leave>"}},
      {"button press",
       {"event", "generate", window->treeview, "<ButtonPress-1>", "-x", "5", "-y", "5"}},
      {"key press", {"event", "generate", window->treeview, "<KeyPress-a>"}},
      {"pointer off the rows",
       {"event", "generate", window->treeview, "<Motion>", "-x", "5", "-y", below_rows}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    focus_on(window->treeview);
    hover(rows[1]);
    wait_for_tooltip();
    ASSERT_EQ(tooltip_state(), "normal");
    std::vector<tcl_ref> held;
    std::vector<Tcl_Obj*> objv;
    for (auto word : c.event) {
      held.emplace_back(text_obj(word));
      objv.push_back(held.back().get());
    }
    ASSERT_EQ(Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL),
              TCL_OK)
        << result_text(interp);
    eval({"update"});
    EXPECT_EQ(tooltip_state(), "withdrawn");
    // A hidden tooltip does not come back by itself: none is due.
    wait_for_tooltip();
    EXPECT_EQ(tooltip_state(), "withdrawn");
  }
}

TEST_F(window_input_test, keys_press_the_button_and_move_a_visible_selection) {
  const auto rows = insert_numbered_rows(60);
  const auto selected = [&] { return eval({window->treeview, "selection"}); };
  const std::string& tree = window->treeview;
  const std::string& button = window->browse_button;
  // Each case starts with no row focused or selected and a cancelled chooser.
  struct {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // widget, event
    std::string selection;                                  // "" for none
    int chooser_calls;
  } cases[] = {
      {"Return on the button", {{button, "<Return>"}}, "", 1},
      {"keypad Enter on the button", {{button, "<KP_Enter>"}}, "", 1},
      {"Ctrl+O on the button", {{button, "<Control-o>"}}, "", 1},
      {"Ctrl+O in the table", {{tree, "<Control-o>"}}, "", 1},
      {"Ctrl+O with Caps Lock", {{tree, "<Control-O>"}}, "", 1},
      {"Down with no row focused", {{tree, "<Down>"}}, rows[0], 0},
      {"Down twice", {{tree, "<Down>"}, {tree, "<Down>"}}, rows[1], 0},
      {"Up at the top stays", {{tree, "<Down>"}, {tree, "<Up>"}}, rows[0], 0},
      {"Down Down Up",
       {{tree, "<Down>"}, {tree, "<Down>"}, {tree, "<Down>"}, {tree, "<Up>"}},
       rows[1],
       0},
      {"End", {{tree, "<End>"}}, rows[59], 0},
      {"End then Home", {{tree, "<End>"}, {tree, "<Home>"}}, rows[0], 0},
      {"End then Down stays", {{tree, "<End>"}, {tree, "<Down>"}}, rows[59], 0},
      {"keypad Down", {{tree, "<KP_Down>"}, {tree, "<KP_Down>"}}, rows[1], 0},
      {"Page Down then Page Up", {{tree, "<Next>"}, {tree, "<Prior>"}}, rows[0], 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eval({tree, "selection", "set", ""});
    eval({tree, "focus", ""});
    Tcl_SetVar(interp, "test_chooser_answer", "", TCL_GLOBAL_ONLY);
    Tcl_SetVar(interp, "test_chooser_calls", "0", TCL_GLOBAL_ONLY);
    for (const auto& [widget, key] : c.keys) press_key(widget, key);
    EXPECT_EQ(selected(), c.selection);
    if (!c.selection.empty()) {
      EXPECT_EQ(eval({tree, "focus"}), c.selection);
      EXPECT_NE(eval({tree, "bbox", c.selection}), "") << "selected row out of view";
    }
    EXPECT_EQ(std::string(Tcl_GetVar(interp, "test_chooser_calls", TCL_GLOBAL_ONLY)),
              std::to_string(c.chooser_calls));
  }
}

TEST_F(window_input_test, page_keys_move_by_the_rows_in_view) {
  const auto rows = insert_numbered_rows(100);
  const std::string& tree = window->treeview;
  const auto index_of = [&](const std::string& id) {
    return static_cast<int>(std::find(rows.begin(), rows.end(), id) - rows.begin());
  };
  press_key(tree, "<Home>");
  press_key(tree, "<Next>");
  const int one_page = index_of(eval({tree, "selection"}));
  // The table shows ten rows: a page is most of them, never a single row.
  EXPECT_GE(one_page, 5);
  EXPECT_LE(one_page, 10);
  press_key(tree, "<Next>");
  EXPECT_EQ(index_of(eval({tree, "selection"})), 2 * one_page);
  EXPECT_NE(eval({tree, "bbox", rows[static_cast<std::size_t>(2 * one_page)]}), "");
  press_key(tree, "<Prior>");
  EXPECT_EQ(index_of(eval({tree, "selection"})), one_page);
}

// With no row focused, Down selects the first row, not the second.
TEST_F(window_input_test, first_down_selects_the_first_row) {
  const auto rows = insert_numbered_rows(3);
  press_key(window->treeview, "<Down>");
  EXPECT_EQ(eval({window->treeview, "selection"}), rows[0]);
  EXPECT_EQ(eval({window->treeview, "focus"}), rows[0]);
}

// After a completed Browse the table has the keyboard focus, and the first
// Down selects the first new row.
TEST_F(window_input_test, a_browse_gives_the_table_the_focus) {
  const temp_tree tree;
  tree.file("a/one", 1);
  tree.file("b/two", 2);
  focus_on(window->browse_button);
  browse(tree.root());
  eval({"update"});
  EXPECT_EQ(eval({"focus", "-lastfor", "."}), window->treeview);
  eval({"event", "generate", window->treeview, "<Down>"});
  EXPECT_EQ(eval({window->treeview, "selection"}), row_ids()[0]);
}

// Shift with a navigation key selects every row from where the last plain
// move went to the new one.
TEST_F(window_input_test, shift_with_navigation_keys_extends_the_selection) {
  const auto rows = insert_numbered_rows(60);
  const std::string& tree = window->treeview;
  const auto range = [&](std::size_t from, std::size_t to) {
    std::string ids;
    for (std::size_t i = from; i <= to; ++i) ids += (ids.empty() ? "" : " ") + rows[i];
    return ids;
  };
  press_key(tree, "<Down>");
  press_key(tree, "<Down>");
  ASSERT_EQ(eval({tree, "selection"}), rows[1]);
  struct {
    const char* key;
    std::size_t from, to;
    std::size_t focus;
  } steps[] = {
      {"<Shift-Down>", 1, 2, 2}, {"<Shift-Down>", 1, 3, 3}, {"<Shift-Up>", 1, 2, 2},
      {"<Shift-Up>", 1, 1, 1},   {"<Shift-Up>", 0, 1, 0},   {"<Shift-End>", 1, 59, 59},
      {"<Shift-Home>", 0, 1, 0}, {"<End>", 59, 59, 59},     {"<Shift-Prior>", 0, 59, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    press_key(tree, step.key);
    if (std::string_view(step.key) == "<Shift-Prior>") {
      // A page up from the last row: the selection runs from there up.
      const std::string focus = eval({tree, "focus"});
      const auto at = static_cast<std::size_t>(std::stoi(eval({tree, "index", focus})));
      EXPECT_LT(at, 59U);
      EXPECT_EQ(eval({tree, "selection"}), range(at, 59));
      continue;
    }
    EXPECT_EQ(eval({tree, "selection"}), range(step.from, step.to));
    EXPECT_EQ(eval({tree, "focus"}), rows[step.focus]);
  }
}

TEST_F(window_input_test, ctrl_c_copies_the_selected_rows_in_display_order) {
  const auto rows = insert_numbered_rows(5);
  const std::string path_with_specials = "/x/{a} [b] $c \\d \"e\"";
  const std::string special = insert_row(path_with_specials, "7", "2.5 MB");
  eval_objects({text_obj(window->treeview), text_obj("selection"), text_obj("set"),
                list_obj({text_obj(special), text_obj(rows[3]), text_obj(rows[1])})});
  press_key(window->treeview, "<Control-c>");
  EXPECT_EQ(eval({"clipboard", "get"}), "/data/folder 1\t2\t" + format_size(1024) +
                                            "\n/data/folder 3\t4\t" + format_size(3072) + "\n" +
                                            path_with_specials + "\t7\t2.5 MB");
  // Also with the focus elsewhere in the window.
  eval({window->treeview, "selection", "set", rows[0]});
  press_key(window->browse_button, "<Control-c>");
  EXPECT_EQ(eval({"clipboard", "get"}), "/data/folder 0\t1\t" + format_size(0));
}

TEST_F(window_input_test, row_menu_copies_the_path_of_the_clicked_row) {
  const auto rows = insert_numbered_rows(4);
  eval({window->treeview, "selection", "set", rows[0]});
  EXPECT_EQ(eval({window->actions.row_menu, "entrycget", "0", "-label"}), "Copy Path");
  const auto [x, y] = row_point(rows[2]);
  eval({"event", "generate", window->treeview, "<Button-3>", "-x", x, "-y", y});
  eval({"update"});
  EXPECT_EQ(eval({"winfo", "ismapped", window->actions.row_menu}), "1");
  EXPECT_EQ(eval({window->treeview, "selection"}), rows[2]);
  eval({window->actions.row_menu, "invoke", "0"});
  eval({window->actions.row_menu, "unpost"});
  eval({"grab", "release", window->actions.row_menu});
  EXPECT_EQ(eval({"clipboard", "get"}), "/data/folder 2");
}

// Folders whose names differ show different one-line texts, even a name
// that spells an escape beside one that holds the byte it stands for; Copy
// Path, Ctrl+C and the tooltip give the row's text, which reads back as the
// row's own folder.
TEST_F(window_input_test, each_folder_shows_and_copies_a_text_of_its_own) {
  const temp_tree base;
  const std::vector<std::string> names = {"amb\\xE9", "amb\xE9", "tab\there", "new\nline", "plain"};
  std::set<std::string> folders;
  for (const std::string& name : names) {
    base.file(name + "/f", 1);
    folders.insert((base.root() / name).native());
  }
  browse(base.root());
  const auto shown = rows();
  ASSERT_EQ(shown.size(), names.size());
  std::set<std::string> read_back;
  for (const auto& cells : shown) {
    EXPECT_EQ(cells[0].find_first_of("\n\t"), std::string::npos) << cells[0];
    read_back.insert(native_from_display_text(cells[0]));
  }
  EXPECT_EQ(read_back, folders);

  const auto ids = row_ids();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto [x, y] = row_point(ids[i]);
    eval({"event", "generate", window->treeview, "<Button-3>", "-x", x, "-y", y});
    eval({"update"});
    eval({window->actions.row_menu, "invoke", "0"});
    eval({window->actions.row_menu, "unpost"});
    eval({"grab", "release", window->actions.row_menu});
    EXPECT_EQ(eval({"clipboard", "get"}), shown[i][0]);

    hover(ids[i]);
    wait_for_tooltip();
    // Each folder holds its one file and no subfolder.
    EXPECT_EQ(eval({window->tooltip.label, "cget", "-text"}),
              row_tooltip_text(shown[i][0], shown[i][1], shown[i][2],
                               "with its subfolders: 1 file, 1.0 Bytes"));
  }

  eval_objects({text_obj(window->treeview), text_obj("selection"), text_obj("set"),
                text_obj(eval({window->treeview, "children", ""}))});
  press_key(window->treeview, "<Control-c>");
  std::string expected;
  for (const auto& cells : shown) {
    expected += (expected.empty() ? "" : "\n") + cells[0] + "\t" + cells[1] + "\t" + cells[2];
  }
  EXPECT_EQ(eval({"clipboard", "get"}), expected);
}

// Each heading explains its column, and after a Browse the totals name the
// folder they are of, in the tooltip the rows use; the texts stay.
TEST_F(window_input_test, headings_and_totals_explain_themselves) {
  eval({"update", "idletasks"});
  const std::string folder_width = eval({window->treeview, "column", "Folder", "-width"});
  const std::string count_width = eval({window->treeview, "column", "File Count", "-width"});
  const int count_x = std::stoi(folder_width) + std::stoi(count_width) / 2;
  const int size_x = std::stoi(folder_width) + std::stoi(count_width) + 20;
  struct {
    const char* column;
    int x;
  } headings[] = {{"Folder", 20}, {"File Count", count_x}, {"Total Size", size_x}};
  for (const auto& heading : headings) {
    SCOPED_TRACE(heading.column);
    const std::string x = std::to_string(heading.x);
    ASSERT_EQ(eval({window->treeview, "identify", "region", x, "5"}), "heading");
    rest_pointer_on(window->treeview, x, "5");
    wait_for_tooltip();
    EXPECT_EQ(tooltip_state(), "normal");
    EXPECT_EQ(eval({window->tooltip.label, "cget", "-text"}), heading_tooltip_text(heading.column));
    EXPECT_FALSE(heading_tooltip_text(heading.column).empty());
    EXPECT_EQ(eval({window->treeview, "heading", heading.column, "-text"}), heading.column);
    eval({"event", "generate", window->treeview, "<Leave>"});
    eval({"update"});
    EXPECT_EQ(tooltip_state(), "withdrawn");
  }

  // Before a Browse the empty totals have nothing to say.
  const std::string& count_label = window->total_file_count_label;
  rest_pointer_on(count_label, "1", "1");
  wait_for_tooltip();
  EXPECT_EQ(tooltip_state(), "withdrawn");

  const temp_tree tree;
  tree.file("a {b} $c/one", 10);
  browse(tree.root() / "a {b} $c" / ".." / "a {b} $c");
  for (const std::string* label : {&window->total_file_count_label, &window->total_size_label}) {
    SCOPED_TRACE(*label);
    rest_pointer_on(*label, "2", "2");
    wait_for_tooltip();
    EXPECT_EQ(tooltip_state(), "normal");
    // The folder as the chooser gave it, not as the file system would spell it.
    EXPECT_EQ(eval({window->tooltip.label, "cget", "-text"}),
              TOTALS_TOOLTIP_PREFIX + (tree.root() / "a {b} $c" / ".." / "a {b} $c").native() +
                  "\nwith its subfolders: 1 file, 10.0 Bytes");
    eval({"event", "generate", *label, "<Leave>"});
    eval({"update"});
    EXPECT_EQ(tooltip_state(), "withdrawn");
  }
  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 1");
}

namespace {

// A stand-in for the file manager's opener: a script that writes the
// arguments it was started with, each followed by a NUL byte, to a file
// beside itself.
struct recording_opener {
  temp_tree folder;
  fs::path script = folder.root() / "opener";
  fs::path record = folder.root() / "opener.args";

  recording_opener() {
    std::ofstream out(script);
    out << "#!/bin/sh\n"
           "for argument in \"$@\"; do printf '%s\\000' \"$argument\"; done > \"$0.tmp\"\n"
           "mv \"$0.tmp\" \"$0.args\"\n";
    out.close();
    fs::permissions(script, fs::perms::owner_all);
  }

  // The arguments of the next start, or "(not started)" after a bounded wait.
  std::string next_arguments() {
    for (int i = 0; i < 200 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(record)) return "(not started)";
    std::ifstream in(record, std::ios::binary);
    std::string arguments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(record);
    return arguments;
  }
};

}  // namespace

// Open Folder and a double click hand the row's folder to the opener as one
// argument holding the file system's own bytes, whatever the name holds.
TEST_F(window_input_test, open_folder_starts_the_opener_with_the_folders_exact_bytes) {
  const temp_tree tree;
  const std::string names[] = {
      "with  two spaces",    "it's \"quoted\"",        "$HOME and `date` $(id)",
      "-leading-dash",       "not utf-8 \xff\xfe end", "semi;colon|pipe&amp *?[a]",
      "back\\slash {brace}",
  };
  for (const std::string& name : names) tree.file(name + "/file", 1);
  recording_opener opener;
  window->actions.folder_opener = opener.script.native();
  browse(tree.root());

  long long click_time = 1000;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string folder = (tree.root() / name).native();
    std::string row;
    for (const std::string& id : row_ids()) {
      std::string path;
      if (row_folder(window->table, id, path) && path == folder) row = id;
    }
    ASSERT_FALSE(row.empty());
    eval({window->treeview, "see", row});
    eval({"update", "idletasks"});
    const auto [x, y] = row_point(row);

    // The row menu's entry, beside Copy Path.
    eval({"event", "generate", window->treeview, "<Button-3>", "-x", x, "-y", y});
    eval({"update"});
    EXPECT_EQ(eval({window->actions.row_menu, "entrycget", "1", "-label"}), "Open Folder");
    eval({window->actions.row_menu, "invoke", "1"});
    eval({window->actions.row_menu, "unpost"});
    eval({"grab", "release", window->actions.row_menu});
    EXPECT_EQ(opener.next_arguments(), folder + '\0');

    // Two clicks close together on the row.
    click_time += 10000;
    for (const long long offset : {0, 100}) {
      const std::string time = std::to_string(click_time + offset);
      eval({"event", "generate", window->treeview, "<ButtonPress-1>", "-x", x, "-y", y, "-time",
            time});
      eval({"event", "generate", window->treeview, "<ButtonRelease-1>", "-x", x, "-y", y, "-time",
            time});
    }
    eval({"update"});
    EXPECT_EQ(opener.next_arguments(), folder + '\0');
  }
}

// A folder that has gone since the Browse, or an opener that cannot start,
// rings the bell, starts nothing and says why in the window.
TEST_F(window_input_test, open_folder_of_a_folder_gone_rings_the_bell_and_says_why) {
  const temp_tree tree;
  tree.file("kept/file", 1);
  tree.file("gone/file", 1);
  recording_opener opener;
  window->actions.folder_opener = opener.script.native();
  browse(tree.root());
  fs::remove_all(tree.root() / "gone");
  eval({"proc", "bell", "args", "incr ::test_bells"});
  eval({"set", "::test_bells", "0"});
  std::string gone_row;
  std::string kept_row;
  for (const std::string& id : row_ids()) {
    std::string path;
    if (row_folder(window->table, id, path) && path == (tree.root() / "gone").native())
      gone_row = id;
    if (row_folder(window->table, id, path) && path == (tree.root() / "kept").native())
      kept_row = id;
  }
  ASSERT_FALSE(gone_row.empty());
  const std::string count_before = label_text(window->total_file_count_label);
  window->actions.menu_row = gone_row;
  eval({"::folder_analyzer::open_folder"});
  EXPECT_EQ(eval({"set", "::test_bells"}), "1");
  EXPECT_FALSE(fs::exists(opener.record));
  // The reason shows in the window, in the totals' place, until the next key.
  EXPECT_EQ(label_text(window->total_file_count_label),
            "Cannot open " + (tree.root() / "gone").native() + ": it is no longer a folder");
  EXPECT_EQ(label_text(window->total_size_label), "");
  press_key(window->treeview, "<KeyPress-a>");
  EXPECT_EQ(label_text(window->total_file_count_label), count_before);

  // Also when the opener itself cannot be started.
  const fs::path missing_opener = opener.folder.root() / "no such opener";
  window->actions.folder_opener = missing_opener.native();
  window->actions.menu_row = kept_row;
  eval({"::folder_analyzer::open_folder"});
  EXPECT_EQ(eval({"set", "::test_bells"}), "2");
  EXPECT_EQ(label_text(window->total_file_count_label),
            "Cannot open " + (tree.root() / "kept").native() + ": no program opens folders here (" +
                missing_opener.native() + ": No such file or directory)");
}

// Return and keypad Enter open the selected row's folder as a double click
// does; Ctrl+A selects every row, which Ctrl+C then copies; F5 walks the
// chosen folder again without asking for it.
TEST_F(window_input_test, return_opens_ctrl_a_selects_all_and_f5_walks_again) {
  x_input input;
  ASSERT_TRUE(input.works()) << "no X display with the XTEST extension";
  const temp_tree tree;
  for (int i = 0; i < 4; ++i) tree.file("folder " + std::to_string(i) + "/file", 1);
  recording_opener opener;
  window->actions.folder_opener = opener.script.native();
  browse(tree.root());
  eval({"update"});
  const std::string& table = window->treeview;
  const auto type = [&](std::initializer_list<KeySym> chord) {
    input.press_keys(chord);
    input.sync();
    XSync(Tk_Display(Tk_MainWindow(interp)), False);
    eval({"update"});
  };
  const auto folder_of = [&](const std::string& id) {
    std::string path;
    EXPECT_TRUE(row_folder(window->table, id, path));
    return path;
  };
  focus_on(table);

  type({XK_Down});
  type({XK_Return});
  EXPECT_EQ(opener.next_arguments(), folder_of(row_ids()[0]) + '\0');
  type({XK_Down});
  type({XK_KP_Enter});
  EXPECT_EQ(opener.next_arguments(), folder_of(row_ids()[1]) + '\0');

  type({XK_Control_L, XK_a});
  const auto ids = row_ids();
  EXPECT_EQ(eval({table, "selection"}), list_text({ids[0], ids[1], ids[2], ids[3]}));
  type({XK_Control_L, XK_c});
  EXPECT_EQ(eval({"clipboard", "get"}), rows_clipboard_text(rows()));

  tree.file("folder 4/file", 1);
  Tcl_SetVar(interp, "test_chooser_calls", "0", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "test_chooser_answer", "", TCL_GLOBAL_ONLY);
  type({XK_F5});
  eval({"update"});
  EXPECT_EQ(std::string(Tcl_GetVar(interp, "test_chooser_calls", TCL_GLOBAL_ONLY)), "0");
  EXPECT_EQ(rows().size(), 5U);
  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 5");
  EXPECT_EQ(eval({"focus"}), table);
}

// Each row's tooltip also gives its folder with every folder below it, the
// chosen folder's the whole tree, and its largest subfolders; folders
// without files of their own add what lies below them.
TEST_F(window_input_test, row_tooltips_give_the_totals_with_the_subfolders) {
  const temp_tree tree;
  tree.files({{"top", 1000},
              {"a/one", 1},
              {"a/b/two", 10},
              {"a/b/three", 100},
              {"empty/c/four", 2048},
              {"z/five", 5}});
  browse(tree.root());
  const std::map<std::string, std::string> expected = {
      {tree.root().native(),
       "with its subfolders: 6 files, 3.09 KB\nLargest subfolders:\n  empty: 1 file, 2.0 KB\n"
       "  a: 3 files, 111.0 Bytes\n  z: 1 file, 5.0 Bytes"},
      {(tree.root() / "a").native(),
       "with its subfolders: 3 files, 111.0 Bytes\nLargest subfolders:\n  b: 2 files, 110.0 Bytes"},
      {(tree.root() / "a" / "b").native(), "with its subfolders: 2 files, 110.0 Bytes"},
      {(tree.root() / "empty" / "c").native(), "with its subfolders: 1 file, 2.0 KB"},
      {(tree.root() / "z").native(), "with its subfolders: 1 file, 5.0 Bytes"},
  };
  const auto shown = rows();
  const auto ids = row_ids();
  ASSERT_EQ(ids.size(), expected.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(shown[i][0]);
    hover(ids[i]);
    wait_for_tooltip();
    EXPECT_EQ(eval({window->tooltip.label, "cget", "-text"}),
              row_tooltip_text(shown[i][0], shown[i][1], shown[i][2], expected.at(shown[i][0])));
  }
  // A sort moves the rows, not their totals.
  click_heading("Total Size");
  for (const std::string& id : {ids.front(), ids.back()}) {
    hover(id);
    wait_for_tooltip();
    const std::string text = eval({window->tooltip.label, "cget", "-text"});
    EXPECT_EQ(text.substr(text.find("\nwith its subfolders") + 1),
              expected.at(eval({window->treeview, "set", id, "Folder"})));
  }
}
