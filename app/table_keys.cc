#include "app/table_keys.h"

#include <algorithm>

#include "app/tcl_boundary.h"
#include "app/tcl_objects.h"

namespace {

constexpr char PRESS_BROWSE_COMMAND[] = "::folder_analyzer::press_browse";
constexpr char COPY_ROWS_COMMAND[] = "::folder_analyzer::copy_rows";
constexpr char MOVE_SELECTION_COMMAND[] = "::folder_analyzer::move_selection";
constexpr char ROW_MENU_COMMAND[] = "::folder_analyzer::row_menu";
constexpr char COPY_PATH_COMMAND[] = "::folder_analyzer::copy_path";
constexpr char OPEN_FOLDER_COMMAND[] = "::folder_analyzer::open_folder";
constexpr char OPEN_ROW_AT_COMMAND[] = "::folder_analyzer::open_row_at";

enum class move { up, down, page_up, page_down, first, last };

struct key_move {
  const char* event;
  const char* how;
};

constexpr key_move KEY_MOVES[] = {
    {"<Up>", "up"},       {"<KP_Up>", "up"},       {"<Down>", "down"}, {"<KP_Down>", "down"},
    {"<Prior>", "prior"}, {"<KP_Prior>", "prior"}, {"<Next>", "next"}, {"<KP_Next>", "next"},
    {"<Home>", "home"},   {"<KP_Home>", "home"},   {"<End>", "end"},   {"<KP_End>", "end"},
};

bool parse_move(std::string_view how, move& result) {
  constexpr std::pair<std::string_view, move> names[] = {
      {"up", move::up},          {"down", move::down},  {"prior", move::page_up},
      {"next", move::page_down}, {"home", move::first}, {"end", move::last}};
  for (const auto& [name, value] : names) {
    if (name == how) {
      result = value;
      return true;
    }
  }
  return false;
}

// Runs a query of the tree view (the words after its name) and returns its
// text result; false, with the error in the interpreter's result, on failure.
bool tree_query(table_keys& keys, std::initializer_list<std::string_view> words,
                std::string& result) {
  std::vector<std::string_view> all{keys.treeview};
  all.insert(all.end(), words.begin(), words.end());
  if (eval_texts(keys.interp, all) != TCL_OK) return false;
  result = result_text(keys.interp);
  return true;
}

// The row that has the tree view's focus, or "" for none (also one deleted
// since it had it).
bool focused_row(table_keys& keys, std::string& row) {
  std::string exists;
  if (!tree_query(keys, {"focus"}, row)) return false;
  if (!row.empty() && (!tree_query(keys, {"exists", row}, exists) || exists != "1")) row.clear();
  return true;
}

// The first or the last top-level row, or "" when the table is empty.
bool end_row(table_keys& keys, bool last, std::string& row) {
  if (eval_texts(keys.interp, {keys.treeview, "children", ""}) != TCL_OK) return false;
  const tcl_ref rows(Tcl_GetObjResult(keys.interp));
  std::vector<std::string> ids;
  if (!list_texts(keys.interp, rows.get(), ids)) return false;
  row = ids.empty() ? std::string() : last ? ids.back() : ids.front();
  return true;
}

// The rows a page move skips: those that fit in the table below its heading.
int page_rows(table_keys& keys) {
  long long height = 0;
  if (!eval_number(keys.interp, {"winfo", "height", keys.treeview}, height)) return 1;
  // One row's height goes to the heading.
  return static_cast<int>(std::max(1LL, height / std::max(1, keys.row_height) - 1));
}

// The row a move goes to from the focused row focus ("" for none).
bool move_target(table_keys& keys, move how, const std::string& focus, std::string& target) {
  if (how == move::last) return end_row(keys, true, target);
  if (how == move::first || focus.empty()) return end_row(keys, false, target);
  const bool forward = how == move::down || how == move::page_down;
  const int steps = (how == move::up || how == move::down) ? 1 : page_rows(keys);
  target = focus;
  std::string next;
  for (int i = 0; i < steps; ++i) {
    if (!tree_query(keys, {forward ? "next" : "prev", target}, next)) return false;
    if (next.empty()) break;
    target = next;
  }
  return true;
}

int clipboard_set(table_keys& keys, std::string_view text) {
  if (eval_texts(keys.interp, {"clipboard", "clear", "-displayof", keys.root}) != TCL_OK)
    return TCL_ERROR;
  return eval_texts(keys.interp, {"clipboard", "append", "-displayof", keys.root, "--", text});
}

int row_cells(table_keys& keys, const std::string& row, std::vector<std::string>& cells) {
  if (eval_texts(keys.interp, {keys.treeview, "item", row, "-values"}) != TCL_OK) return TCL_ERROR;
  const tcl_ref values(Tcl_GetObjResult(keys.interp));
  return list_texts(keys.interp, values.get(), cells) ? TCL_OK : TCL_ERROR;
}

int selected_rows(table_keys& keys, std::vector<std::string>& rows) {
  if (eval_texts(keys.interp, {keys.treeview, "selection"}) != TCL_OK) return TCL_ERROR;
  const tcl_ref selection(Tcl_GetObjResult(keys.interp));
  return list_texts(keys.interp, selection.get(), rows) ? TCL_OK : TCL_ERROR;
}

// press_browse: Ctrl+O. A disabled button (during a scan) ignores it.
int press_browse_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  hide_row_tooltip(*keys.tooltip);
  return eval_texts(interp, {keys.browse_button, "invoke"});
}

