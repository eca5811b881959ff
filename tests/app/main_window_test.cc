// The start-up sequence and the Browse action, on a window built in this process.
#include <gtest/gtest.h>
// After gtest: Xlib, which Tk and the window's header bring, defines macros
// (None, Bool) that gtest uses as names.
#include <tk.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/size_text.h"
#include "app/browse_flow.h"
#include "app/main_window.h"
#include "app/tcl_objects.h"
#include "tests/app/gui_fixture.h"
#include "tests/app/system_encoding.h"

namespace fs = std::filesystem;
using rows_type = std::vector<std::vector<std::string>>;

// The start-up sequence, the Browse action and closing, on a fresh window.
class main_window_test : public gui_test {};

TEST_F(main_window_test, start_up_builds_every_widget_with_its_options_in_packing_order) {
  struct {
    std::vector<std::string_view> words;
    std::string expected;
  } cases[] = {
      {{"wm", "title", "."}, "Dravik Folder and Subfolder Analyzer - example.com"},
      {{"ttk::style", "theme", "use"}, "clam"},
      {{".", "cget", "-background"}, "#f0f0f0"},
      {{"pack", "slaves", "."},
       ".title_label .browse_button .total_file_count_label .total_size_label .table_frame"},
      {{".title_label", "cget", "-text"}, "Folder and Subfolder Analyzer"},
      {{".title_label", "cget", "-font"}, "Helvetica 16 bold"},
      {{".title_label", "cget", "-background"}, "#f0f0f0"},
      {{".title_label", "cget", "-foreground"}, "#333333"},
      {{"pack", "info", ".title_label"},
       "-in . -anchor center -expand 0 -fill none -ipadx 0 -ipady 0 -padx 0 -pady 15 -side top"},
      {{"winfo", "class", ".browse_button"}, "TButton"},
      {{".browse_button", "cget", "-text"}, "Browse Folder"},
      {{".browse_button", "cget", "-command"}, "::folder_analyzer::analyze_folder"},
      {{"pack", "info", ".browse_button"},
       "-in . -anchor center -expand 0 -fill x -ipadx 0 -ipady 0 -padx 20 -pady 5 -side top"},
      {{".total_file_count_label", "cget", "-text"}, ""},
      {{".total_file_count_label", "cget", "-font"}, "Helvetica 12"},
      {{".total_file_count_label", "cget", "-background"}, "#f0f0f0"},
      {{".total_file_count_label", "cget", "-foreground"}, "#333333"},
      {{"pack", "info", ".total_file_count_label"},
       "-in . -anchor center -expand 0 -fill none -ipadx 0 -ipady 0 -padx 0 -pady {10 2} -side "
       "top"},
      {{".total_size_label", "cget", "-text"}, ""},
      {{".total_size_label", "cget", "-font"}, "Helvetica 12"},
      {{".total_size_label", "cget", "-background"}, "#f0f0f0"},
      {{".total_size_label", "cget", "-foreground"}, "#333333"},
      {{"pack", "info", ".total_size_label"},
       "-in . -anchor center -expand 0 -fill none -ipadx 0 -ipady 0 -padx 0 -pady {2 10} -side "
       "top"},
      {{"winfo", "class", ".table_frame"}, "Frame"},
      {{".table_frame", "cget", "-background"}, "#f0f0f0"},
      {{"pack", "info", ".table_frame"},
       "-in . -anchor center -expand 1 -fill both -ipadx 0 -ipady 0 -padx 20 -pady 5 -side top"},
      {{"pack", "slaves", ".table_frame"}, ".table_frame.scrollbar .table_frame.treeview"},
      {{"winfo", "class", ".table_frame.scrollbar"}, "TScrollbar"},
      {{".table_frame.scrollbar", "cget", "-orient"}, "vertical"},
      {{".table_frame.scrollbar", "cget", "-command"}, ".table_frame.treeview yview"},
      {{"pack", "info", ".table_frame.scrollbar"},
       "-in .table_frame -anchor center -expand 0 -fill y -ipadx 0 -ipady 0 -padx 0 -pady 0 -side "
       "right"},
      {{"ttk::style", "configure", "Treeview.Heading", "-font"}, "Helvetica 10 bold"},
      {{"ttk::style", "configure", "Treeview", "-rowheight"}, "25"},
      {{"ttk::style", "configure", "Treeview", "-font"}, "Helvetica 10"},
      {{"winfo", "class", ".table_frame.treeview"}, "Treeview"},
      {{".table_frame.treeview", "cget", "-columns"}, "Folder {File Count} {Total Size}"},
      {{".table_frame.treeview", "cget", "-show"}, "headings"},
      {{".table_frame.treeview", "cget", "-yscrollcommand"}, ".table_frame.scrollbar set"},
      {{"pack", "info", ".table_frame.treeview"},
       "-in .table_frame -anchor center -expand 1 -fill both -ipadx 0 -ipady 0 -padx 0 -pady 0 "
       "-side top"},
      {{".table_frame.treeview", "heading", "Folder", "-text"}, "Folder"},
      {{".table_frame.treeview", "heading", "File Count", "-text"}, "File Count"},
      {{".table_frame.treeview", "heading", "Total Size", "-text"}, "Total Size"},
      {{".table_frame.treeview", "heading", "Folder", "-command"},
       "::folder_analyzer::sort_column Folder"},
      {{".table_frame.treeview", "heading", "File Count", "-command"},
       "::folder_analyzer::sort_column {File Count}"},
      {{".table_frame.treeview", "heading", "Total Size", "-command"},
       "::folder_analyzer::sort_column {Total Size}"},
      {{".table_frame.treeview", "column", "Folder", "-width"}, "400"},
      {{".table_frame.treeview", "column", "Folder", "-anchor"}, "w"},
      {{".table_frame.treeview", "column", "File Count", "-width"}, "100"},
      {{".table_frame.treeview", "column", "File Count", "-anchor"}, "center"},
      {{".table_frame.treeview", "column", "Total Size", "-width"}, "100"},
      {{".table_frame.treeview", "column", "Total Size", "-anchor"}, "center"},
      {{".table_frame.treeview", "children", ""}, ""},
      {{"wm", "protocol", ".", "WM_DELETE_WINDOW"}, "::folder_analyzer::close_window"},
  };
  for (const auto& c : cases) {
    std::string command;
    for (auto word : c.words) command += std::string(word) + " ";
    std::vector<tcl_ref> held;
    std::vector<Tcl_Obj*> objv;
    for (auto word : c.words) {
      held.emplace_back(text_obj(word));
      objv.push_back(held.back().get());
    }
    ASSERT_EQ(Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL),
              TCL_OK)
        << command << result_text(interp);
    EXPECT_EQ(result_text(interp), c.expected) << command;
  }
}

