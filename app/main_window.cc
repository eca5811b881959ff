#include "app/main_window.h"

#include <tk.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <iostream>
#include <limits>
#include <string_view>
#include <vector>

#include "analysis/size_text.h"
#include "app/column_sort.h"
#include "app/path_text.h"
#include "app/row_tooltip.h"
#include "app/table_keys.h"
#include "app/tk_window_port.h"
#include "app/window_identity.h"

namespace {

constexpr char ASSOC_KEY[] = "folder_analyzer::main_window";
constexpr char ANALYZE_FOLDER_COMMAND[] = "::folder_analyzer::analyze_folder";
constexpr char CLOSE_WINDOW_COMMAND[] = "::folder_analyzer::close_window";
constexpr char BACKGROUND_ERROR_COMMAND[] = "::folder_analyzer::background_error";
constexpr std::uint64_t SHARED_COUNT_LIMIT = 1024;
constexpr std::size_t SHARED_SIZE_SLOTS = 1 << 16;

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

Tcl_Obj* text(std::string_view utf8) {
  return text_obj(utf8);
}

// A start-up step failed; the interpreter's result says why.
struct step_failed {};

void run(Tcl_Interp* interp, std::initializer_list<std::string_view> words) {
  if (eval_texts(interp, words) != TCL_OK) throw step_failed{};
}

// Runs a query whose result is a whole number.
long long run_number(Tcl_Interp* interp, std::initializer_list<std::string_view> words) {
  run(interp, words);
  Tcl_WideInt value = 0;
  if (Tcl_GetWideIntFromObj(interp, Tcl_GetObjResult(interp), &value) != TCL_OK)
    throw step_failed{};
  return value;
}

// Deletes every row of the table, and the program's knowledge of them.
int delete_all_rows(main_window& window) {
  Tcl_Interp* interp = window.interp;
  const tcl_ref tree(text(window.treeview));
  if (eval_words(interp, {tree.get(), text("children"), text("")}) != TCL_OK) return TCL_ERROR;
  const tcl_ref rows(Tcl_GetObjResult(interp));
  if (eval_words(interp, {tree.get(), text("delete"), rows.get()}) != TCL_OK) return TCL_ERROR;
  return forget_rows(window);
}

// The decimal text of a whole number of any width or sign.
template <typename integer>
std::string decimal_text(integer value) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return std::string(digits.data(), end);
}

// Tk hands X errors it has no handler for to Xlib's default handler, which
// ends the process. Every X error of this display is taken as handled; Tk
// still sees the ones it waits for through its own handlers.
int ignore_x_error(ClientData, XErrorEvent*) {
  return 0;
}

// Shows the busy cursor on the root window until destroyed, whatever ends
// the scan.
struct busy_cursor {
  Tcl_Interp* interp;
  tcl_ref root;
  tcl_ref previous;

  busy_cursor(Tcl_Interp* i, const std::string& root_path) : interp(i), root(text_obj(root_path)) {
    if (eval_words(interp, {root.get(), text("cget"), text("-cursor")}) == TCL_OK) {
      previous = tcl_ref(Tcl_GetObjResult(interp));
    } else {
      previous = tcl_ref(text(""));
    }
    eval_words(interp, {root.get(), text("configure"), text("-cursor"), text("watch")});
    Tcl_ResetResult(interp);
  }
  busy_cursor(const busy_cursor&) = delete;
  busy_cursor& operator=(const busy_cursor&) = delete;
  ~busy_cursor() {
    // Keep a pending error result of the caller intact.
    tcl_ref result(Tcl_GetObjResult(interp));
    eval_words(interp, {root.get(), text("configure"), text("-cursor"), previous.get()});
    Tcl_SetObjResult(interp, result.get());
  }
};

