#include "app/main_window.h"

#include <tk.h>

#include <array>
#include <charconv>
#include <exception>
#include <functional>
#include <iostream>
#include <limits>
#include <vector>

#include "analysis/size_text.h"
#include "app/column_sort.h"
#include "app/path_text.h"
#include "app/tcl_objects.h"
#include "app/tk_window_port.h"

namespace {

constexpr char ASSOC_KEY[] = "folder_analyzer::main_window";
constexpr char ANALYZE_FOLDER_COMMAND[] = "::folder_analyzer::analyze_folder";
constexpr char CLOSE_WINDOW_COMMAND[] = "::folder_analyzer::close_window";
constexpr std::uint64_t SHARED_COUNT_LIMIT = 1024;
constexpr std::size_t SHARED_SIZE_SLOTS = 1 << 16;

void delete_main_window(ClientData data, Tcl_Interp*) { delete static_cast<main_window*>(data); }

// Runs the words and turns a failure into an exception, so that the long
// start-up sequence reads as the list of steps it is.
struct step_failed {};

void run(Tcl_Interp* interp, std::initializer_list<Tcl_Obj*> words) {
  if (eval_words(interp, words) != TCL_OK) throw step_failed{};
}

Tcl_Obj* text(std::string_view utf8) { return text_obj(utf8); }

Tcl_Obj* font(std::string_view family, int points, std::string_view weight = {}) {
  if (weight.empty()) return list_obj({text(family), Tcl_NewIntObj(points)});
  return list_obj({text(family), Tcl_NewIntObj(points), text(weight)});
}

// Tk hands X errors it has no handler for to Xlib's default handler, which
// ends the process. A window geometry from the settings file can be absurd
// (a size far beyond what X can hold), so every X error of this display is
// taken as handled; Tk still sees the ones it waits for through its own
// handlers.
int ignore_x_error(ClientData, XErrorEvent*) { return 0; }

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
    // A synchronous scan blocks the event loop: the cursor must reach the
    // screen before it starts.
    eval_texts(interp, {"update", "idletasks"});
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

// Deletes every row of the table, and the program's knowledge of them.
int delete_all_rows(main_window& window) {
  Tcl_Interp* interp = window.interp;
  const tcl_ref tree(text(window.treeview));
  if (eval_words(interp, {tree.get(), text("children"), text("")}) != TCL_OK) return TCL_ERROR;
  const tcl_ref rows(Tcl_GetObjResult(interp));
  if (eval_words(interp, {tree.get(), text("delete"), rows.get()}) != TCL_OK) return TCL_ERROR;
  return forget_rows(window);
}

std::string decimal_text(std::uint64_t value) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return std::string(digits.data(), end);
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
    save_window_settings(window.window, std::cout);
    std::cout.flush();
    return TCL_OK;
  });
  // The window closes whatever the save did.
  return eval_texts(interp, {"destroy", window.root});
}