TEST_F(main_window_test, browse_sets_labels_and_lists_folders_with_files_in_walk_order) {
  const temp_tree tree;
  tree.file("top.txt", 100);
  tree.folder("sub/empty/deep");
  tree.file("sub/one.bin", 2000);
  tree.file("sub/two.bin", 1);
  tree.file("sub/empty/deep/big.bin", 3 * 1024 * 1024 + 1);
  tree.folder("sub/empty/deep/no files here");

  browse(tree.root());

  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 4");
  EXPECT_EQ(label_text(window->total_size_label),
            "Total size: " + format_size(100 + 2000 + 1 + 3 * 1024 * 1024 + 1));
  const std::string top = text_of(tree.root());
  EXPECT_EQ(rows(), (rows_type{{top, "1", format_size(100)},
                               {top + "/sub", "2", format_size(2001)},
                               {top + "/sub/empty/deep", "1", format_size(3 * 1024 * 1024 + 1)}}));
  // The busy cursor is gone once the scan is over.
  EXPECT_EQ(eval({".", "cget", "-cursor"}), "");
}

TEST_F(main_window_test, cancelled_chooser_keeps_rows_labels_and_results) {
  const temp_tree tree;
  tree.file("a.txt", 10);
  browse(tree.root());
  const auto rows_before = rows();
  const auto results_before = window->table.directory_results.size();
  ASSERT_EQ(rows_before.size(), 1U);

  browse(std::string_view());

  EXPECT_EQ(rows(), rows_before);
  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 1");
  EXPECT_EQ(label_text(window->total_size_label), "Total size: " + format_size(10));
  EXPECT_EQ(window->table.directory_results.size(), results_before);
}

