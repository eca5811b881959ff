#include "app/table_keys.h"

#include <algorithm>
#include <exception>

#include "app/row_tooltip.h"
#include "app/tcl_objects.h"

namespace {

constexpr char PRESS_BROWSE_COMMAND[] = "::folder_analyzer::press_browse";
constexpr char COPY_ROWS_COMMAND[] = "::folder_analyzer::copy_rows";
constexpr char MOVE_SELECTION_COMMAND[] = "::folder_analyzer::move_selection";
constexpr char TABLE_FOCUS_COMMAND[] = "::folder_analyzer::table_focus";
constexpr char ROW_MENU_COMMAND[] = "::folder_analyzer::row_menu";
constexpr char COPY_PATH_COMMAND[] = "::folder_analyzer::copy_path";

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

// Runs a tree view query and returns its text result; false on failure.
bool tree_query(main_window& window, std::initializer_list<std::string_view> words,
                std::string& result) {
  std::vector<std::string_view> all{window.treeview};
  all.insert(all.end(), words.begin(), words.end());
  std::vector<tcl_ref> held;
  std::vector<Tcl_Obj*> objv;
  for (std::string_view word : all) {
    held.emplace_back(text_obj(word));
    objv.push_back(held.back().get());
  }
  if (Tcl_EvalObjv(window.interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) !=
      TCL_OK) {
    return false;
  }
  result = result_text(window.interp);
  return true;
}

// The first or the last top-level row, or "" when the table is empty.
bool end_row(main_window& window, bool last, std::string& row) {
  if (eval_texts(window.interp, {window.treeview, "children", ""}) != TCL_OK) return false;
  const tcl_ref rows(Tcl_GetObjResult(window.interp));
  int count = 0;
  if (Tcl_ListObjLength(window.interp, rows.get(), &count) != TCL_OK) return false;
  row.clear();
  if (count == 0) return true;
  Tcl_Obj* element = nullptr;
  if (Tcl_ListObjIndex(window.interp, rows.get(), last ? count - 1 : 0, &element) != TCL_OK)
    return false;
  row = obj_text(element);
  return true;
}

// The rows a page move skips: those that fit in the table below its heading.
int page_rows(main_window& window) {
  int height = 0;
  if (eval_texts(window.interp, {"winfo", "height", window.treeview}) != TCL_OK ||
      Tcl_GetIntFromObj(window.interp, Tcl_GetObjResult(window.interp), &height) != TCL_OK) {
    return 1;
  }
  // One row's height goes to the heading.
  return std::max(1, height / std::max(1, window.row_height) - 1);
}

int clipboard_set(Tcl_Interp* interp, const std::string& root, std::string_view text) {
  if (eval_texts(interp, {"clipboard", "clear", "-displayof", root}) != TCL_OK) return TCL_ERROR;
  return eval_texts(interp, {"clipboard", "append", "-displayof", root, "--", text});
}

int row_cells(main_window& window, const std::string& row, std::vector<std::string>& cells) {
  if (eval_texts(window.interp, {window.treeview, "item", row, "-values"}) != TCL_OK)
    return TCL_ERROR;
  const tcl_ref values(Tcl_GetObjResult(window.interp));
  return list_texts(window.interp, values.get(), cells) ? TCL_OK : TCL_ERROR;
}

int check_no_arguments(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc == 1) return TCL_OK;
  Tcl_WrongNumArgs(interp, 1, objv, nullptr);
  return TCL_ERROR;
}

// press_browse: Ctrl+O. A disabled button (during a scan) ignores it.
int press_browse_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (check_no_arguments(interp, objc, objv) != TCL_OK) return TCL_ERROR;
  auto& window = *static_cast<main_window*>(data);
  return guarded(interp, [&] {
    hide_row_tooltip(window);
    return eval_texts(interp, {window.browse_button, "invoke"});
  });
}