void build_widgets(main_window& w) {
  Tcl_Interp* interp = w.interp;
  const tcl_ref root(text(w.root));
  const tcl_ref style(text(w.style));
  const tcl_ref bg(text(BG_COLOR));
  const tcl_ref fg(text(LABEL_COLOR));
  const tcl_ref tree(text(w.treeview));

  run(interp, {text("wm"), text("title"), root.get(), text(WINDOW_TITLE)});
  run(interp, {style.get(), text("theme"), text("use"), text("clam")});
  run(interp, {root.get(), text("configure"), text("-background"), bg.get()});

  try {
    load_window_settings(w.window, std::cout);
  } catch (const std::exception& error) {
    std::cout << "Error loading window settings: " << error.what() << std::endl;
  }

  run(interp, {text("label"), text(w.title_label), text("-text"), text("Folder and Subfolder Analyzer"),
               text("-font"), font("Helvetica", 16, "bold"), text("-bg"), bg.get(), text("-fg"), fg.get()});
  run(interp, {text("pack"), text(w.title_label), text("-pady"), Tcl_NewIntObj(15)});

  run(interp, {text("ttk::button"), text(w.browse_button), text("-text"), text("Browse Folder"),
               text("-command"), list_obj({text(ANALYZE_FOLDER_COMMAND)})});
  run(interp, {text("pack"), text(w.browse_button), text("-pady"), Tcl_NewIntObj(5), text("-padx"),
               Tcl_NewIntObj(20), text("-fill"), text("x")});

  for (const std::string* label : {&w.total_file_count_label, &w.total_size_label}) {
    run(interp, {text("label"), text(*label), text("-text"), text(""), text("-font"), font("Helvetica", 12),
                 text("-bg"), bg.get(), text("-fg"), fg.get()});
  }
  run(interp, {text("pack"), text(w.total_file_count_label), text("-pady"),
               list_obj({Tcl_NewIntObj(10), Tcl_NewIntObj(2)})});
  run(interp, {text("pack"), text(w.total_size_label), text("-pady"),
               list_obj({Tcl_NewIntObj(2), Tcl_NewIntObj(10)})});

  run(interp, {text("frame"), text(w.table_frame), text("-bg"), bg.get()});
  run(interp, {text("pack"), text(w.table_frame), text("-fill"), text("both"), text("-expand"), Tcl_NewIntObj(1),
               text("-padx"), Tcl_NewIntObj(20), text("-pady"), Tcl_NewIntObj(5)});

  run(interp, {text("ttk::scrollbar"), text(w.scrollbar), text("-orient"), text("vertical")});
  run(interp, {text("pack"), text(w.scrollbar), text("-side"), text("right"), text("-fill"), text("y")});

  run(interp, {style.get(), text("configure"), text("Treeview.Heading"), text("-font"),
               font("Helvetica", 10, "bold")});
  run(interp, {style.get(), text("configure"), text("Treeview"), text("-rowheight"), Tcl_NewIntObj(25),
               text("-font"), font("Helvetica", 10)});

  run(interp, {text("ttk::treeview"), tree.get(), text("-columns"),
               list_obj({text(COLUMN_IDS[0]), text(COLUMN_IDS[1]), text(COLUMN_IDS[2])}), text("-show"),
               text("headings"), text("-yscrollcommand"), list_obj({text(w.scrollbar), text("set")})});
  run(interp, {text("pack"), tree.get(), text("-fill"), text("both"), text("-expand"), Tcl_NewIntObj(1)});

  for (const char* column : COLUMN_IDS) {
    const tcl_ref col(text(column));
    run(interp, {tree.get(), text("heading"), col.get(), text("-text"), col.get()});
    run(interp,
        {tree.get(), text("heading"), col.get(), text("-command"), sort_heading_command(column)});
  }

  run(interp, {tree.get(), text("column"), text("Folder"), text("-width"), Tcl_NewIntObj(400), text("-anchor"),
               text("w")});
  run(interp, {tree.get(), text("column"), text("File Count"), text("-width"), Tcl_NewIntObj(100),
               text("-anchor"), text("center")});
  run(interp, {tree.get(), text("column"), text("Total Size"), text("-width"), Tcl_NewIntObj(100),
               text("-anchor"), text("center")});

  run(interp, {text(w.scrollbar), text("configure"), text("-command"), list_obj({tree.get(), text("yview")})});

  run(interp, {text("wm"), text("protocol"), root.get(), text("WM_DELETE_WINDOW"),
               list_obj({text(CLOSE_WINDOW_COMMAND)})});
}

}  // namespace

main_window* build_main_window(Tcl_Interp* interp) {
  Tk_Window main = Tk_MainWindow(interp);
  if (main == nullptr) return nullptr;  // Tk_MainWindow left the reason in the result
  Tk_CreateErrorHandler(Tk_Display(main), -1, -1, -1, ignore_x_error, nullptr);

  auto* window = new main_window;
  window->interp = interp;
  window->window = make_tk_window_port(interp, window->root);
  // From here on the interpreter owns the window, also if a step fails.
  Tcl_SetAssocData(interp, ASSOC_KEY, delete_main_window, window);

  Tcl_CreateObjCommand(interp, ANALYZE_FOLDER_COMMAND, analyze_folder_command, window, nullptr);
  Tcl_CreateObjCommand(interp, CLOSE_WINDOW_COMMAND, close_window_command, window, nullptr);
  register_sort_column_command(*window);

  try {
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
  if (eval_texts(interp, {"tk_chooseDirectory"}) != TCL_OK) return TCL_ERROR;
  const tcl_ref answer(Tcl_GetObjResult(interp));
  Tcl_ResetResult(interp);
  if (obj_text(answer.get()).empty()) return TCL_OK;

  if (delete_all_rows(window) != TCL_OK) return TCL_ERROR;

  scan_totals totals;
  {
    const busy_cursor busy(interp, window.root);
    totals = scan_folder(native_path(answer.get()), window.directory_results);
  }

  const std::string count_text = "Total file count: " + decimal_text(totals.total_file_count);
  const std::string size_text = "Total size: " + format_size(totals.total_size);
  if (eval_texts(interp, {window.total_file_count_label, "configure", "-text", count_text}) != TCL_OK ||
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
  const auto size_obj = [&](std::uint64_t bytes) {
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