TEST_F(main_window_test, cancel_before_any_browse_leaves_the_window_empty) {
  browse(std::string_view());
  EXPECT_EQ(label_text(window->total_file_count_label), "");
  EXPECT_EQ(label_text(window->total_size_label), "");
  EXPECT_TRUE(rows().empty());
}

TEST_F(main_window_test, tree_without_files_gives_zero_totals_and_empties_the_table) {
  const temp_tree full;
  full.file("a.txt", 10);
  browse(full.root());
  ASSERT_EQ(rows().size(), 1U);

  const temp_tree empty;
  empty.folder("x/y");
  empty.folder("z");
  browse(empty.root());

  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 0");
  EXPECT_EQ(label_text(window->total_size_label), "Total size: 0 Bytes");
  EXPECT_TRUE(rows().empty());
}

TEST_F(main_window_test, second_browse_after_a_sort_is_in_walk_order_and_keeps_heading_directions) {
  const temp_tree tree;
  tree.files({{"a", 1}, {"m/a", 1}, {"m/b", 1}, {"m/c", 1}, {"m/z/a", 1}, {"m/z/b", 1}});
  const std::string top = text_of(tree.root());
  const rows_type walk_order = {{top, "1", format_size(1)},
                                {top + "/m", "3", format_size(3)},
                                {top + "/m/z", "2", format_size(2)}};
  browse(tree.root());
  ASSERT_EQ(rows(), walk_order);

  click_heading("File Count");  // ascending: top, m/z, m
  ASSERT_NE(rows(), walk_order);
  click_heading("File Count");  // descending
  click_heading("Folder");      // ascending, which is the walk order here
  click_heading("Folder");      // descending: m/z, m, top
  ASSERT_NE(rows(), walk_order);

  browse(tree.root());
  EXPECT_EQ(rows(), walk_order);
  // The directions go on from where they were: File Count and Folder, each
  // clicked twice, sort ascending; Total Size sorts descending after a
  // Browse that followed its first click.
  const rows_type count_ascending = {walk_order[0], walk_order[2], walk_order[1]};
  click_heading("File Count");
  EXPECT_EQ(rows(), count_ascending);
  browse(tree.root());
  click_heading("Folder");
  EXPECT_EQ(rows(), walk_order);
  click_heading("Total Size");
  EXPECT_EQ(rows(), count_ascending);
  browse(tree.root());
  EXPECT_EQ(rows(), walk_order);
  click_heading("Total Size");
  EXPECT_EQ(rows(), (rows_type{walk_order[1], walk_order[2], walk_order[0]}));
}

TEST_F(main_window_test, awkward_path_texts_show_verbatim) {
  const temp_tree base;
  // Each folder holds one file and the next one, so the walk order is fixed.
  // Only a control character shows as an escape, so that the row is one line.
  const std::vector<std::pair<std::string, std::string>> names = {{"-lead {open", "-lead {open"},
                                                                  {"with space", "with space"},
                                                                  {"close}", "close}"},
                                                                  {"[bracket]", "[bracket]"},
                                                                  {"$dollar", "$dollar"},
                                                                  {"quote\"d", "quote\"d"},
                                                                  {"back\\slash", "back\\slash"},
                                                                  {";semi", ";semi"},
                                                                  {"{}", "{}"},
                                                                  {"\\", "\\"},
                                                                  {"tab\there", "tab\\x09here"}};
  std::string relative;
  for (const auto& [name, shown] : names) {
    relative += (relative.empty() ? "" : "/") + name;
    base.folder(relative);
    base.file(relative + "/f", 7);
  }
  const fs::path chosen = base.root() / names.front().first;

  browse(chosen);

  rows_type expected;
  std::string path = text_of(base.root());
  for (const auto& [name, shown] : names) {
    path += "/" + shown;
    expected.push_back({path, "1", format_size(7)});
  }
  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(label_text(window->total_file_count_label),
            "Total file count: " + std::to_string(names.size()));
}

