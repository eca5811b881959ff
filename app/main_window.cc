// The main window: its widgets in packing order, their sizes at the
// display's scale, the columns' widths as the table resizes, and closing.
#include "app/main_window.h"

#include <tk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/browse_flow.h"
#include "app/column_sort.h"
#include "app/tcl_boundary.h"
#include "app/tk_window_port.h"
#include "app/window_identity.h"

namespace {

constexpr char ASSOC_KEY[] = "folder_analyzer::main_window";
constexpr char ANALYZE_FOLDER_COMMAND[] = "::folder_analyzer::analyze_folder";
constexpr char CLOSE_WINDOW_COMMAND[] = "::folder_analyzer::close_window";
constexpr char BACKGROUND_ERROR_COMMAND[] = "::folder_analyzer::background_error";
constexpr char FIT_COLUMNS_COMMAND[] = "::folder_analyzer::fit_columns";
constexpr char WALK_AGAIN_COMMAND[] = "::folder_analyzer::walk_again";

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

void cancel_pending_calls(main_window& window) {
  cancel_walk_calls(window.walk);
  cancel_tooltip(window.tooltip);
  remove_status_line(window.status);
}

int analyze_folder_command(main_window& window, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  return analyze_folder(window.browse);
}

// walk_again: F5.
int walk_again_command(main_window& window, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  return walk_again(window.browse);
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
  // Off the screen at once: destroying a large table (Tk frees every row)
  // takes seconds that no one should watch.
  if (eval_texts(interp, {"wm", "withdraw", window.root}) == TCL_OK) {
    if (Tk_Window main = Tk_MainWindow(interp); main != nullptr) XSync(Tk_Display(main), False);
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
      !eval_number(interp, {tree, "column", column_id(table_column::folder), "-width"}, folder) ||
      !eval_number(interp, {tree, "column", column_id(table_column::file_count), "-width"},
                   count) ||
      !eval_number(interp, {tree, "column", column_id(table_column::total_size), "-width"}, size)) {
    return TCL_ERROR;
  }
  const long long room = width - window.tree_border;
  if (width > 1 && folder + count + size > room) {
    const long long fitting = std::max<long long>(window.folder_min_width, room - count - size);
    if (fitting != folder && eval_texts(interp, {tree, "column", column_id(table_column::folder),
                                                 "-width", decimal_text(fitting)}) != TCL_OK) {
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
  for (const table_column column : {table_column::file_count, table_column::total_size}) {
    const char* const heading = column_id(column);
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
  const long long folder_width =
      run_number(interp, {w.treeview, "column", column_id(table_column::folder), "-width"});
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

// A layout size in pixels of the display, as a word.
std::string px(const main_window& w, int layout_pixels) {
  return decimal_text(scaled(w.scale, layout_pixels));
}

// Title, theme, background and saved geometry; then the title, the Browse
// button and the two total labels.
void build_header(main_window& w) {
  Tcl_Interp* interp = w.interp;
  run(interp, {"wm", "title", w.root, WINDOW_TITLE});
  run(interp, {w.style, "theme", "use", "clam"});
  run(interp, {w.root, "configure", "-background", BG_COLOR});
  load_window_settings(w.settings_port, std::cout);

  run(interp, {"label", w.title_label, "-text", "Folder and Subfolder Analyzer", "-font",
               "Helvetica 16 bold", "-bg", BG_COLOR, "-fg", LABEL_COLOR});
  run(interp, {"pack", w.title_label, "-pady", px(w, 15)});

  run(interp, {"ttk::button", w.browse_button, "-text", "Browse Folder", "-command",
               ANALYZE_FOLDER_COMMAND});
  run(interp, {"pack", w.browse_button, "-pady", px(w, 5), "-padx", px(w, 20), "-fill", "x"});

  for (const std::string* label : {&w.total_file_count_label, &w.total_size_label}) {
    run(interp, {"label", *label, "-text", "", "-font", "Helvetica 12", "-bg", BG_COLOR, "-fg",
                 LABEL_COLOR});
  }
  run(interp, {"pack", w.total_file_count_label, "-pady", list_text({px(w, 10), px(w, 2)})});
  run(interp, {"pack", w.total_size_label, "-pady", list_text({px(w, 2), px(w, 10)})});
}

// The table's frame, its scrollbar, the tree view's style, and the tree
// view with its headings and their sort commands.
void build_table(main_window& w) {
  Tcl_Interp* interp = w.interp;
  const std::string& tree = w.treeview;
  run(interp, {"frame", w.table_frame, "-bg", BG_COLOR});
  run(interp, {"pack", w.table_frame, "-fill", "both", "-expand", "1", "-padx", px(w, 20), "-pady",
               px(w, 5)});

  run(interp, {"ttk::scrollbar", w.scrollbar, "-orient", "vertical"});
  run(interp, {"pack", w.scrollbar, "-side", "right", "-fill", "y"});

  run(interp, {w.style, "configure", "Treeview.Heading", "-font", "Helvetica 10 bold"});
  run(interp, {w.style, "configure", "Treeview", "-rowheight", decimal_text(w.row_height), "-font",
               "Helvetica 10"});
  run(interp, {w.style, "map", "Treeview", "-bordercolor", list_text({"focus", FOCUS_BORDER_COLOR}),
               "-lightcolor", list_text({"focus", FOCUS_LIGHT_COLOR}), "-darkcolor",
               list_text({"focus", FOCUS_LIGHT_COLOR})});

  run(interp,
      {"ttk::treeview", tree, "-columns", list_text({COLUMN_IDS[0], COLUMN_IDS[1], COLUMN_IDS[2]}),
       "-show", "headings", "-yscrollcommand", list_text({w.scrollbar, "set"})});
  run(interp, {"pack", tree, "-fill", "both", "-expand", "1"});

  const tcl_ref tree_obj(text_obj(tree));
  for (const char* column : COLUMN_IDS) {
    run(interp, {tree, "heading", column, "-text", column});
    if (eval_words(interp, {tree_obj.get(), text_obj("heading"), text_obj(column),
                            text_obj("-command"), sort_heading_command(column)}) != TCL_OK) {
      throw step_failed{};
    }
  }
}

// The columns' widths and anchors; the scrollbar scrolls the table.
void size_columns(main_window& w) {
  Tcl_Interp* interp = w.interp;
  const std::string& tree = w.treeview;
  // The number columns keep their width, so that spare width goes to Folder.
  const int number_min_width = number_column_min_width(w);
  const std::string number_width = decimal_text(std::max(scaled(w.scale, 100), number_min_width));
  run(interp,
      {tree, "column", column_id(table_column::folder), "-width", px(w, 400), "-anchor", "w"});
  for (const table_column column : {table_column::file_count, table_column::total_size}) {
    run(interp, {tree, "column", column_id(column), "-width", number_width, "-anchor", "center",
                 "-stretch", "0", "-minwidth", decimal_text(number_min_width)});
  }
  run(interp, {w.scrollbar, "configure", "-command", list_text({tree, "yview"})});
}

// The close request and F5, the window's minimum size, the columns' fit to
// the table's size, and the parts' bindings.
void bind_window(main_window& w) {
  Tcl_Interp* interp = w.interp;
  run(interp, {"wm", "protocol", w.root, "WM_DELETE_WINDOW", CLOSE_WINDOW_COMMAND});
  run(interp, {"bind", w.root, "<F5>", WALK_AGAIN_COMMAND});

  set_minimum_size(w);
  // The table may have its size already (a saved geometry applies early).
  run(interp, {"bind", w.treeview, "<Configure>", FIT_COLUMNS_COMMAND});
  run(interp, {FIT_COLUMNS_COMMAND});
  if (install_tooltips(w.tooltip, {w.total_file_count_label, w.total_size_label}) != TCL_OK ||
      install_table_keys(w.keys) != TCL_OK || install_row_actions(w.actions) != TCL_OK)
    throw step_failed{};
  install_status_line(w.status);
}

void build_widgets(main_window& w) {
  build_header(w);
  build_table(w);
  size_columns(w);
  bind_window(w);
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

  create_command<main_window, analyze_folder_command>(interp, ANALYZE_FOLDER_COMMAND, *window);
  create_command<main_window, close_window_command>(interp, CLOSE_WINDOW_COMMAND, *window);
  create_command<main_window, background_error_command>(interp, BACKGROUND_ERROR_COMMAND, *window);
  create_command<main_window, fit_columns_command>(interp, FIT_COLUMNS_COMMAND, *window);
  create_command<main_window, walk_again_command>(interp, WALK_AGAIN_COMMAND, *window);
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