// The scan blocks the event loop, so clicks and keys made during it wait in
// the window system's queue and would act on the new rows afterwards (a
// second chooser, an unasked sort). While an input_lock lives, and until the
// event loop has handled everything queued behind it and gone idle, the
// button is disabled and the headings have no command: that queued input
// reaches a window that ignores it.
void unlock_input(ClientData data) {
  auto& window = *static_cast<main_window*>(data);
  if (!window.input_locked) return;
  window.input_locked = false;
  Tcl_Interp* interp = window.interp;
  // Nothing here may leave an error behind in the idle loop.
  const tcl_ref result(Tcl_GetObjResult(interp));
  eval_texts(interp, {window.browse_button, "state", "!disabled"});
  std::size_t index = 0;
  for (const char* column : COLUMN_IDS) {
    if (index < window.heading_commands.size()) {
      eval_words(interp, {text(window.treeview), text("heading"), text(column), text("-command"),
                          window.heading_commands[index].get()});
    }
    ++index;
  }
  window.heading_commands.clear();
  Tcl_SetObjResult(interp, result.get());
}

struct input_lock {
  main_window& window;

  explicit input_lock(main_window& w) : window(w) {
    Tcl_CancelIdleCall(unlock_input, &window);
    if (window.input_locked) return;  // still locked from the scan before
    window.input_locked = true;
    Tcl_Interp* interp = window.interp;
    eval_texts(interp, {window.browse_button, "state", "disabled"});
    for (const char* column : COLUMN_IDS) {
      eval_texts(interp, {window.treeview, "heading", column, "-command"});
      window.heading_commands.emplace_back(Tcl_GetObjResult(interp));
      eval_texts(interp, {window.treeview, "heading", column, "-command", ""});
    }
    Tcl_ResetResult(interp);
  }
  input_lock(const input_lock&) = delete;
  input_lock& operator=(const input_lock&) = delete;
  ~input_lock() { Tcl_DoWhenIdle(unlock_input, &window); }
};

void cancel_pending_calls(main_window& window) {
  Tcl_CancelIdleCall(unlock_input, &window);
  cancel_row_tooltip(window);
}

Tk_RestrictAction only_repaint(ClientData, XEvent* event) {
  switch (event->type) {
    case Expose:
    case GraphicsExpose:
    case NoExpose:
    case ConfigureNotify:
    case VisibilityNotify:
      return TK_PROCESS_EVENT;
    default:
      return TK_DEFER_EVENT;
  }
}

// The scan keeps the event loop from repainting the window. Before it starts,
// let the window redraw what the chooser covered and what changed, handling
// only exposure and configuration; input stays queued (and is dropped by the
// input lock).
void repaint_before_scan(Tcl_Interp* interp) {
  Tk_Window main = Tk_MainWindow(interp);
  if (main == nullptr) return;
  Display* display = Tk_Display(main);
  // The round trip brings the exposures of what the chooser uncovered.
  XSync(display, False);
  ClientData previous_data = nullptr;
  Tk_RestrictProc* previous = Tk_RestrictEvents(only_repaint, nullptr, &previous_data);
  while (Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0) {
  }
  Tk_RestrictEvents(previous, previous_data, &previous_data);
  XFlush(display);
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
  const tcl_ref tree(text(window.treeview));
  const tcl_ref configure(text("configure"));
  const tcl_ref text_option(text("-text"));
  if (eval_words(interp, {tree.get(), text("children"), text(""), shown.rows.get()}) != TCL_OK ||
      eval_words(interp, {text(window.total_file_count_label), configure.get(), text_option.get(),
                          shown.count_text.get()}) != TCL_OK ||
      eval_words(interp, {text(window.total_size_label), configure.get(), text_option.get(),
                          shown.size_text.get()}) != TCL_OK) {
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Writes text on standard error as one line.
void report_line(std::string_view text) {
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  std::cerr << "folder_analyzer: " << line << std::endl;
}

int analyze_folder_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 1) {
    Tcl_WrongNumArgs(interp, 1, objv, nullptr);
    return TCL_ERROR;
  }
  return guarded(interp, [&] { return analyze_folder(*static_cast<main_window*>(data)); });
}