TEST_F(main_window_test, names_show_as_utf8_in_any_locale_and_undecodable_bytes_keep_their_row) {
  // iso8859-1 is Tcl's system encoding when no locale is set.
  for (const char* encoding : {"iso8859-1", "utf-8"}) {
    SCOPED_TRACE(encoding);
    const scoped_system_encoding guard(encoding);
    const temp_tree base;
    const std::string root_name = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";
    base.folder(root_name + "/bad\xFF\xFE name/ok \xF0\x9F\x93\x81");
    base.file(root_name + "/a", 3);
    base.file(root_name + "/bad\xFF\xFE name/b", 5);
    base.file(root_name + "/bad\xFF\xFE name/c", 6);
    base.file(root_name + "/bad\xFF\xFE name/ok \xF0\x9F\x93\x81/d", 9);

    // The chooser lists folders the way Tcl decodes names: with the system encoding.
    Tcl_SetVar2Ex(interp, "test_base", nullptr, text_obj(base.root().native()), TCL_GLOBAL_ONLY);
    ASSERT_EQ(
        Tcl_Eval(
            interp,
            "proc tk_chooseDirectory {args} {lindex [glob -directory $::test_base -types d *] 0}"),
        TCL_OK);
    browse(std::string_view("unused"));

    const std::string top = text_of(base.root()) + "/" + root_name;
    EXPECT_EQ(rows(),
              (rows_type{{top, "1", format_size(3)},
                         {top + "/bad\\xFF\\xFE name", "2", format_size(11)},
                         {top + "/bad\\xFF\\xFE name/ok \xF0\x9F\x93\x81", "1", format_size(9)}}));
    EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 4");
  }
}

// Under a UTF-8 locale Tk's own directory chooser lists a name that is not
// UTF-8 with each of its stray bytes as a character of its own; the folder
// picked there is still the one scanned, as under any other locale.
TEST_F(main_window_test, a_folder_picked_in_the_chooser_is_scanned_whatever_its_name_and_locale) {
  // The real chooser opens in test_base, where the folder is the only
  // entry; it is picked as a person picks it: selected in the list, then OK.
  ASSERT_EQ(
      Tcl_Eval(interp,
               "proc tk_chooseDirectory {args} {\n"
               "  after 20 test_pick_first\n"
               "  # A chooser that refuses the pick is cancelled instead of waiting.\n"
               "  set cancel [after 10000 {.__tk_choosedir.contents.f2.cancel invoke}]\n"
               "  set answer [::tk::dialog::file::chooseDir:: -initialdir $::test_base {*}$args]\n"
               "  after cancel $cancel\n"
               "  return $answer\n"
               "}\n"
               "proc test_pick_first {} {\n"
               "  set w .__tk_choosedir\n"
               "  if {![winfo exists $w.contents.icons] ||\n"
               "      [$w.contents.icons index end] == 0} {\n"
               "    after 20 test_pick_first\n"
               "    return\n"
               "  }\n"
               "  $w.contents.icons selection set 0\n"
               "  ::tk::dialog::file::chooseDir::OkCmd $w\n"
               "}"),
      TCL_OK)
      << Tcl_GetStringResult(interp);
  for (const char* encoding : {"utf-8", "iso8859-1"}) {
    SCOPED_TRACE(encoding);
    const scoped_system_encoding guard(encoding);
    const temp_tree base;
    const std::string name = "caf\xE9\x80\xFF";
    base.file(name + "/a", 3);
    base.file(name + "/b", 200);
    Tcl_SetVar2Ex(interp, "test_base", nullptr, text_obj(base.root().native()), TCL_GLOBAL_ONLY);
    browse(std::string_view("unused"));
    eval({"destroy", ".__tk_choosedir"});

    EXPECT_EQ(rows(),
              (rows_type{{text_of(base.root()) + "/caf\\xE9\\x80\\xFF", "2", format_size(203)}}));
  }
}

TEST_F(main_window_test, populate_shows_each_result_in_list_order) {
  window->table.directory_results.clear();
  window->table.directory_results.add("/z last", {1, 0});
  window->table.directory_results.add("/a first", {18446744073709551615ULL, 1536});
  window->table.directory_results.add("/m \xFF", {2, 1024});
  insert_row("old", "1", "1 Bytes");
  ASSERT_EQ(populate_treeview(window->table), TCL_OK) << Tcl_GetStringResult(interp);
  EXPECT_EQ(rows(), (rows_type{{"/z last", "1", format_size(0)},
                               {"/a first", "18446744073709551615", format_size(1536)},
                               {"/m \\xFF", "2", format_size(1024)}}));
}