// copy_rows: Ctrl+C copies the selected rows in display order.
int copy_rows_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (check_no_arguments(interp, objc, objv) != TCL_OK) return TCL_ERROR;
  auto& window = *static_cast<main_window*>(data);
  return guarded(interp, [&] {
    hide_row_tooltip(window);
    // The tree view lists its selection in display order.
    if (eval_texts(interp, {window.treeview, "selection"}) != TCL_OK) return TCL_ERROR;
    const tcl_ref selection(Tcl_GetObjResult(interp));
    std::vector<std::string> ids;
    if (!list_texts(interp, selection.get(), ids)) return TCL_ERROR;
    if (ids.empty()) {
      Tcl_ResetResult(interp);
      return TCL_OK;
    }
    std::vector<std::vector<std::string>> rows(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (row_cells(window, ids[i], rows[i]) != TCL_OK) return TCL_ERROR;
    }
    if (clipboard_set(interp, window.root, rows_clipboard_text(rows)) != TCL_OK) return TCL_ERROR;
    Tcl_ResetResult(interp);
    return TCL_OK;
  });
}

// move_selection how: a navigation key in the table. Returns TCL_BREAK so
// that the tree view's own binding (which moves only its focus) does not run.
int move_selection_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "how");
    return TCL_ERROR;
  }
  move how = move::down;
  if (!parse_move(obj_text(objv[1]), how)) {
    Tcl_SetObjResult(interp, text_obj("unknown move \"" + std::string(obj_text(objv[1])) + "\""));
    return TCL_ERROR;
  }
  auto& window = *static_cast<main_window*>(data);
  const int status = guarded(interp, [&] {
    hide_row_tooltip(window);
    std::string focus;
    std::string exists;
    if (!tree_query(window, {"focus"}, focus)) return TCL_ERROR;
    if (!focus.empty() && (!tree_query(window, {"exists", focus}, exists) || exists != "1"))
      focus.clear();

    std::string target;
    if (how == move::last) {
      if (!end_row(window, true, target)) return TCL_ERROR;
    } else if (how == move::first || focus.empty()) {
      if (!end_row(window, false, target)) return TCL_ERROR;
    } else {
      const bool forward = how == move::down || how == move::page_down;
      const int steps = (how == move::up || how == move::down) ? 1 : page_rows(window);
      target = focus;
      std::string next;
      for (int i = 0; i < steps; ++i) {
        if (!tree_query(window, {forward ? "next" : "prev", target}, next)) return TCL_ERROR;
        if (next.empty()) break;
        target = next;
      }
    }
    if (!target.empty()) {
      std::string ignored;
      if (!tree_query(window, {"selection", "set", target}, ignored) ||
          !tree_query(window, {"focus", target}, ignored) ||
          !tree_query(window, {"see", target}, ignored)) {
        return TCL_ERROR;
      }
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
  });
  return status == TCL_OK ? TCL_BREAK : status;
}

// table_focus: the table took the keyboard focus. With no row focused, the
// first one is, so that the keys start from there.
int table_focus_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (check_no_arguments(interp, objc, objv) != TCL_OK) return TCL_ERROR;
  auto& window = *static_cast<main_window*>(data);
  return guarded(interp, [&] {
    std::string focus;
    std::string exists;
    if (!tree_query(window, {"focus"}, focus)) return TCL_ERROR;
    if (!focus.empty() && tree_query(window, {"exists", focus}, exists) && exists == "1") {
      Tcl_ResetResult(interp);
      return TCL_OK;
    }
    std::string first;
    if (!end_row(window, false, first)) return TCL_ERROR;
    if (!first.empty() && !tree_query(window, {"focus", first}, focus)) return TCL_ERROR;
    Tcl_ResetResult(interp);
    return TCL_OK;
  });
}