int close_window_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 1) {
    Tcl_WrongNumArgs(interp, 1, objv, nullptr);
    return TCL_ERROR;
  }
  auto& window = *static_cast<main_window*>(data);
  guarded(interp, [&] {
    save_window_settings(window.settings_port, std::cout);
    std::cout.flush();
    return TCL_OK;
  });
  // The window closes whatever the save did.
  return eval_texts(interp, {"destroy", window.root});
}

// The handler of errors that reach the event loop: `interp bgerror` calls it
// with the message and the return options. The window has no error dialog.
int background_error_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 3) {
    Tcl_WrongNumArgs(interp, 1, objv, "message options");
    return TCL_ERROR;
  }
  return guarded(interp, [&] {
    report_line(obj_text(objv[1]));
    return TCL_OK;
  });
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

  const tcl_ref tree_obj(text(tree));
  for (const char* column : COLUMN_IDS) {
    run_step({tree, "heading", column, "-text", column});
    if (eval_words(interp, {tree_obj.get(), text("heading"), text(column), text("-command"),
                            sort_heading_command(column)}) != TCL_OK) {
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
  if (install_row_tooltip(w) != TCL_OK || install_table_keys(w) != TCL_OK) throw step_failed{};
}

}  // namespace

double layout_scale(double tk_scaling) {
  constexpr double POINTS_PER_PIXEL_AT_96_DPI = 72.0 / 96.0;
  const double exact = tk_scaling * POINTS_PER_PIXEL_AT_96_DPI;
  if (!(exact > 1.0)) return 1.0;  // also a scaling that is not a number
  return std::min(std::round(exact * 4.0) / 4.0, 16.0);
}

int scaled(double scale, int layout_pixels) {
  return static_cast<int>(std::lround(scale * static_cast<double>(layout_pixels)));
}

