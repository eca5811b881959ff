#include "app/row_tooltip.h"

#include <algorithm>
#include <exception>

#include "app/tcl_objects.h"

namespace {

constexpr char MOTION_COMMAND[] = "::folder_analyzer::tooltip_motion";
constexpr char HIDE_COMMAND[] = "::folder_analyzer::tooltip_hide";
constexpr char TOOLTIP_BACKGROUND[] = "#ffffe0";
constexpr char TOOLTIP_FOREGROUND[] = "#000000";
// Where the tooltip sits from the pointer, and how far it keeps from the
// screen's edges; layout pixels.
constexpr int POINTER_OFFSET_X = 12;
constexpr int POINTER_OFFSET_Y = 20;
constexpr int SCREEN_MARGIN = 8;

bool query_int(Tcl_Interp* interp, std::initializer_list<std::string_view> words, int& value) {
  return eval_texts(interp, words) == TCL_OK &&
         Tcl_GetIntFromObj(interp, Tcl_GetObjResult(interp), &value) == TCL_OK;
}

void show_row_tooltip(main_window& window) {
  Tcl_Interp* interp = window.interp;
  const std::string& tree = window.treeview;
  if (eval_texts(interp, {tree, "exists", window.tooltip.row}) != TCL_OK ||
      result_text(interp) != "1")
    return;
  if (eval_texts(interp, {tree, "item", window.tooltip.row, "-values"}) != TCL_OK) return;
  const tcl_ref values(Tcl_GetObjResult(interp));
  std::vector<std::string> cells;
  if (!list_texts(interp, values.get(), cells) || cells.size() < 3) return;
  if (eval_texts(interp, {window.tooltip_label, "configure", "-text",
                          tooltip_text(cells[0], cells[1], cells[2])}) != TCL_OK) {
    return;
  }

  int width = 0;
  int height = 0;
  int screen_width = 0;
  int screen_height = 0;
  if (!query_int(interp, {"winfo", "reqwidth", window.tooltip_label}, width) ||
      !query_int(interp, {"winfo", "reqheight", window.tooltip_label}, height) ||
      !query_int(interp, {"winfo", "screenwidth", window.row_tooltip}, screen_width) ||
      !query_int(interp, {"winfo", "screenheight", window.row_tooltip}, screen_height)) {
    return;
  }
  const int margin = scaled(window.scale, SCREEN_MARGIN);
  int x = window.tooltip.pointer_x + scaled(window.scale, POINTER_OFFSET_X);
  int y = window.tooltip.pointer_y + scaled(window.scale, POINTER_OFFSET_Y);
  x = std::max(0, std::min(x, screen_width - width - margin));
  // Above the pointer when there is no room below it.
  if (y + height + margin > screen_height)
    y = std::max(0, window.tooltip.pointer_y - height - margin);
  std::string position = "+";
  position += std::to_string(x);
  position += '+';
  position += std::to_string(y);
  if (eval_texts(interp, {"wm", "geometry", window.row_tooltip, position}) != TCL_OK ||
      eval_texts(interp, {"wm", "deiconify", window.row_tooltip}) != TCL_OK) {
    return;
  }
  eval_texts(interp, {"raise", window.row_tooltip});
}

void tooltip_timer(ClientData data) {
  auto& window = *static_cast<main_window*>(data);
  window.tooltip.timer = nullptr;
  Tcl_Interp* interp = window.interp;
  // A timer callback has no caller to report to; a failed show leaves the
  // tooltip hidden.
  const tcl_ref result(Tcl_GetObjResult(interp));
  try {
    show_row_tooltip(window);
  } catch (const std::exception&) {
  }
  Tcl_SetObjResult(interp, result.get());
}

// tooltip_motion x y root_x root_y: the pointer moved over the table.
int motion_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 5) {
    Tcl_WrongNumArgs(interp, 1, objv, "x y root_x root_y");
    return TCL_ERROR;
  }
  auto& window = *static_cast<main_window*>(data);
  int root_x = 0;
  int root_y = 0;
  if (Tcl_GetIntFromObj(interp, objv[3], &root_x) != TCL_OK ||
      Tcl_GetIntFromObj(interp, objv[4], &root_y) != TCL_OK) {
    return TCL_ERROR;
  }
  try {
    const tcl_ref tree(text_obj(window.treeview));
    std::string row;
    if (eval_words(interp, {tree.get(), text_obj("identify"), text_obj("region"), objv[1],
                            objv[2]}) != TCL_OK) {
      return TCL_ERROR;
    }
    if (result_text(interp) == "cell") {
      if (eval_words(interp, {tree.get(), text_obj("identify"), text_obj("row"), objv[1],
                              objv[2]}) != TCL_OK) {
        return TCL_ERROR;
      }
      row = result_text(interp);
    }
    Tcl_ResetResult(interp);
    window.tooltip.pointer_x = root_x;
    window.tooltip.pointer_y = root_y;
    if (row == window.tooltip.row) return TCL_OK;
    hide_row_tooltip(window);
    window.tooltip.row = row;
    if (!row.empty())
      window.tooltip.timer = Tcl_CreateTimerHandler(TOOLTIP_DELAY_MS, tooltip_timer, &window);
    return TCL_OK;
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, text_obj(error.what()));
    return TCL_ERROR;
  }
}