// row_menu x y root_x root_y: a right click on the table. On a row, selects
// it (unless it is already among the selected rows) and opens the row menu.
int row_menu_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 5) {
    Tcl_WrongNumArgs(interp, 1, objv, "x y root_x root_y");
    return TCL_ERROR;
  }
  auto& window = *static_cast<main_window*>(data);
  return guarded(interp, [&] {
    hide_row_tooltip(window);
    std::string row;
    if (!tree_query(window, {"identify", "row", obj_text(objv[1]), obj_text(objv[2])}, row))
      return TCL_ERROR;
    if (row.empty()) {
      Tcl_ResetResult(interp);
      return TCL_OK;
    }
    if (eval_texts(interp, {window.treeview, "selection"}) != TCL_OK) return TCL_ERROR;
    const tcl_ref selection(Tcl_GetObjResult(interp));
    std::vector<std::string> selected;
    if (!list_texts(interp, selection.get(), selected)) return TCL_ERROR;
    std::string ignored;
    if (std::find(selected.begin(), selected.end(), row) == selected.end() &&
        !tree_query(window, {"selection", "set", row}, ignored)) {
      return TCL_ERROR;
    }
    if (!tree_query(window, {"focus", row}, ignored)) return TCL_ERROR;
    window.menu_row = row;
    return eval_words(interp, {text_obj("tk_popup"), text_obj(window.row_menu), objv[3], objv[4]});
  });
}

// copy_path: the row menu's "Copy Path".
int copy_path_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (check_no_arguments(interp, objc, objv) != TCL_OK) return TCL_ERROR;
  auto& window = *static_cast<main_window*>(data);
  return guarded(interp, [&] {
    std::string exists;
    // The row may have gone with a Browse since the menu opened.
    if (window.menu_row.empty() || !tree_query(window, {"exists", window.menu_row}, exists) ||
        exists != "1") {
      Tcl_ResetResult(interp);
      return TCL_OK;
    }
    std::vector<std::string> cells;
    if (row_cells(window, window.menu_row, cells) != TCL_OK) return TCL_ERROR;
    if (cells.empty()) return TCL_OK;
    if (clipboard_set(interp, window.root, cells[0]) != TCL_OK) return TCL_ERROR;
    Tcl_ResetResult(interp);
    return TCL_OK;
  });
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

int install_table_keys(main_window& window) {
  Tcl_Interp* interp = window.interp;
  Tcl_CreateObjCommand(interp, PRESS_BROWSE_COMMAND, press_browse_command, &window, nullptr);
  Tcl_CreateObjCommand(interp, COPY_ROWS_COMMAND, copy_rows_command, &window, nullptr);
  Tcl_CreateObjCommand(interp, MOVE_SELECTION_COMMAND, move_selection_command, &window, nullptr);
  Tcl_CreateObjCommand(interp, TABLE_FOCUS_COMMAND, table_focus_command, &window, nullptr);
  Tcl_CreateObjCommand(interp, ROW_MENU_COMMAND, row_menu_command, &window, nullptr);
  Tcl_CreateObjCommand(interp, COPY_PATH_COMMAND, copy_path_command, &window, nullptr);

  // The same as Space, which ttk binds to this procedure.
  const std::string activate_button = list_text({"ttk::button::activate", "%W"});
  const std::string row_menu = list_text({ROW_MENU_COMMAND, "%x", "%y", "%X", "%Y"});
  for (const auto& words : std::initializer_list<std::initializer_list<std::string_view>>{
           {"bind", window.browse_button, "<Return>", activate_button},
           {"bind", window.browse_button, "<KP_Enter>", activate_button},
           {"bind", window.root, "<Control-o>", PRESS_BROWSE_COMMAND},
           {"bind", window.root, "<Control-O>", PRESS_BROWSE_COMMAND},
           {"bind", window.root, "<Control-c>", COPY_ROWS_COMMAND},
           {"bind", window.root, "<Control-C>", COPY_ROWS_COMMAND},
           {"bind", window.treeview, "<FocusIn>", TABLE_FOCUS_COMMAND},
           {"bind", window.treeview, "<Button-3>", row_menu},
           {"menu", window.row_menu, "-tearoff", "0"},
           {window.row_menu, "add", "command", "-label", "Copy Path", "-command",
            COPY_PATH_COMMAND},
       }) {
    if (eval_texts(interp, words) != TCL_OK) return TCL_ERROR;
  }
  for (const key_move& key : KEY_MOVES) {
    if (eval_texts(interp, {"bind", window.treeview, key.event,
                            list_text({MOVE_SELECTION_COMMAND, key.how})}) != TCL_OK) {
      return TCL_ERROR;
    }
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}
