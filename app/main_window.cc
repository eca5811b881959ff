#include "app/main_window.h"

#include <tk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "analysis/size_text.h"
#include "app/column_sort.h"
#include "app/path_text.h"
#include "app/start_folder.h"
#include "app/tcl_boundary.h"
#include "app/tk_window_port.h"
#include "app/window_identity.h"

namespace {

constexpr char ASSOC_KEY[] = "folder_analyzer::main_window";
constexpr char ANALYZE_FOLDER_COMMAND[] = "::folder_analyzer::analyze_folder";
constexpr char CLOSE_WINDOW_COMMAND[] = "::folder_analyzer::close_window";
constexpr char BACKGROUND_ERROR_COMMAND[] = "::folder_analyzer::background_error";
constexpr char FIT_COLUMNS_COMMAND[] = "::folder_analyzer::fit_columns";

// The smallest window still shows the header, the button, both labels and
// this many rows, with the Folder column at least this wide.
constexpr int MIN_VISIBLE_ROWS = 3;
constexpr int FOLDER_MIN_WIDTH = 150;
// Room beside a number column's widest text: the cell's padding, or the
// heading's padding and its sort arrow.
constexpr int CELL_TEXT_MARGIN = 12;
constexpr int HEADING_TEXT_MARGIN = 24;
// The widest texts a number column has to hold.
constexpr std::string_view WIDE_SIZE_TEXTS[] = {"1023.99 KB", "1023.0 Bytes"};

// The border a focused table shows (the clam theme's focused entry field).
constexpr char FOCUS_BORDER_COLOR[] = "#4a6984";
constexpr char FOCUS_LIGHT_COLOR[] = "#6f9dc6";

void cancel_pending_calls(main_window& window);

void delete_main_window(ClientData data, Tcl_Interp*) {
  auto* window = static_cast<main_window*>(data);
  cancel_pending_calls(*window);
  delete window;
}

// A start-up step failed; the interpreter's result says why.
struct step_failed {};

void run(Tcl_Interp* interp, std::initializer_list<std::string_view> words) {
  if (eval_texts(interp, words) != TCL_OK) throw step_failed{};
}

// Runs a query whose result is a whole number.
long long run_number(Tcl_Interp* interp, std::initializer_list<std::string_view> words) {
  long long value = 0;
  if (!eval_number(interp, words, value)) throw step_failed{};
  return value;
}

// Tk hands X errors it has no handler for to Xlib's default handler, which
// ends the process. Every X error of this display is taken as handled; Tk
// still sees the ones it waits for through its own handlers.
int ignore_x_error(ClientData, XErrorEvent*) {
  return 0;
}

// Shows the busy cursor on the root window; returns the cursor it had.
tcl_ref show_busy_cursor(main_window& window) {
  Tcl_Interp* interp = window.interp;
  tcl_ref previous(text_obj(""));
  if (eval_texts(interp, {window.root, "cget", "-cursor"}) == TCL_OK)
    previous = tcl_ref(Tcl_GetObjResult(interp));
  eval_texts(interp, {window.root, "configure", "-cursor", "watch"});
  Tcl_ResetResult(interp);
  return previous;
}

void restore_cursor(main_window& window, const tcl_ref& previous) {
  eval_words(window.interp,
             {text_obj(window.root), text_obj("configure"), text_obj("-cursor"), previous.get()});
  Tcl_ResetResult(window.interp);
}

void cancel_pending_calls(main_window& window) {
  cancel_walk_calls(window.walk);
  cancel_row_tooltip(window.tooltip);
}

// What the window showed before a Browse took its rows off the table.
struct shown_results {
  tcl_ref rows;
  tcl_ref count_text;
  tcl_ref size_text;
};

int result_into(Tcl_Interp* interp, int status, tcl_ref& into) {
  if (status == TCL_OK) into = tcl_ref(Tcl_GetObjResult(interp));
  return status;
}

// Takes the rows off the table without deleting them and blanks both labels.
int take_off_results(main_window& window, shown_results& shown) {
  Tcl_Interp* interp = window.interp;
  if (result_into(interp, eval_texts(interp, {window.treeview, "children", ""}), shown.rows) !=
          TCL_OK ||
      result_into(interp, eval_texts(interp, {window.total_file_count_label, "cget", "-text"}),
                  shown.count_text) != TCL_OK ||
      result_into(interp, eval_texts(interp, {window.total_size_label, "cget", "-text"}),
                  shown.size_text) != TCL_OK ||
      eval_texts(interp, {window.treeview, "children", "", ""}) != TCL_OK ||
      eval_texts(interp, {window.total_file_count_label, "configure", "-text", ""}) != TCL_OK ||
      eval_texts(interp, {window.total_size_label, "configure", "-text", ""}) != TCL_OK) {
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int restore_results(main_window& window, const shown_results& shown) {
  Tcl_Interp* interp = window.interp;
  const tcl_ref tree(text_obj(window.treeview));
  const tcl_ref configure(text_obj("configure"));
  const tcl_ref text_option(text_obj("-text"));
  if (eval_words(interp, {tree.get(), text_obj("children"), text_obj(""), shown.rows.get()}) !=
          TCL_OK ||
      eval_words(interp, {text_obj(window.total_file_count_label), configure.get(),
                          text_option.get(), shown.count_text.get()}) != TCL_OK ||
      eval_words(interp, {text_obj(window.total_size_label), configure.get(), text_option.get(),
                          shown.size_text.get()}) != TCL_OK) {
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int analyze_folder_command(main_window& window, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  return analyze_folder(window);
}

// The close request: the window closes whatever the save did.
int close_window_command(main_window& window, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  try {
    save_window_settings(window.settings_port, std::cout);
    std::cout.flush();
  } catch (const std::exception& error) {
    report_line(error.what());
  }
  if (window.walk.walking) {
    // The walk is abandoned: the program ends here, without waiting for the
    // walkers and without running static destructors that they might race.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return eval_texts(interp, {"destroy", window.root});
}

// The handler of errors that reach the event loop: `interp bgerror` calls it
// with the message and the return options. The window has no error dialog.
int background_error_command(main_window&, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 2, "message options")) return TCL_ERROR;
  report_line(obj_text(arguments[0]));
  return TCL_OK;
}

// fit_columns: the table changed its size. The number columns keep their
// width; when the three columns no longer fit, the Folder column gives up
// what is missing, down to its minimum width. (The tree view itself keeps
// the width its columns had when the window starts narrower than they are.)
int fit_columns_command(main_window& window, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  long long width = 0;
  long long folder = 0;
  long long count = 0;
  long long size = 0;
  const std::string& tree = window.treeview;
  if (!eval_number(interp, {"winfo", "width", tree}, width) ||
      !eval_number(interp, {tree, "column", COLUMN_IDS[0], "-width"}, folder) ||
      !eval_number(interp, {tree, "column", COLUMN_IDS[1], "-width"}, count) ||
      !eval_number(interp, {tree, "column", COLUMN_IDS[2], "-width"}, size)) {
    return TCL_ERROR;
  }
  const long long room = width - window.tree_border;
  if (width > 1 && folder + count + size > room) {
    const long long fitting = std::max<long long>(window.folder_min_width, room - count - size);
    if (fitting != folder && eval_texts(interp, {tree, "column", COLUMN_IDS[0], "-width",
                                                 decimal_text(fitting)}) != TCL_OK) {
      return TCL_ERROR;
    }
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// The widest a number column's text gets, in the fonts the table uses now.
int number_column_min_width(main_window& w) {
  Tcl_Interp* interp = w.interp;
  run(interp, {w.style, "lookup", "Treeview.Heading", "-font"});
  const std::string heading_font = result_text(interp);
  run(interp, {w.style, "lookup", "Treeview", "-font"});
  const std::string cell_font = result_text(interp);
  long long widest = 0;
  for (const char* heading : {COLUMN_IDS[1], COLUMN_IDS[2]}) {
    widest = std::max(widest, run_number(interp, {"font", "measure", heading_font, "-displayof",
                                                  w.treeview, heading}) +
                                  scaled(w.scale, HEADING_TEXT_MARGIN));
  }
  for (std::string_view size_text : WIDE_SIZE_TEXTS) {
    widest = std::max(widest, run_number(interp, {"font", "measure", cell_font, "-displayof",
                                                  w.treeview, size_text}) +
                                  scaled(w.scale, CELL_TEXT_MARGIN));
  }
  return static_cast<int>(widest);
}

// The smallest window that shows the header, the button, both labels and a
// few rows of the table with all three columns.
void set_minimum_size(main_window& w) {
  Tcl_Interp* interp = w.interp;
  run(interp, {"update", "idletasks"});
  const long long requested_width = run_number(interp, {"winfo", "reqwidth", w.root});
  const long long requested_height = run_number(interp, {"winfo", "reqheight", w.root});
  const long long title_width = run_number(interp, {"winfo", "reqwidth", w.title_label});
  const long long table_rows = run_number(interp, {w.treeview, "cget", "-height"});
  const long long folder_width = run_number(interp, {w.treeview, "column", "Folder", "-width"});
  const long long tree_width = run_number(interp, {"winfo", "reqwidth", w.treeview});
  long long columns_width = 0;
  for (const char* column : COLUMN_IDS)
    columns_width += run_number(interp, {w.treeview, "column", column, "-width"});
  w.tree_border = static_cast<int>(tree_width - columns_width);
  w.folder_min_width = scaled(w.scale, FOLDER_MIN_WIDTH);
  const long long min_width =
      std::max(title_width, requested_width - folder_width + scaled(w.scale, FOLDER_MIN_WIDTH));
  const long long min_height = requested_height - std::max(0LL, table_rows - MIN_VISIBLE_ROWS) *
                                                      static_cast<long long>(w.row_height);
  run(interp, {"wm", "minsize", w.root, decimal_text(min_width), decimal_text(min_height)});
}

void build_widgets(main_window& w) {
  Tcl_Interp* interp = w.interp;
  const auto run_step = [interp](std::initializer_list<std::string_view> words) {
    run(interp, words);
  };
  const auto px = [&w](int layout_pixels) { return decimal_text(scaled(w.scale, layout_pixels)); };
  const auto px_pair = [&px](int before, int after) { return list_text({px(before), px(after)}); };
  const std::string& tree = w.treeview;

  run_step({"wm", "title", w.root, WINDOW_TITLE});
  run_step({w.style, "theme", "use", "clam"});
  run_step({w.root, "configure", "-background", BG_COLOR});
  load_window_settings(w.settings_port, std::cout);

  run_step({"label", w.title_label, "-text", "Folder and Subfolder Analyzer", "-font",
            "Helvetica 16 bold", "-bg", BG_COLOR, "-fg", LABEL_COLOR});
  run_step({"pack", w.title_label, "-pady", px(15)});

  run_step({"ttk::button", w.browse_button, "-text", "Browse Folder", "-command",
            ANALYZE_FOLDER_COMMAND});
  run_step({"pack", w.browse_button, "-pady", px(5), "-padx", px(20), "-fill", "x"});

  for (const std::string* label : {&w.total_file_count_label, &w.total_size_label}) {
    run_step({"label", *label, "-text", "", "-font", "Helvetica 12", "-bg", BG_COLOR, "-fg",
              LABEL_COLOR});
  }
  run_step({"pack", w.total_file_count_label, "-pady", px_pair(10, 2)});
  run_step({"pack", w.total_size_label, "-pady", px_pair(2, 10)});

  run_step({"frame", w.table_frame, "-bg", BG_COLOR});
  run_step(
      {"pack", w.table_frame, "-fill", "both", "-expand", "1", "-padx", px(20), "-pady", px(5)});

  run_step({"ttk::scrollbar", w.scrollbar, "-orient", "vertical"});
  run_step({"pack", w.scrollbar, "-side", "right", "-fill", "y"});

  run_step({w.style, "configure", "Treeview.Heading", "-font", "Helvetica 10 bold"});
  run_step({w.style, "configure", "Treeview", "-rowheight", decimal_text(w.row_height), "-font",
            "Helvetica 10"});
  run_step({w.style, "map", "Treeview", "-bordercolor", list_text({"focus", FOCUS_BORDER_COLOR}),
            "-lightcolor", list_text({"focus", FOCUS_LIGHT_COLOR}), "-darkcolor",
            list_text({"focus", FOCUS_LIGHT_COLOR})});

  run_step({"ttk::treeview", tree, "-columns",
            list_text({COLUMN_IDS[0], COLUMN_IDS[1], COLUMN_IDS[2]}), "-show", "headings",
            "-yscrollcommand", list_text({w.scrollbar, "set"})});
  run_step({"pack", tree, "-fill", "both", "-expand", "1"});

  const tcl_ref tree_obj(text_obj(tree));
  for (const char* column : COLUMN_IDS) {
    run_step({tree, "heading", column, "-text", column});
    if (eval_words(interp, {tree_obj.get(), text_obj("heading"), text_obj(column),
                            text_obj("-command"), sort_heading_command(column)}) != TCL_OK) {
      throw step_failed{};
    }
  }

  // The number columns keep their width, so that spare width goes to Folder.
  const int number_min_width = number_column_min_width(w);
  const std::string number_width = decimal_text(std::max(scaled(w.scale, 100), number_min_width));
  run_step({tree, "column", "Folder", "-width", px(400), "-anchor", "w"});
  for (const char* column : {"File Count", "Total Size"}) {
    run_step({tree, "column", column, "-width", number_width, "-anchor", "center", "-stretch", "0",
              "-minwidth", decimal_text(number_min_width)});
  }

  run_step({w.scrollbar, "configure", "-command", list_text({tree, "yview"})});

  run_step({"wm", "protocol", w.root, "WM_DELETE_WINDOW", CLOSE_WINDOW_COMMAND});

  set_minimum_size(w);
  // The table may have its size already (a saved geometry applies early).
  run_step({"bind", tree, "<Configure>", FIT_COLUMNS_COMMAND});
  run_step({FIT_COLUMNS_COMMAND});
  if (install_row_tooltip(w.tooltip, {w.total_file_count_label, w.total_size_label}) != TCL_OK ||
      install_table_keys(w.keys) != TCL_OK)
    throw step_failed{};
}

// Gives each part of the window the widgets and sizes it works with.
// (The table has them from the start, for its sort command.)
void connect_parts(main_window& w) {
  w.tooltip.interp = w.interp;
  w.tooltip.root = w.root;
  w.tooltip.treeview = w.treeview;
  w.tooltip.scale = w.scale;
  w.keys.interp = w.interp;
  w.keys.root = w.root;
  w.keys.browse_button = w.browse_button;
  w.keys.treeview = w.treeview;
  w.keys.row_height = w.row_height;
  w.keys.tooltip = &w.tooltip;
  w.keys.table = &w.table;
  w.walk.interp = w.interp;
  w.walk.browse_button = w.browse_button;
  w.walk.treeview = w.treeview;
}

}  // namespace

main_window* build_main_window(Tcl_Interp* interp) {
  Tk_Window main = Tk_MainWindow(interp);
  if (main == nullptr) return nullptr;  // Tk_MainWindow left the reason in the result
  Tk_CreateErrorHandler(Tk_Display(main), -1, -1, -1, ignore_x_error, nullptr);

  auto* window = new main_window;
  window->interp = interp;
  window->settings_port = make_tk_window_port(interp, window->root);
  // From here on the interpreter owns the window, also if a step fails.
  Tcl_SetAssocData(interp, ASSOC_KEY, delete_main_window, window);

  window->table.interp = interp;
  window->table.treeview = window->treeview;
  create_command<main_window, analyze_folder_command>(interp, ANALYZE_FOLDER_COMMAND, *window);
  create_command<main_window, close_window_command>(interp, CLOSE_WINDOW_COMMAND, *window);
  create_command<main_window, background_error_command>(interp, BACKGROUND_ERROR_COMMAND, *window);
  create_command<main_window, fit_columns_command>(interp, FIT_COLUMNS_COMMAND, *window);
  register_sort_column_command(window->table);

  try {
    run(interp, {"interp", "bgerror", "", BACKGROUND_ERROR_COMMAND});
    if (set_window_identity(interp, window->root) != TCL_OK) return nullptr;
    run(interp, {"tk", "scaling", "-displayof", window->root});
    double tk_scaling = 0;
    if (Tcl_GetDoubleFromObj(interp, Tcl_GetObjResult(interp), &tk_scaling) != TCL_OK)
      return nullptr;
    window->scale = layout_scale(tk_scaling);
    window->row_height = scaled(window->scale, 25);
    connect_parts(*window);
    build_widgets(*window);
  } catch (const step_failed&) {
    return nullptr;
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, text_obj(error.what()));
    return nullptr;
  }
  Tcl_ResetResult(interp);
  return window;
}

namespace {

// The Browse action after the chooser answered a folder.
int browse_folder(main_window& window, Tcl_Obj* folder) {
  Tcl_Interp* interp = window.interp;
  // The old rows are kept aside until the new ones are ready, so that a
  // failed scan can put them back.
  shown_results previous;
  if (take_off_results(window, previous) != TCL_OK) return TCL_ERROR;

  // One fixed line in the totals' place says what the walk is doing.
  const tcl_ref walk_line(text_obj(WALK_LINE_PREFIX));
  Tcl_AppendObjToObj(walk_line.get(), folder);
  if (eval_words(interp, {text_obj(window.total_file_count_label), text_obj("configure"),
                          text_obj("-text"), walk_line.get()}) != TCL_OK) {
    restore_results(window, previous);
    return TCL_ERROR;
  }

  const tcl_ref cursor = show_busy_cursor(window);
  walk_outcome walked = run_walk(window.walk, window.scan, native_path(folder));
  restore_cursor(window, cursor);
  if (!walked.failure.empty()) {
    report_line(walked.failure);
    eval_texts(interp, {"bell", "-displayof", window.root});
    return restore_results(window, previous);
  }
  const scan_totals totals = walked.totals;
  window.table.directory_results = std::move(walked.results);
  if (eval_words(interp, {text_obj(window.treeview), text_obj("delete"), previous.rows.get()}) !=
      TCL_OK)
    return TCL_ERROR;
  previous = {};

  const std::string count_text = "Total file count: " + decimal_text(totals.total_file_count);
  const std::string size_text = "Total size: " + format_size(totals.total_size);
  if (eval_texts(interp, {window.total_file_count_label, "configure", "-text", count_text}) !=
          TCL_OK ||
      eval_texts(interp, {window.total_size_label, "configure", "-text", size_text}) != TCL_OK) {
    return TCL_ERROR;
  }
  // The totals are of the folder as the chooser gave it.
  const std::string totals_note = TOTALS_TOOLTIP_PREFIX + std::string(obj_text(folder));
  for (const std::string* label : {&window.total_file_count_label, &window.total_size_label})
    window.tooltip.widget_texts[*label] = totals_note;
  if (populate_treeview(window) != TCL_OK) return TCL_ERROR;
  // The keys act on the new rows at once.
  return eval_texts(interp, {"focus", window.treeview});
}

}  // namespace

int analyze_folder(main_window& window) {
  Tcl_Interp* interp = window.interp;
  // A script run by a timer during a walk may call the command itself.
  if (window.walk.walking) return TCL_OK;
  hide_row_tooltip(window.tooltip);
  // No -mustexist: under a UTF-8 locale Tcl cannot see a folder whose name
  // is not UTF-8, and the chooser would refuse it. A mistyped path is not
  // taken for an empty folder all the same: the scan fails on it.
  const std::string start_folder = chooser_start_folder();
  const int chosen = start_folder.empty()
                         ? eval_texts(interp, {"tk_chooseDirectory"})
                         : eval_texts(interp, {"tk_chooseDirectory", "-initialdir", start_folder});
  if (chosen != TCL_OK) return TCL_ERROR;
  const tcl_ref answer(Tcl_GetObjResult(interp));
  Tcl_ResetResult(interp);
  if (obj_text(answer.get()).empty()) return TCL_OK;

  return browse_folder(window, answer.get());
}

int populate_treeview(main_window& window) {
  return fill_table(window.table);
}