// copy_rows: Ctrl+C copies the selected rows in display order.
int copy_rows_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  hide_row_tooltip(*keys.tooltip);
  // The tree view lists its selection in display order.
  std::vector<std::string> ids;
  if (selected_rows(keys, ids) != TCL_OK) return TCL_ERROR;
  if (!ids.empty()) {
    std::vector<std::vector<std::string>> rows(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (row_cells(keys, ids[i], rows[i]) != TCL_OK) return TCL_ERROR;
    }
    if (clipboard_set(keys, rows_clipboard_text(rows)) != TCL_OK) return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Selects the rows from the anchor to target in display order.
bool select_range(table_keys& keys, const std::string& anchor, const std::string& target) {
  if (eval_texts(keys.interp, {keys.treeview, "children", ""}) != TCL_OK) return false;
  const tcl_ref rows(Tcl_GetObjResult(keys.interp));
  int count = 0;
  Tcl_Obj** ids = nullptr;
  if (Tcl_ListObjGetElements(keys.interp, rows.get(), &count, &ids) != TCL_OK) return false;
  int from = -1;
  int to = -1;
  for (int i = 0; i < count && (from < 0 || to < 0); ++i) {
    const std::string_view id = obj_text(ids[i]);
    if (id == anchor) from = i;
    if (id == target) to = i;
  }
  if (from < 0) from = to;
  if (from > to) std::swap(from, to);
  const tcl_ref range(Tcl_NewListObj(to - from + 1, ids + from));
  return eval_words(keys.interp, {text_obj(keys.treeview), text_obj("selection"), text_obj("set"),
                                  range.get()}) == TCL_OK;
}

// move_selection how ?extend?: a navigation key in the table, with Shift
// (extend) selecting every row from the anchor (the row the last move
// without Shift went to, or else the focused row) to the new one. Returns
// TCL_BREAK so that the tree view's own binding (which moves only its
// focus) does not run.
int move_selection_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  const bool extend = arguments.size() == 2 && obj_text(arguments[1]) == "extend";
  if (!extend && !has_arguments(interp, arguments, 1, "how ?extend?")) return TCL_ERROR;
  move how = move::down;
  if (!parse_move(obj_text(arguments[0]), how)) {
    Tcl_SetObjResult(interp,
                     text_obj("unknown move \"" + std::string(obj_text(arguments[0])) + "\""));
    return TCL_ERROR;
  }
  hide_row_tooltip(*keys.tooltip);
  std::string focus;
  std::string target;
  if (!focused_row(keys, focus) || !move_target(keys, how, focus, target)) return TCL_ERROR;
  if (target.empty()) {
    Tcl_ResetResult(interp);
    return TCL_BREAK;
  }
  std::string ignored;
  if (extend) {
    std::vector<std::string> selected;
    if (selected_rows(keys, selected) != TCL_OK) return TCL_ERROR;
    // An anchor no longer selected (a click chose other rows) gives way to
    // the focused row.
    if (std::find(selected.begin(), selected.end(), keys.anchor_row) == selected.end())
      keys.anchor_row = focus.empty() ? target : focus;
    if (!select_range(keys, keys.anchor_row, target)) return TCL_ERROR;
  } else {
    keys.anchor_row = target;
    if (!tree_query(keys, {"selection", "set", target}, ignored)) return TCL_ERROR;
  }
  if (!tree_query(keys, {"focus", target}, ignored) || !tree_query(keys, {"see", target}, ignored))
    return TCL_ERROR;
  Tcl_ResetResult(interp);
  return TCL_BREAK;
}

// row_menu x y root_x root_y: a right click on the table. On a row, selects
// it (unless it is already among the selected rows) and opens the row menu.
int row_menu_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 4, "x y root_x root_y")) return TCL_ERROR;
  hide_row_tooltip(*keys.tooltip);
  std::string row;
  if (!tree_query(keys, {"identify", "row", obj_text(arguments[0]), obj_text(arguments[1])}, row))
    return TCL_ERROR;
  if (row.empty()) {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  std::vector<std::string> selected;
  if (selected_rows(keys, selected) != TCL_OK) return TCL_ERROR;
  std::string ignored;
  if (std::find(selected.begin(), selected.end(), row) == selected.end() &&
      !tree_query(keys, {"selection", "set", row}, ignored)) {
    return TCL_ERROR;
  }
  if (!tree_query(keys, {"focus", row}, ignored)) return TCL_ERROR;
  keys.menu_row = row;
  return eval_words(interp,
                    {text_obj("tk_popup"), text_obj(keys.row_menu), arguments[2], arguments[3]});
}