int hide_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 1) {
    Tcl_WrongNumArgs(interp, 1, objv, nullptr);
    return TCL_ERROR;
  }
  hide_row_tooltip(*static_cast<main_window*>(data));
  return TCL_OK;
}

}  // namespace

std::string tooltip_text(std::string_view path, std::string_view file_count,
                         std::string_view size_text) {
  std::string text(path);
  text += "\nFile Count: ";
  text += file_count;
  text += "\nTotal Size: ";
  text += size_text;
  return text;
}

void cancel_row_tooltip(main_window& window) {
  if (window.tooltip.timer != nullptr) Tcl_DeleteTimerHandler(window.tooltip.timer);
  window.tooltip.timer = nullptr;
  window.tooltip.row.clear();
}

void hide_row_tooltip(main_window& window) {
  cancel_row_tooltip(window);
  Tcl_Interp* interp = window.interp;
  const tcl_ref result(Tcl_GetObjResult(interp));
  eval_texts(interp, {"wm", "withdraw", window.row_tooltip});
  Tcl_SetObjResult(interp, result.get());
}

int install_row_tooltip(main_window& window) {
  Tcl_Interp* interp = window.interp;
  Tcl_CreateObjCommand(interp, MOTION_COMMAND, motion_command, &window, nullptr);
  Tcl_CreateObjCommand(interp, HIDE_COMMAND, hide_command, &window, nullptr);
  int screen_width = 0;
  if (!query_int(interp, {"winfo", "screenwidth", window.root}, screen_width)) return TCL_ERROR;
  const std::string wrap_length =
      std::to_string(std::max(1, screen_width - 2 * scaled(window.scale, SCREEN_MARGIN)));
  const std::string pad_x = std::to_string(scaled(window.scale, 4));
  const std::string pad_y = std::to_string(scaled(window.scale, 2));
  const std::string hide_script = HIDE_COMMAND;
  const std::string motion_script = list_text({MOTION_COMMAND, "%x", "%y", "%X", "%Y"});
  for (const auto& words : std::initializer_list<std::initializer_list<std::string_view>>{
           {"toplevel", window.row_tooltip, "-background", TOOLTIP_FOREGROUND},
           {"wm", "withdraw", window.row_tooltip},
           {"wm", "overrideredirect", window.row_tooltip, "1"},
           {"label", window.tooltip_label, "-justify", "left", "-anchor", "w", "-font",
            "Helvetica 10", "-background", TOOLTIP_BACKGROUND, "-foreground", TOOLTIP_FOREGROUND,
            "-padx", pad_x, "-pady", pad_y, "-wraplength", wrap_length},
           {"pack", window.tooltip_label, "-padx", "1", "-pady", "1"},
           {"bind", window.treeview, "<Motion>", motion_script},
           {"bind", window.treeview, "<Leave>", hide_script},
           {"bind", window.treeview, "<ButtonPress>", hide_script},
           {"bind", window.treeview, "<MouseWheel>", hide_script},
           {"bind", window.root, "<KeyPress>", hide_script},
       }) {
    if (eval_texts(interp, words) != TCL_OK) return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}