TEST_F(main_window_test, close_request_saves_the_geometry_and_destroys_the_window) {
  eval({"wm", "geometry", ".", "640x480+30+40"});
  eval({"update"});
  const tcl_ref close_script(
      Tcl_NewStringObj(eval({"wm", "protocol", ".", "WM_DELETE_WINDOW"}).c_str(), -1));
  ASSERT_EQ(Tcl_EvalObjEx(interp, close_script.get(), TCL_EVAL_GLOBAL), TCL_OK)
      << Tcl_GetStringResult(interp);
  EXPECT_EQ(Tk_MainWindow(interp), nullptr);
  std::ifstream file(cwd.root() / "gui_settings.json");
  ASSERT_TRUE(file) << "no settings file";
  std::string saved;
  std::getline(file, saved);
  EXPECT_EQ(saved, R"({"width": 640, "height": 480, "x": 30, "y": 40})");
}

namespace {

// Whether the X server shows the window with the given id now, asked over a
// connection of its own.
bool x_viewable(Window id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return true;
  XWindowAttributes attributes{};
  const bool viewable =
      XGetWindowAttributes(display, id, &attributes) != 0 && attributes.map_state == IsViewable;
  XCloseDisplay(display);
  return viewable;
}

}  // namespace

// A close takes the window off the screen before Tk frees the rows, which
// for a large table takes seconds: when destroy starts, the X server no
// longer shows the window, and the geometry is saved.
TEST_F(main_window_test, close_request_takes_the_window_off_the_screen_before_destroying_it) {
  for (int i = 0; i < 2000; ++i) insert_row("/row " + std::to_string(i), "1", "1.0 Bytes");
  eval({"wm", "geometry", ".", "640x480+30+40"});
  eval({"update"});
  // The window itself, not a manager's frame: a manager destroys its frame
  // when the window is withdrawn, while the window is shown only as long as
  // every window around it is.
  const Window shown = std::stoul(eval({"winfo", "id", "."}), nullptr, 0);
  ASSERT_TRUE(x_viewable(shown));
  static Window watched = 0;
  static int viewable_at_destroy = -1;
  watched = shown;
  viewable_at_destroy = -1;
  Tcl_CreateObjCommand(
      interp, "::test_note_viewable",
      [](ClientData, Tcl_Interp*, int, Tcl_Obj* const*) {
        viewable_at_destroy = x_viewable(watched) ? 1 : 0;
        return TCL_OK;
      },
      nullptr, nullptr);
  eval({"rename", "destroy", "::test_real_destroy"});
  eval({"proc", "destroy", "args", "::test_note_viewable; ::test_real_destroy {*}$args"});

  const tcl_ref close_script(
      Tcl_NewStringObj(eval({"wm", "protocol", ".", "WM_DELETE_WINDOW"}).c_str(), -1));
  ASSERT_EQ(Tcl_EvalObjEx(interp, close_script.get(), TCL_EVAL_GLOBAL), TCL_OK)
      << Tcl_GetStringResult(interp);
  EXPECT_EQ(viewable_at_destroy, 0) << "still on the screen when destroy began";
  EXPECT_EQ(Tk_MainWindow(interp), nullptr);
  std::ifstream file(cwd.root() / "gui_settings.json");
  std::string saved;
  std::getline(file, saved);
  EXPECT_EQ(saved, R"({"width": 640, "height": 480, "x": 30, "y": 40})");
}

TEST_F(main_window_test, close_request_destroys_the_window_even_when_the_save_fails) {
  // A current folder that no longer exists cannot take the settings file.
  fs::remove_all(cwd.root());
  testing::internal::CaptureStdout();
  const tcl_ref close_script(
      Tcl_NewStringObj(eval({"wm", "protocol", ".", "WM_DELETE_WINDOW"}).c_str(), -1));
  const int status = Tcl_EvalObjEx(interp, close_script.get(), TCL_EVAL_GLOBAL);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, TCL_OK) << Tcl_GetStringResult(interp);
  EXPECT_EQ(Tk_MainWindow(interp), nullptr);
  EXPECT_EQ(out.rfind("Error saving window settings: ", 0), 0U) << out;
}