// copy_path: the row menu's "Copy Path".
int copy_path_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  std::string exists;
  std::vector<std::string> cells;
  // The row may have gone with a Browse since the menu opened.
  if (keys.menu_row.empty() || !tree_query(keys, {"exists", keys.menu_row}, exists) ||
      exists != "1") {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (row_cells(keys, keys.menu_row, cells) != TCL_OK) return TCL_ERROR;
  if (cells.empty()) return TCL_OK;
  if (clipboard_set(keys, cells[0]) != TCL_OK) return TCL_ERROR;
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Opens the folder of a row in the file manager; rings the bell when it
// cannot (the folder is gone, the row is no row of the results).
int open_row_folder(table_keys& keys, const std::string& row) {
  std::string folder;
  if (keys.table == nullptr || !row_folder(*keys.table, row, folder) ||
      !open_in_file_manager(folder, keys.folder_opener)) {
    return eval_texts(keys.interp, {"bell", "-displayof", keys.root});
  }
  Tcl_ResetResult(keys.interp);
  return TCL_OK;
}

// open_folder: the row menu's "Open Folder".
int open_folder_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  std::string exists;
  // The row may have gone with a Browse since the menu opened.
  if (keys.menu_row.empty() || !tree_query(keys, {"exists", keys.menu_row}, exists) ||
      exists != "1") {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  return open_row_folder(keys, keys.menu_row);
}

// open_row_at x y: a double click on the table; on a row's cell, opens its
// folder.
int open_row_at_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 2, "x y")) return TCL_ERROR;
  hide_row_tooltip(*keys.tooltip);
  const std::string_view x = obj_text(arguments[0]);
  const std::string_view y = obj_text(arguments[1]);
  std::string region;
  std::string row;
  if (!tree_query(keys, {"identify", "region", x, y}, region) ||
      !tree_query(keys, {"identify", "row", x, y}, row)) {
    return TCL_ERROR;
  }
  if (region != "cell" || row.empty()) {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  return open_row_folder(keys, row);
}

}  // namespace

std::string rows_clipboard_text(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& cells : rows) {
    if (!text.empty()) text += '\n';
    for (std::size_t i = 0; i < cells.size() && i < 3; ++i) {
      if (i > 0) text += '\t';
      text += cells[i];
    }
  }
  return text;
}

int install_table_keys(table_keys& keys) {
  Tcl_Interp* interp = keys.interp;
  create_command<table_keys, press_browse_command>(interp, PRESS_BROWSE_COMMAND, keys);
  create_command<table_keys, copy_rows_command>(interp, COPY_ROWS_COMMAND, keys);
  create_command<table_keys, move_selection_command>(interp, MOVE_SELECTION_COMMAND, keys);
  create_command<table_keys, row_menu_command>(interp, ROW_MENU_COMMAND, keys);
  create_command<table_keys, copy_path_command>(interp, COPY_PATH_COMMAND, keys);
  create_command<table_keys, open_folder_command>(interp, OPEN_FOLDER_COMMAND, keys);
  create_command<table_keys, open_row_at_command>(interp, OPEN_ROW_AT_COMMAND, keys);

  // The same as Space, which ttk binds to this procedure.
  const std::string activate_button = list_text({"ttk::button::activate", "%W"});
  const std::string row_menu = list_text({ROW_MENU_COMMAND, "%x", "%y", "%X", "%Y"});
  const std::string open_row_at = list_text({OPEN_ROW_AT_COMMAND, "%x", "%y"});
  for (const auto& words : std::initializer_list<std::initializer_list<std::string_view>>{
           {"bind", keys.browse_button, "<Return>", activate_button},
           {"bind", keys.browse_button, "<KP_Enter>", activate_button},
           {"bind", keys.root, "<Control-o>", PRESS_BROWSE_COMMAND},
           {"bind", keys.root, "<Control-O>", PRESS_BROWSE_COMMAND},
           {"bind", keys.root, "<Control-c>", COPY_ROWS_COMMAND},
           {"bind", keys.root, "<Control-C>", COPY_ROWS_COMMAND},
           {"bind", keys.treeview, "<Button-3>", row_menu},
           {"menu", keys.row_menu, "-tearoff", "0"},
           {"bind", keys.treeview, "<Double-Button-1>", open_row_at},
           {keys.row_menu, "add", "command", "-label", "Copy Path", "-command", COPY_PATH_COMMAND},
           {keys.row_menu, "add", "command", "-label", "Open Folder", "-command",
            OPEN_FOLDER_COMMAND},
       }) {
    if (eval_texts(interp, words) != TCL_OK) return TCL_ERROR;
  }
  for (const key_move& key : KEY_MOVES) {
    const std::string_view event(key.event);
    // <Shift-Up> for <Up>: the same move, extending the selection.
    std::string extend_event = "<Shift-";
    extend_event += event.substr(1);
    if (eval_texts(interp, {"bind", keys.treeview, key.event,
                            list_text({MOVE_SELECTION_COMMAND, key.how})}) != TCL_OK ||
        eval_texts(interp, {"bind", keys.treeview, extend_event,
                            list_text({MOVE_SELECTION_COMMAND, key.how, "extend"})}) != TCL_OK) {
      return TCL_ERROR;
    }
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}
