// The row actions: Ctrl+C, the row menu ("Copy Path", "Open Folder") and a
// double click on a row, which copy rows out of the table or open a row's
// folder in the system's file manager.
#include "app/row_actions.h"

#include <algorithm>

#include "app/path_cells.h"
#include "app/path_text.h"
#include "app/tcl_boundary.h"
#include "app/tcl_objects.h"

namespace {

constexpr char COPY_ROWS_COMMAND[] = "::folder_analyzer::copy_rows";
constexpr char ROW_MENU_COMMAND[] = "::folder_analyzer::row_menu";
constexpr char COPY_PATH_COMMAND[] = "::folder_analyzer::copy_path";
constexpr char OPEN_FOLDER_COMMAND[] = "::folder_analyzer::open_folder";
constexpr char OPEN_ROW_AT_COMMAND[] = "::folder_analyzer::open_row_at";
constexpr char OPEN_SELECTED_COMMAND[] = "::folder_analyzer::open_selected";

int clipboard_set(row_actions& actions, std::string_view text) {
  if (eval_texts(actions.widgets.interp,
                 {"clipboard", "clear", "-displayof", actions.widgets.root}) != TCL_OK)
    return TCL_ERROR;
  return eval_texts(actions.widgets.interp,
                    {"clipboard", "append", "-displayof", actions.widgets.root, "--", text});
}

int row_cells(row_actions& actions, const std::string& row, std::vector<std::string>& cells) {
  if (eval_texts(actions.widgets.interp, {actions.widgets.treeview, "item", row, "-values"}) !=
      TCL_OK)
    return TCL_ERROR;
  const tcl_ref values(Tcl_GetObjResult(actions.widgets.interp));
  return list_texts(actions.widgets.interp, values.get(), cells) ? TCL_OK : TCL_ERROR;
}

// The three cells of a row, for a copy of many rows: texts made for it are
// not kept in the table (cell_text).
int copied_cells(row_actions& actions, const std::string& row, std::vector<std::string>& cells) {
  if (eval_texts(actions.widgets.interp, {actions.widgets.treeview, "item", row, "-values"}) !=
      TCL_OK)
    return TCL_ERROR;
  const tcl_ref values(Tcl_GetObjResult(actions.widgets.interp));
  int count = 0;
  Tcl_Obj** objv = nullptr;
  if (Tcl_ListObjGetElements(actions.widgets.interp, values.get(), &count, &objv) != TCL_OK)
    return TCL_ERROR;
  cells.clear();
  for (int i = 0; i < count; ++i) cells.push_back(cell_text(objv[i]));
  return TCL_OK;
}

// copy_rows: Ctrl+C copies the selected rows in display order.
int copy_rows_command(row_actions& actions, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  hide_tooltip(*actions.tooltip);
  // The tree view lists its selection in display order.
  std::vector<std::string> ids;
  if (selected_rows(*actions.table, ids) != TCL_OK) return TCL_ERROR;
  if (!ids.empty()) {
    std::vector<std::vector<std::string>> rows(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (copied_cells(actions, ids[i], rows[i]) != TCL_OK) return TCL_ERROR;
    }
    if (clipboard_set(actions, rows_clipboard_text(rows)) != TCL_OK) return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// row_menu x y root_x root_y: a right click on the table. On a row, selects
// it (unless it is already among the selected rows) and opens the row menu.
int row_menu_command(row_actions& actions, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 4, "x y root_x root_y")) return TCL_ERROR;
  hide_tooltip(*actions.tooltip);
  std::string row;
  if (!table_query(*actions.table,
                   {"identify", "row", obj_text(arguments[0]), obj_text(arguments[1])}, row))
    return TCL_ERROR;
  if (row.empty()) {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  std::vector<std::string> selected;
  if (selected_rows(*actions.table, selected) != TCL_OK) return TCL_ERROR;
  std::string ignored;
  if (std::find(selected.begin(), selected.end(), row) == selected.end() &&
      !table_query(*actions.table, {"selection", "set", row}, ignored)) {
    return TCL_ERROR;
  }
  if (!table_query(*actions.table, {"focus", row}, ignored)) return TCL_ERROR;
  actions.menu_row = row;
  return eval_words(interp,
                    {text_obj("tk_popup"), text_obj(actions.row_menu), arguments[2], arguments[3]});
}

// copy_path: the row menu's "Copy Path".
int copy_path_command(row_actions& actions, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  std::string exists;
  std::vector<std::string> cells;
  // The row may have gone with a Browse since the menu opened.
  if (actions.menu_row.empty() ||
      !table_query(*actions.table, {"exists", actions.menu_row}, exists) || exists != "1") {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (row_cells(actions, actions.menu_row, cells) != TCL_OK) return TCL_ERROR;
  if (cells.empty()) return TCL_OK;
  if (clipboard_set(actions, cells[0]) != TCL_OK) return TCL_ERROR;
  Tcl_ResetResult(interp);
  return TCL_OK;
}

}  // namespace

int open_row(row_actions& actions, const std::string& row) {
  std::string folder;
  if (!row_folder(*actions.table, row, folder))
    return eval_texts(actions.widgets.interp, {"bell", "-displayof", actions.widgets.root});
  const std::string failure = open_in_file_manager(folder, actions.folder_opener);
  if (failure.empty()) {
    Tcl_ResetResult(actions.widgets.interp);
    return TCL_OK;
  }
  if (actions.status != nullptr)
    show_status(*actions.status, "Cannot open " + display_text(folder) + ": " + failure);
  return eval_texts(actions.widgets.interp, {"bell", "-displayof", actions.widgets.root});
}

namespace {

// open_folder: the row menu's "Open Folder".
int open_folder_command(row_actions& actions, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  std::string exists;
  // The row may have gone with a Browse since the menu opened.
  if (actions.menu_row.empty() ||
      !table_query(*actions.table, {"exists", actions.menu_row}, exists) || exists != "1") {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  return open_row(actions, actions.menu_row);
}

// open_row_at x y: a double click on the table; on a row's cell, opens its
// folder.
int open_row_at_command(row_actions& actions, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 2, "x y")) return TCL_ERROR;
  hide_tooltip(*actions.tooltip);
  const std::string_view x = obj_text(arguments[0]);
  const std::string_view y = obj_text(arguments[1]);
  std::string region;
  std::string row;
  if (!table_query(*actions.table, {"identify", "region", x, y}, region) ||
      !table_query(*actions.table, {"identify", "row", x, y}, row)) {
    return TCL_ERROR;
  }
  if (region != "cell" || row.empty()) {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  return open_row(actions, row);
}

// open_selected: Return or keypad Enter in the table opens the focused row
// when it is selected, else the first selected row; nothing without one.
int open_selected_command(row_actions& actions, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  hide_tooltip(*actions.tooltip);
  std::vector<std::string> selected;
  std::string focus;
  if (selected_rows(*actions.table, selected) != TCL_OK ||
      !table_query(*actions.table, {"focus"}, focus)) {
    return TCL_ERROR;
  }
  if (selected.empty()) {
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  const bool focus_selected = std::find(selected.begin(), selected.end(), focus) != selected.end();
  return open_row(actions, focus_selected ? focus : selected.front());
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

int install_row_actions(row_actions& actions) {
  Tcl_Interp* interp = actions.widgets.interp;
  create_command<row_actions, copy_rows_command>(interp, COPY_ROWS_COMMAND, actions);
  create_command<row_actions, row_menu_command>(interp, ROW_MENU_COMMAND, actions);
  create_command<row_actions, copy_path_command>(interp, COPY_PATH_COMMAND, actions);
  create_command<row_actions, open_folder_command>(interp, OPEN_FOLDER_COMMAND, actions);
  create_command<row_actions, open_row_at_command>(interp, OPEN_ROW_AT_COMMAND, actions);
  create_command<row_actions, open_selected_command>(interp, OPEN_SELECTED_COMMAND, actions);

  const std::string& tree = actions.widgets.treeview;
  const std::string row_menu = list_text({ROW_MENU_COMMAND, "%x", "%y", "%X", "%Y"});
  const std::string open_row_at = list_text({OPEN_ROW_AT_COMMAND, "%x", "%y"});
  for (const auto& words : std::initializer_list<std::initializer_list<std::string_view>>{
           {"bind", actions.widgets.root, "<Control-c>", COPY_ROWS_COMMAND},
           {"bind", actions.widgets.root, "<Control-C>", COPY_ROWS_COMMAND},
           {"bind", tree, "<Button-3>", row_menu},
           {"menu", actions.row_menu, "-tearoff", "0"},
           {"bind", tree, "<Double-Button-1>", open_row_at},
           {"bind", tree, "<Return>", OPEN_SELECTED_COMMAND},
           {"bind", tree, "<KP_Enter>", OPEN_SELECTED_COMMAND},
           {actions.row_menu, "add", "command", "-label", "Copy Path", "-command",
            COPY_PATH_COMMAND},
           {actions.row_menu, "add", "command", "-label", "Open Folder", "-command",
            OPEN_FOLDER_COMMAND},
       }) {
    if (eval_texts(interp, words) != TCL_OK) return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}