// The chooser gets no options: with -mustexist it would refuse a folder
// whose name Tcl cannot encode back (see the test above); a mistyped path
// fails the scan instead (a_chosen_folder_that_cannot_be_read_...).
TEST_F(main_window_test, chooser_is_opened_without_options) {
  browse(std::string_view());
  EXPECT_EQ(eval({"set", "::test_chooser_args"}), "");
}

// Started in its own settings folder, as the menu entry starts it, the
// program opens the chooser in the home folder; anywhere else the chooser
// opens as it always does.
TEST_F(main_window_test, chooser_opens_in_the_home_folder_when_started_in_the_settings_folder) {
  const temp_tree places;
  places.folder("home of $user {x}");
  const fs::path home = places.path("home of $user {x}");
  struct {
    const char* what;
    const char* config_home;  // nullptr: unset
    fs::path settings;
  } cases[] = {
      {"XDG_CONFIG_HOME unset", nullptr, home / ".config" / "folder-analyzer"},
      {"XDG_CONFIG_HOME set", "elsewhere/config",
       places.root() / "elsewhere/config/folder-analyzer"},
  };
  const char* kept_home = std::getenv("HOME");
  const char* kept_config = std::getenv("XDG_CONFIG_HOME");
  const std::string kept_home_text = kept_home != nullptr ? kept_home : "";
  const std::string kept_config_text = kept_config != nullptr ? kept_config : "";
  setenv("HOME", home.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.config_home != nullptr) {
      setenv("XDG_CONFIG_HOME", (places.root() / c.config_home).c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::create_directories(c.settings);
    fs::current_path(c.settings);
    browse(std::string_view());
    const std::string args = eval({"set", "::test_chooser_args"});
    EXPECT_EQ(eval({"llength", args}), "2");
    EXPECT_EQ(eval({"lindex", args, "0"}), "-initialdir");
    EXPECT_EQ(eval({"lindex", args, "1"}), home.native());
    // A folder below it, or beside it, is not the settings folder.
    fs::current_path(home);
    browse(std::string_view());
    EXPECT_EQ(eval({"set", "::test_chooser_args"}), "");
  }
  setenv("HOME", kept_home_text.c_str(), 1);
  if (kept_config != nullptr) {
    setenv("XDG_CONFIG_HOME", kept_config_text.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  fs::current_path(cwd.root());
}

// Sums past 2^64 bytes are exact, and the labels and rows show their text.
TEST_F(main_window_test, sums_past_two_to_the_64_show_their_own_size_text) {
  const byte_sum largest = static_cast<byte_sum>(std::numeric_limits<std::int64_t>::max());
  window->browse.scan = [&](const std::string&, folder_row_list& results,
                            const scan_options&) -> scan_totals {
    results.add("/three", {3, 3 * largest});
    results.add("/one", {1, largest});
    return {4, 4 * largest};
  };
  browse(std::string_view("/anything"));
  EXPECT_EQ(label_text(window->total_size_label), "Total size: 32.0 EB");
  EXPECT_EQ(rows(), (rows_type{{"/three", "3", "24.0 EB"}, {"/one", "1", "8.0 EB"}}));
  click_heading("Total Size");
  EXPECT_EQ(rows(), (rows_type{{"/one", "1", "8.0 EB"}, {"/three", "3", "24.0 EB"}}));
}

// Errors that reach the event loop go to standard error as one line; Tk's
// "Application Error" dialog never opens.
TEST_F(main_window_test, background_error_is_one_line_on_stderr_and_no_dialog) {
  const std::string children_before = eval({"winfo", "children", "."});
  testing::internal::CaptureStderr();
  eval({"after", "0", "error {first line\nsecond line}"});
  eval({"update"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "folder_analyzer: first line second line\n");
  EXPECT_EQ(eval({"winfo", "children", "."}), children_before);
  EXPECT_EQ(eval({"winfo", "exists", ".bgerrorDialog"}), "0");
}
