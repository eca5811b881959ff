// A walk in the window: the walk's line and its progress, input during a
// walk (dropped, but for Escape, which cancels it), and a walk that fails.
// Part of window_input_test, on an X server of its own, for the real keys
// and clicks some of them make.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that gtest uses as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <tk.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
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
#include "app/results_table.h"
#include "app/tcl_objects.h"
#include "tests/app/gui_fixture.h"
#include "tests/app/input_fixture.h"

namespace fs = std::filesystem;

namespace {

// The folder itself with a file of 10 bytes, and a/ with one of 1 byte.
void add_two_folders_with_files(const temp_tree& tree) {
  tree.file("top", 10);
  tree.file("a/one", 1);
}

}  // namespace

namespace {

// Waits, on the walk's thread, until the window has cancelled the walk
// (bounded); returns whether it did.
bool wait_for_cancel(const scan_options& options) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!options.cancel->load() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return options.cancel->load();
}

}  // namespace

namespace {

// The pixels of a screen area as the X server shows them now, read over a
// connection of its own (so that it works from any thread).
std::vector<unsigned long> screen_pixels(int x, int y, int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column)
        pixels.push_back(XGetPixel(image, column, row));
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixels;
}

// Maps a black window over a screen area for a moment and takes it away,
// as another program's window dragged across it does.
void cover_for_a_moment(int x, int y, int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  const Window cover =
      XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  XDestroyWindow(display, cover);
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace

class window_walk_test : public window_input_test {};

// While the walk runs, the window shows no stale totals above an empty table,
// only which folder it walks.
TEST_F(window_walk_test, labels_say_what_is_walked_and_rows_are_blank_while_the_scan_runs) {
  const temp_tree tree;
  tree.file("a.txt", 10);
  browse(tree.root());
  ASSERT_EQ(label_text(window->total_file_count_label), "Total file count: 1");

  run_during_next_walk(
      "set ::count_during [.total_file_count_label cget -text]\n"
      "set ::size_during [.total_size_label cget -text]\n"
      "set ::rows_during [llength [.table_frame.treeview children {}]]\n"
      "set ::cursor_during [. cget -cursor]");
  browse(tree.root());
  // One fixed line in the totals' place names the folder being walked.
  EXPECT_EQ(eval({"set", "::count_during"}), WALK_LINE_PREFIX + text_of(tree.root()));
  // The second line shows how far the walk got and how to stop it.
  EXPECT_TRUE(eval({"set", "::size_during"}).ends_with(" so far. Esc to cancel"))
      << eval({"set", "::size_during"});
  EXPECT_EQ(eval({"set", "::rows_during"}), "0");
  EXPECT_EQ(eval({"set", "::cursor_during"}), "watch");
  EXPECT_EQ(eval({".", "cget", "-cursor"}), "");
  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 1");
  EXPECT_EQ(rows().size(), 1U);
}

// The walk's second line shows what the walk has counted so far, updated
// while it runs: the walk, every count in, is held until the line has shown
// them (or a minute has passed), however long the machine takes to get there.
TEST_F(window_walk_test, the_walks_line_shows_its_progress_while_it_runs) {
  const temp_tree tree;
  tree.file("top", 10);
  tree.file("a/one", 1);
  tree.file("b/two", 100);
  window->browse.scan = scan_folder;
  Tcl_SetVar2Ex(interp, "expected_progress", nullptr,
                text_obj(walk_progress_text(scan_progress_counts{3, 3, 111})), TCL_GLOBAL_ONLY);
  hold_next_walk_until(
      "[set ::progress_during [.total_size_label cget -text]] eq $::expected_progress");
  browse(tree.root());
  EXPECT_TRUE(condition_met) << "the walk's line showed " << eval({"set", "::progress_during"});
  EXPECT_EQ(walk_progress_text(scan_progress_counts{3, 3, 111}),
            "3 folders, 3 files, 111.0 Bytes so far. Esc to cancel");
  EXPECT_EQ(walk_progress_text(scan_progress_counts{1, 1, 2048}),
            "1 folder, 1 file, 2.0 KB so far. Esc to cancel");
  EXPECT_EQ(label_text(window->total_size_label), "Total size: " + format_size(111));
}

// A scan that fails (memory ran out, say) leaves the window as it was: the
// previous rows in their order, both totals and the results, one line on
// standard error, and no dialog.
TEST_F(window_walk_test, failed_scan_keeps_the_previous_rows_totals_and_results) {
  const temp_tree tree;
  tree.file("top", 10);
  tree.file("a/one", 1);
  tree.file("b/two", 100);
  browse(tree.root());
  click_heading("Total Size");
  const auto rows_before = rows();
  const auto ids_before = row_ids();
  const auto results_before = window->table.directory_results;
  const std::string children_before = eval({"winfo", "children", "."});
  ASSERT_EQ(rows_before.size(), 3U);
  eval({"proc", "bell", "args", "incr ::test_bells"});

  struct {
    const char* what;
    std::function<void()> fail;
  } cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }},
      {"runtime_error", [] { throw std::runtime_error("disk on fire"); }},
      {"not an exception", [] { throw 42; }},
      // A folder's name in another encoding, control characters and all.
      {"raw bytes", [] { throw std::runtime_error("cannot open folder \"/caf\xE9\tx\""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window->browse.scan = [&](const std::string&, folder_row_list& results,
                              const scan_options&) -> scan_totals {
      results.add("/half", {1, 1});
      c.fail();
      return {};
    };
    eval({"set", "::test_bells", "0"});
    testing::internal::CaptureStderr();
    browse(tree.root());
    eval({"update"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(eval({"set", "::test_bells"}), "1");

    EXPECT_EQ(rows(), rows_before);
    EXPECT_EQ(row_ids(), ids_before);
    EXPECT_EQ(window->table.directory_results, results_before);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("folder_analyzer: ", 0), 0U) << err;
    // The same line shows in the totals' place, until the next key.
    if (std::string_view(c.what) != "raw bytes") {
      EXPECT_EQ(label_text(window->total_file_count_label) + "\n",
                err.substr(std::string_view("folder_analyzer: ").size()));
    }
    EXPECT_EQ(label_text(window->total_size_label), "");
    if (std::string_view(c.what) == "raw bytes") {
      EXPECT_TRUE(err.ends_with("cannot open folder \"/caf\\xE9 x\"\n")) << err;
      EXPECT_TRUE(label_text(window->total_file_count_label)
                      .ends_with("cannot open folder \"/caf\\xE9\\x09x\""))
          << label_text(window->total_file_count_label);
    }
    eval({"event", "generate", window->treeview, "<KeyPress>", "-keysym", "a"});
    EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 3");
    EXPECT_EQ(label_text(window->total_size_label), "Total size: " + format_size(111));
    EXPECT_EQ(eval({"winfo", "children", "."}), children_before);
    EXPECT_EQ(eval({window->browse_button, "instate", "disabled"}), "0");
  }
}

// A walk whose thread cannot be started (the system refuses a thread, as
// under a process limit) is a failed scan: the bell, one line, the previous
// rows and totals back, and the window takes input again, so that the next
// Browse works.
TEST_F(window_walk_test, a_walk_without_a_thread_fails_as_a_scan_and_leaves_the_window_working) {
  const temp_tree tree;
  add_two_folders_with_files(tree);
  browse(tree.root());
  const auto rows_before = rows();
  ASSERT_EQ(rows_before.size(), 2U);
  eval({"proc", "bell", "args", "incr ::test_bells"});
  eval({"set", "::test_bells", "0"});
  const std::string sort_command = eval({window->treeview, "heading", "Folder", "-command"});

  walk_thread_starting = [] {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  testing::internal::CaptureStderr();
  browse(tree.root());
  eval({"update"});
  const std::string err = testing::internal::GetCapturedStderr();
  walk_thread_starting = nullptr;

  EXPECT_EQ(eval({"set", "::test_bells"}), "1");
  EXPECT_EQ(err,
            "folder_analyzer: The scan failed, the previous results stay: no thread for the "
            "walk: " +
                std::make_error_code(std::errc::resource_unavailable_try_again).message() + "\n");
  EXPECT_EQ(rows(), rows_before);
  EXPECT_EQ(label_text(window->total_file_count_label) + "\n",
            err.substr(std::string_view("folder_analyzer: ").size()));
  EXPECT_FALSE(window->walk.walking);
  EXPECT_FALSE(window->walk.input_locked);
  EXPECT_EQ(eval({window->browse_button, "instate", "disabled"}), "0");
  EXPECT_EQ(eval({window->treeview, "heading", "Folder", "-command"}), sort_command);

  tree.file("b/two", 100);
  browse(tree.root());
  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 3");
  EXPECT_EQ(rows().size(), 3U);
}

// A chosen folder that cannot be read is a failed scan, not an empty folder:
// the previous rows, labels and results stay, and one line on standard error
// names the folder and the reason.
TEST_F(window_walk_test, a_chosen_folder_that_cannot_be_read_keeps_the_previous_results) {
  const temp_tree tree;
  add_two_folders_with_files(tree);
  browse(tree.root());
  const auto rows_before = rows();
  const auto results_before = window->table.directory_results;
  ASSERT_EQ(rows_before.size(), 2U);

  const std::string missing = text_of(tree.root() / "gone");
  testing::internal::CaptureStderr();
  browse(tree.root() / "gone");
  eval({"update"});
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(rows(), rows_before);
  EXPECT_EQ(window->table.directory_results, results_before);
  const std::string line = "The scan failed, the previous results stay: cannot open folder \"" +
                           missing + "\": No such file or directory";
  EXPECT_EQ(err, "folder_analyzer: " + line + "\n");
  // The window says it too, in the totals' place, until the next Browse.
  EXPECT_EQ(label_text(window->total_file_count_label), line);
  EXPECT_EQ(label_text(window->total_size_label), "");
  run_during_next_walk("set ::count_during [.total_file_count_label cget -text]");
  browse(tree.root());
  EXPECT_EQ(eval({"set", "::count_during"}), WALK_LINE_PREFIX + text_of(tree.root()));
  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 2");
  EXPECT_EQ(label_text(window->total_size_label), "Total size: " + format_size(11));
}

// The walk's line sums the bytes as wide as the totals: past 2^64 bytes it
// goes on where a 64-bit sum stopped at 16.0 EB.
TEST_F(window_walk_test, the_walks_line_counts_past_two_to_the_64_bytes) {
  const byte_sum largest = static_cast<byte_sum>(std::numeric_limits<std::int64_t>::max());
  window->browse.scan = [&](const std::string&, folder_row_list& results,
                            const scan_options& options) -> scan_totals {
    // Four files of 2^63 - 1 bytes, two of them on one walker.
    for (const unsigned walker : {0u, 0u, 1u, 2u}) {
      scan_progress::walker_counters& counts = options.progress->of_walker(walker);
      counts.add_folder();
      counts.add_files(1);
      counts.add_bytes(largest);
      results.add("/f" + std::to_string(walker), {1, largest});
    }
    return {4, 4 * largest};
  };
  const std::string expected = walk_progress_text(scan_progress_counts{4, 4, 4 * largest});
  EXPECT_EQ(expected, "4 folders, 4 files, 32.0 EB so far. Esc to cancel");
  Tcl_SetVar2Ex(interp, "expected_progress", nullptr, text_obj(expected), TCL_GLOBAL_ONLY);
  hold_next_walk_until(
      "[set ::progress_during [.total_size_label cget -text]] eq $::expected_progress");
  browse(std::string_view("/anything"));
  EXPECT_TRUE(condition_met) << "the walk's line showed " << eval({"set", "::progress_during"});
  EXPECT_EQ(label_text(window->total_size_label), "Total size: 32.0 EB");
}

// Clicks made during a walk must not open the chooser again or sort the
// new rows afterwards.
TEST_F(window_walk_test, clicks_queued_during_a_scan_are_dropped) {
  const temp_tree tree;
  // The top folder comes first and is neither the smallest nor the largest,
  // so that a sort by size in either direction changes the order.
  tree.file("top", 10);
  tree.file("a/one", 1);
  tree.file("b/two", 100);
  const std::string heading_x =
      std::to_string(std::stoi(eval({"winfo", "width", window->treeview})) - 40);
  ASSERT_EQ(eval({window->treeview, "identify", "region", heading_x, "8"}), "heading");
  ASSERT_EQ(eval({window->treeview, "identify", "column", heading_x, "8"}), "#3");
  std::string clicks;
  for (const auto& [widget, x, y] :
       {std::tuple{window->browse_button, std::string("10"), std::string("10")},
        std::tuple{window->treeview, heading_x, std::string("8")}}) {
    for (const char* event : {"<ButtonPress-1>", "<ButtonRelease-1>"})
      clicks +=
          list_text({"event", "generate", widget, event, "-x", x, "-y", y, "-when", "tail"}) + "\n";
  }
  // A script may also call the Browse command itself during the walk.
  run_during_next_walk(clicks + "::folder_analyzer::analyze_folder\n");
  Tcl_SetVar2Ex(interp, "test_chooser_answer", nullptr, text_obj(tree.root().native()),
                TCL_GLOBAL_ONLY);
  eval({window->browse_button, "invoke"});
  const auto walk_order = rows();
  ASSERT_EQ(walk_order.size(), 3U);
  // As the event loop does after the click: the queued input, then idle.
  eval({"update"});
  eval({"update"});

  EXPECT_EQ(std::string(Tcl_GetVar(interp, "test_chooser_calls", TCL_GLOBAL_ONLY)), "1");
  EXPECT_EQ(rows(), walk_order);
  // Afterwards the window takes clicks again.
  window->browse.scan = [](const std::string& path, folder_row_list& results,
                           const scan_options& options) {
    return scan_folder(path, results, options);
  };
  for (const char* event : {"<ButtonPress-1>", "<ButtonRelease-1>"}) {
    eval({"event", "generate", window->browse_button, event, "-x", "10", "-y", "10"});
  }
  eval({"update"});
  EXPECT_EQ(std::string(Tcl_GetVar(interp, "test_chooser_calls", TCL_GLOBAL_ONLY)), "2");
  EXPECT_NE(eval({window->treeview, "heading", "Total Size", "-command"}), "");
}

// Keys, a right click and the wheel during a walk are dropped too: none of
// them selects, copies, opens the row menu or scrolls the new rows.
TEST_F(window_walk_test, keys_right_click_and_wheel_queued_during_a_walk_are_dropped) {
  const temp_tree tree;
  for (int i = 0; i < 60; ++i) tree.file("folder " + std::to_string(i) + "/file", 1);
  browse(tree.root());
  eval({"update"});
  const auto old_rows = row_ids();
  ASSERT_EQ(old_rows.size(), 60U);
  const std::string& table = window->treeview;
  const auto [x, y] = row_point(old_rows[1]);
  struct {
    const char* what;
    std::vector<std::string> events;
  } cases[] = {
      {"End, then Ctrl+C", {"<End>", "<Control-c>"}},
      {"right click", {"<Button-3>"}},
      {"wheel", {"<Button-5>", "<Button-5>", "<Button-5>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    focus_on(table);
    eval({table, "selection", "set", old_rows[0]});
    eval({table, "focus", old_rows[0]});
    eval({"clipboard", "clear"});
    eval({"clipboard", "append", "before"});
    std::string script;
    for (const std::string& event : c.events)
      script +=
          list_text({"event", "generate", table, event, "-x", x, "-y", y, "-when", "tail"}) + "\n";
    run_during_next_walk(script);
    browse(tree.root());
    eval({"update"});
    eval({"update"});

    EXPECT_EQ(eval({table, "selection"}), "");
    EXPECT_EQ(eval({"clipboard", "get"}), "before");
    EXPECT_EQ(eval({"winfo", "ismapped", window->actions.row_menu}), "0");
    EXPECT_EQ(eval({"lindex", eval({table, "yview"}), "0"}), "0.0");
    eval({window->actions.row_menu, "unpost"});
  }
  // Afterwards the keys act again.
  press_key(table, "<End>");
  EXPECT_EQ(eval({table, "selection"}), row_ids().back());
}

// While a walk runs, the window repaints what another window uncovers: its
// header shows the same pixels before and during the walk.
TEST_F(window_walk_test, a_window_over_the_program_during_a_walk_leaves_its_pixels_intact) {
  const temp_tree tree;
  tree.file("a/one", 1);
  eval({"update"});
  const std::string& header = window->title_label;
  const int x = std::stoi(eval({"winfo", "rootx", header}));
  const int y = std::stoi(eval({"winfo", "rooty", header}));
  const int width = std::stoi(eval({"winfo", "width", header}));
  const int height = std::stoi(eval({"winfo", "height", header}));
  const auto before = screen_pixels(x, y, width, height);
  ASSERT_FALSE(before.empty());

  std::vector<unsigned long> during;
  window->browse.scan = [&](const std::string& path, folder_row_list& results,
                            const scan_options& options) {
    cover_for_a_moment(x, y, width, height);
    // The walk goes on only once the header shows again, however long the
    // window thread takes to be scheduled; a window that does not repaint
    // during the walk never shows it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((during = screen_pixels(x, y, width, height)) != before &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return scan_folder(path, results, options);
  };
  browse(tree.root());
  ASSERT_EQ(during.size(), before.size());
  EXPECT_TRUE(during == before) << "the header was not repainted within 20 s of the walk";
}

// Keys and clicks that the X server delivers after the walk's loop has ended
// but before the event loop has been idle again reach a window whose new
// rows are in place and whose table has the focus: they are dropped too.
// Only afterwards does the window take input again.
TEST_F(window_walk_test, real_input_between_the_end_of_a_walk_and_idle_is_dropped) {
  x_input input;
  ASSERT_TRUE(input.works()) << "no X display with the XTEST extension";
  const temp_tree tree;
  tree.file("top", 10);
  for (int i = 0; i < 30; ++i) tree.file("folder " + std::to_string(i) + "/file", 1);
  focus_on(window->treeview);
  browse(tree.root());
  eval({"update"});
  const std::string& table = window->treeview;
  const auto at_root = [&](const std::string& widget, int x, int y) {
    return std::pair{std::stoi(eval({"winfo", "rootx", widget})) + x,
                     std::stoi(eval({"winfo", "rooty", widget})) + y};
  };
  const auto heading =
      at_root(table, std::stoi(eval({"winfo", "width", table})) - 40, 8);  // Total Size
  const auto button = at_root(window->browse_button, 10, 10);
  const auto [row_x, row_y] = row_point(row_ids()[1]);
  const auto row = at_root(table, std::stoi(row_x), std::stoi(row_y));

  eval({"clipboard", "clear"});
  eval({"clipboard", "append", "before"});
  Tcl_SetVar(interp, "test_chooser_calls", "0", TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp, "test_chooser_answer", nullptr, text_obj(tree.root().native()),
                TCL_GLOBAL_ONLY);
  // The walk's loop ends inside the button's command; nothing has been idle
  // since.
  eval({window->browse_button, "invoke"});
  Tcl_SetVar(interp, "test_chooser_answer", "", TCL_GLOBAL_ONLY);
  const auto walk_order = rows();
  ASSERT_EQ(walk_order.size(), 31U);
  ASSERT_EQ(eval({table, "selection"}), "");

  input.press_keys({XK_End});
  input.press_keys({XK_Control_L, XK_c});
  input.click_at(heading.first, heading.second, 1);
  input.click_at(button.first, button.second, 1);
  input.click_at(row.first, row.second, 3);
  input.click_at(row.first, row.second, 5);
  input.sync();
  // The window's own connection reads everything the server sent it before
  // the answer to this round trip, the input included.
  XSync(Tk_Display(Tk_MainWindow(interp)), False);
  eval({"update"});
  eval({"update"});

  EXPECT_EQ(eval({table, "selection"}), "");
  EXPECT_EQ(eval({"clipboard", "get"}), "before");
  EXPECT_EQ(std::string(Tcl_GetVar(interp, "test_chooser_calls", TCL_GLOBAL_ONLY)), "1");
  EXPECT_EQ(rows(), walk_order);
  EXPECT_EQ(eval({"winfo", "ismapped", window->actions.row_menu}), "0");
  EXPECT_EQ(eval({"lindex", eval({table, "yview"}), "0"}), "0.0");

  // The same input made now acts: the test's input reaches the window.
  focus_on(table);
  input.press_keys({XK_End});
  input.sync();
  XSync(Tk_Display(Tk_MainWindow(interp)), False);
  eval({"update"});
  EXPECT_EQ(eval({table, "selection"}), row_ids().back());
}

// Escape typed during a walk stops it: the rows, the totals, the sort arrow
// and the selection come back as they were, the other keys typed meanwhile
// do nothing, and the next Browse walks as ever.
TEST_F(window_walk_test, escape_during_a_walk_cancels_it_and_brings_back_what_was_shown) {
  x_input input;
  ASSERT_TRUE(input.works()) << "no X display with the XTEST extension";
  const temp_tree tree;
  for (std::size_t i = 0; i < 5; ++i) tree.file("folder " + std::to_string(i) + "/file", i + 1);
  browse(tree.root());
  eval({"update"});
  click_heading("Total Size");
  const std::string& table = window->treeview;
  focus_on(table);
  eval({table, "selection", "set", row_ids()[2]});
  eval({table, "focus", row_ids()[2]});
  eval({"clipboard", "clear"});
  eval({"clipboard", "append", "before"});
  const auto rows_before = rows();
  const auto ids_before = row_ids();
  const std::string count_before = label_text(window->total_file_count_label);
  const std::string size_before = label_text(window->total_size_label);
  const std::string arrow_before = eval({table, "heading", "Total Size", "-image"});
  ASSERT_NE(arrow_before, "");

  bool cancelled = false;
  window->browse.scan = [&](const std::string& path, folder_row_list& results,
                            const scan_options& options) {
    input.press_keys({XK_End});
    input.press_keys({XK_Control_L, XK_c});
    input.press_keys({XK_Escape});
    input.sync();
    cancelled = wait_for_cancel(options);
    return scan_folder(path, results, options);
  };
  tree.file("folder new/file", 1);
  browse(tree.root());
  eval({"update"});
  eval({"update"});

  EXPECT_TRUE(cancelled) << "Escape did not reach the walk";
  EXPECT_FALSE(window->walk.walking);
  EXPECT_EQ(rows(), rows_before);
  EXPECT_EQ(row_ids(), ids_before);
  EXPECT_EQ(label_text(window->total_file_count_label), count_before);
  EXPECT_EQ(label_text(window->total_size_label), size_before);
  EXPECT_EQ(eval({table, "heading", "Total Size", "-image"}), arrow_before);
  EXPECT_EQ(eval({table, "selection"}), ids_before[2]);
  EXPECT_EQ(eval({"clipboard", "get"}), "before");

  // A Browse right after the cancel walks the folder.
  window->browse.scan = [](const std::string& path, folder_row_list& results,
                           const scan_options& options) {
    return scan_folder(path, results, options);
  };
  browse(tree.root());
  eval({"update"});
  EXPECT_EQ(rows().size(), rows_before.size() + 1);
  EXPECT_EQ(label_text(window->total_file_count_label), "Total file count: 6");
}

// A failed walk says why in the totals' place, and the totals come back at
// the next key or click a person makes.
TEST_F(window_walk_test, a_failed_walk_says_why_until_the_next_key_or_click) {
  x_input input;
  ASSERT_TRUE(input.works()) << "no X display with the XTEST extension";
  const temp_tree tree;
  tree.file("a/file", 3);
  tree.file("b/file", 4);
  browse(tree.root());
  eval({"update"});
  const std::string count_before = label_text(window->total_file_count_label);
  const std::string size_before = label_text(window->total_size_label);
  window->browse.scan = [](const std::string&, folder_row_list&,
                           const scan_options&) -> scan_totals {
    throw std::runtime_error("cannot open folder \"/x\": Permission denied");
  };
  const std::string line =
      "The scan failed, the previous results stay: cannot open folder \"/x\": Permission denied";
  const std::string& table = window->treeview;
  for (const bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "key" : "click");
    testing::internal::CaptureStderr();
    browse(tree.root());
    eval({"update"});
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(label_text(window->total_file_count_label), line);
    EXPECT_EQ(label_text(window->total_size_label), "");
    // It stays while nothing is pressed, whatever the window had to do.
    eval({"update"});
    EXPECT_EQ(label_text(window->total_file_count_label), line);

    focus_on(table);
    if (by_key) {
      input.press_keys({XK_Down});
    } else {
      const auto [x, y] = row_point(row_ids()[0]);
      input.click_at(std::stoi(eval({"winfo", "rootx", table})) + std::stoi(x),
                     std::stoi(eval({"winfo", "rooty", table})) + std::stoi(y), 1);
    }
    input.sync();
    XSync(Tk_Display(Tk_MainWindow(interp)), False);
    eval({"update"});
    EXPECT_EQ(label_text(window->total_file_count_label), count_before);
    EXPECT_EQ(label_text(window->total_size_label), size_before);
  }
}