main_window* build_main_window(Tcl_Interp* interp) {
  Tk_Window main = Tk_MainWindow(interp);
  if (main == nullptr) return nullptr;  // Tk_MainWindow left the reason in the result
  Tk_CreateErrorHandler(Tk_Display(main), -1, -1, -1, ignore_x_error, nullptr);

  auto* window = new main_window;
  window->interp = interp;
  window->settings_port = make_tk_window_port(interp, window->root);
  // From here on the interpreter owns the window, also if a step fails.
  Tcl_SetAssocData(interp, ASSOC_KEY, delete_main_window, window);

  Tcl_CreateObjCommand(interp, ANALYZE_FOLDER_COMMAND, analyze_folder_command, window, nullptr);
  Tcl_CreateObjCommand(interp, CLOSE_WINDOW_COMMAND, close_window_command, window, nullptr);
  Tcl_CreateObjCommand(interp, BACKGROUND_ERROR_COMMAND, background_error_command, nullptr,
                       nullptr);
  register_sort_column_command(*window);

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

int analyze_folder(main_window& window) {
  Tcl_Interp* interp = window.interp;
  hide_row_tooltip(window);
  // An existing folder only: a mistyped path must not look like an empty folder.
  if (eval_texts(interp, {"tk_chooseDirectory", "-mustexist", "true"}) != TCL_OK) return TCL_ERROR;
  const tcl_ref answer(Tcl_GetObjResult(interp));
  Tcl_ResetResult(interp);
  if (obj_text(answer.get()).empty()) return TCL_OK;

  const input_lock lock(window);
  // The old rows are kept aside until the new ones are ready, so that a
  // failed scan can put them back.
  shown_results previous;
  if (take_off_results(window, previous) != TCL_OK) return TCL_ERROR;

  folder_row_list results;
  scan_totals totals;
  try {
    const busy_cursor busy(interp, window.root);
    repaint_before_scan(interp);
    totals = window.scan(native_path(answer.get()), results);
  } catch (const std::exception& error) {
    report_line(std::string("the scan failed, the previous results stay: ") + error.what());
    return restore_results(window, previous);
  } catch (...) {
    report_line("the scan failed, the previous results stay");
    return restore_results(window, previous);
  }
  window.directory_results = std::move(results);
  if (eval_words(interp, {text(window.treeview), text("delete"), previous.rows.get()}) != TCL_OK)
    return TCL_ERROR;
  previous = {};

  const std::string count_text = "Total file count: " + decimal_text(totals.total_file_count);
  const std::string size_text = "Total size: " + format_size(totals.total_size);
  if (eval_texts(interp, {window.total_file_count_label, "configure", "-text", count_text}) !=
          TCL_OK ||
      eval_texts(interp, {window.total_size_label, "configure", "-text", size_text}) != TCL_OK) {
    return TCL_ERROR;
  }
  return populate_treeview(window);
}

int populate_treeview(main_window& window) {
  Tcl_Interp* interp = window.interp;
  if (delete_all_rows(window) != TCL_OK) return TCL_ERROR;
  direct_command tree_command;
  if (!find_direct_command(interp, window.treeview, tree_command)) return TCL_ERROR;
  const std::size_t row_count = window.directory_results.size();
  // A Tcl list, and so the order of the rows a sort sets, holds at most
  // INT_MAX elements.
  if (row_count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    Tcl_SetObjResult(interp, text("too many folders to show: " + decimal_text(row_count)));
    return TCL_ERROR;
  }
  table_rows& table = window.table;
  table.id_width = row_id_width(row_count);
  table.order.reserve(row_count);

  // Small file counts repeat all over a tree; rows share one value object
  // for each, which saves the memory of an object per row.
  std::vector<tcl_ref> shared_counts(SHARED_COUNT_LIMIT);
  const auto count_obj = [&](std::uint64_t count) {
    if (count >= SHARED_COUNT_LIMIT) return text_obj(decimal_text(count));
    tcl_ref& shared = shared_counts[count];
    if (shared.get() == nullptr) shared = tcl_ref(text_obj(decimal_text(count)));
    return shared.get();
  };
  // So do size texts. Rows share the object of a text met before while it
  // holds its slot in a fixed table, which costs no allocation per row.
  struct shared_size {
    std::string text;
    tcl_ref obj;
  };
  std::vector<shared_size> shared_sizes(SHARED_SIZE_SLOTS);
  const auto size_obj = [&](byte_sum bytes) {
    std::string size = format_size(bytes);
    shared_size& slot = shared_sizes[std::hash<std::string>{}(size) & (SHARED_SIZE_SLOTS - 1)];
    if (slot.obj.get() == nullptr || slot.text != size) {
      slot.obj = tcl_ref(text_obj(size));
      slot.text = std::move(size);
    }
    return slot.obj.get();
  };

  const tcl_ref tree(text(window.treeview));
  const tcl_ref insert(text("insert"));
  const tcl_ref parent(text(""));
  const tcl_ref position(text("end"));
  const tcl_ref id_option(text("-id"));
  const tcl_ref values_option(text("-values"));
  for (std::size_t row = 0; row < row_count; ++row) {
    const auto& entry = window.directory_results[row];
    const std::string& path = entry.path;
    Tcl_Obj* const values[] = {
        shows_as_itself(path) ? text_obj(path) : text_obj(display_text(path)),
        count_obj(entry.result.file_count), size_obj(entry.result.total_size)};
    const tcl_ref id(text_obj(row_id(row, table.id_width)));
    const tcl_ref row_values(Tcl_NewListObj(3, values));
    Tcl_Obj* const words[] = {tree.get(),      insert.get(), parent.get(),        position.get(),
                              id_option.get(), id.get(),     values_option.get(), row_values.get()};
    if (tree_command.call(interp, words) != TCL_OK) return TCL_ERROR;
    table.order.push_back(static_cast<std::uint32_t>(row));
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}
