/*
 * Shows a delayed tooltip for the table row under the pointer. Pointer motion arrives through a
 * Tcl command, which records the screen position and, when the row changes, hides the old tooltip
 * and starts a one-shot timer. When the timer fires, the row's cells are read back from the tree
 * view, and the label is filled, measured and placed before its toplevel appears. The row_tooltip
 * struct carries the row, position and timer token between these steps; the timer holds its
 * address, so a pending timer must be cancelled before the struct goes away.
 */
#include "app/row_tooltip.h"

#include <algorithm>
#include <vector>

#include "app/layout_scale.h"
#include "app/tcl_boundary.h"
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

// The row's three cells, or false when the row is gone or a query failed.
bool row_cells(row_tooltip& tooltip, std::vector<std::string>& cells) {
  Tcl_Interp* interp = tooltip.interp;
  // The row can be deleted during the delay, and asking the tree view for a missing item is an
  // error, so its existence is checked first.
  if (eval_texts(interp, {tooltip.treeview, "exists", tooltip.row}) != TCL_OK ||
      result_text(interp) != "1" ||
      eval_texts(interp, {tooltip.treeview, "item", tooltip.row, "-values"}) != TCL_OK) {
    return false;
  }
  const tcl_ref values(Tcl_GetObjResult(interp));
  return list_texts(interp, values.get(), cells) && cells.size() >= 3;
}

// Where the tooltip of the given size goes: beside the pointer, inside the
// screen, above the pointer when there is no room below it.
std::string tooltip_position(const row_tooltip& tooltip, long long width, long long height,
                             long long screen_width, long long screen_height) {
  const long long margin = scaled(tooltip.scale, SCREEN_MARGIN);
  long long x = tooltip.pointer_x + scaled(tooltip.scale, POINTER_OFFSET_X);
  long long y = tooltip.pointer_y + scaled(tooltip.scale, POINTER_OFFSET_Y);
  // At scale 1, a 300 pixel wide tooltip with the pointer at 1800 on a 1920 pixel screen would
  // start at 1812; the limit 1920 - 300 - 8 moves it to 1612. A tooltip too wide for the screen
  // gives a negative limit and starts at 0.
  x = std::max(0LL, std::min(x, screen_width - width - margin));
  // With the pointer at 1040 on a 1080 pixel high screen, a 50 pixel high tooltip would need 1060
  // + 50 + 8 = 1118, so it goes above, at 1040 - 50 - 8 = 982.
  if (y + height + margin > screen_height) y = std::max(0LL, tooltip.pointer_y - height - margin);
  std::string position = "+";
  position += decimal_text(x);
  position += '+';
  position += decimal_text(y);
  return position;
}

// The timer's work: shows the tooltip of the row under the pointer. A failed
// show leaves the tooltip hidden.
void show_row_tooltip(row_tooltip& tooltip) {
  // A timer handler runs once, so its token is spent here. The row stays set, which keeps further
  // motion within it from starting another timer.
  tooltip.timer = nullptr;
  Tcl_Interp* interp = tooltip.interp;
  std::vector<std::string> cells;
  if (!row_cells(tooltip, cells) ||
      eval_texts(interp, {tooltip.label, "configure", "-text",
                          tooltip_text(cells[0], cells[1], cells[2])}) != TCL_OK) {
    return;
  }
  // The label's requested size depends on the text just set, so it is measured only now, while the
  // toplevel is still withdrawn.
  long long width = 0;
  long long height = 0;
  long long screen_width = 0;
  long long screen_height = 0;
  if (!eval_number(interp, {"winfo", "reqwidth", tooltip.label}, width) ||
      !eval_number(interp, {"winfo", "reqheight", tooltip.label}, height) ||
      !eval_number(interp, {"winfo", "screenwidth", tooltip.toplevel}, screen_width) ||
      !eval_number(interp, {"winfo", "screenheight", tooltip.toplevel}, screen_height)) {
    return;
  }
  const std::string position =
      tooltip_position(tooltip, width, height, screen_width, screen_height);
  // Placing the toplevel before mapping it keeps it from appearing at its previous position first.
  if (eval_texts(interp, {"wm", "geometry", tooltip.toplevel, position}) != TCL_OK ||
      eval_texts(interp, {"wm", "deiconify", tooltip.toplevel}) != TCL_OK) {
    return;
  }
  eval_texts(interp, {"raise", tooltip.toplevel});
}

// The row of the table at x y (texts of its coordinates), or "" off the rows.
int row_at(row_tooltip& tooltip, Tcl_Obj* x, Tcl_Obj* y, std::string& row) {
  Tcl_Interp* interp = tooltip.interp;
  const tcl_ref tree(text_obj(tooltip.treeview));
  row.clear();
  if (eval_words(interp, {tree.get(), text_obj("identify"), text_obj("region"), x, y}) != TCL_OK)
    return TCL_ERROR;
  // Headings, separators and empty space leave row empty, which the caller treats as leaving the
  // rows.
  if (result_text(interp) != "cell") return TCL_OK;
  if (eval_words(interp, {tree.get(), text_obj("identify"), text_obj("row"), x, y}) != TCL_OK)
    return TCL_ERROR;
  row = result_text(interp);
  return TCL_OK;
}

// tooltip_motion x y root_x root_y: the pointer moved over the table.
int motion_command(row_tooltip& tooltip, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 4, "x y root_x root_y")) return TCL_ERROR;
  int root_x = 0;
  int root_y = 0;
  std::string row;
  if (Tcl_GetIntFromObj(interp, arguments[2], &root_x) != TCL_OK ||
      Tcl_GetIntFromObj(interp, arguments[3], &root_y) != TCL_OK ||
      row_at(tooltip, arguments[0], arguments[1], row) != TCL_OK) {
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  // The position is updated even within the same row, without restarting the delay: a pointer that
  // enters a row and keeps moving there still gets the tooltip after 500 ms, at its latest
  // position.
  tooltip.pointer_x = root_x;
  tooltip.pointer_y = root_y;
  if (row == tooltip.row) return TCL_OK;
  // Hiding clears tooltip.row and deletes the old timer, so it has to come before the new row is
  // stored.
  hide_row_tooltip(tooltip);
  tooltip.row = row;
  if (!row.empty()) {
    tooltip.timer = Tcl_CreateTimerHandler(TOOLTIP_DELAY_MS,
                                           callback_entry<row_tooltip, show_row_tooltip>, &tooltip);
  }
  return TCL_OK;
}

// Hiding also forgets the row, so the next motion, even over the same row, starts a new delay.
int hide_command(row_tooltip& tooltip, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  hide_row_tooltip(tooltip);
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

void cancel_row_tooltip(row_tooltip& tooltip) {
  if (tooltip.timer != nullptr) Tcl_DeleteTimerHandler(tooltip.timer);
  tooltip.timer = nullptr;
  tooltip.row.clear();
}

void hide_row_tooltip(row_tooltip& tooltip) {
  cancel_row_tooltip(tooltip);
  Tcl_Interp* interp = tooltip.interp;
  // Withdrawing the toplevel overwrites the interpreter's result, so the earlier one is held and
  // put back.
  const tcl_ref result(Tcl_GetObjResult(interp));
  eval_texts(interp, {"wm", "withdraw", tooltip.toplevel});
  Tcl_SetObjResult(interp, result.get());
}

int install_row_tooltip(row_tooltip& tooltip) {
  Tcl_Interp* interp = tooltip.interp;
  create_command<row_tooltip, motion_command>(interp, MOTION_COMMAND, tooltip);
  create_command<row_tooltip, hide_command>(interp, HIDE_COMMAND, tooltip);
  long long screen_width = 0;
  if (!eval_number(interp, {"winfo", "screenwidth", tooltip.root}, screen_width)) return TCL_ERROR;
  // The floor of 1 matters because Tk takes a wrap length of 0 as no wrapping.
  const std::string wrap_length =
      decimal_text(std::max(1LL, screen_width - 2LL * scaled(tooltip.scale, SCREEN_MARGIN)));
  const std::string pad_x = decimal_text(scaled(tooltip.scale, 4));
  const std::string pad_y = decimal_text(scaled(tooltip.scale, 2));
  const std::string hide_script = HIDE_COMMAND;
  const std::string motion_script = list_text({MOTION_COMMAND, "%x", "%y", "%X", "%Y"});
  // The toplevel must exist before its label and is withdrawn at once so that it doesn't flash up.
  // Its background shows through the one pixel of packing as a border.
  for (const auto& words : std::initializer_list<std::initializer_list<std::string_view>>{
           {"toplevel", tooltip.toplevel, "-background", TOOLTIP_FOREGROUND},
           {"wm", "withdraw", tooltip.toplevel},
           {"wm", "overrideredirect", tooltip.toplevel, "1"},
           {"label", tooltip.label, "-justify", "left", "-anchor", "w", "-font", "Helvetica 10",
            "-background", TOOLTIP_BACKGROUND, "-foreground", TOOLTIP_FOREGROUND, "-padx", pad_x,
            "-pady", pad_y, "-wraplength", wrap_length},
           {"pack", tooltip.label, "-padx", "1", "-pady", "1"},
           {"bind", tooltip.treeview, "<Motion>", motion_script},
           {"bind", tooltip.treeview, "<Leave>", hide_script},
           {"bind", tooltip.treeview, "<ButtonPress>", hide_script},
           {"bind", tooltip.treeview, "<MouseWheel>", hide_script},
           {"bind", tooltip.root, "<KeyPress>", hide_script},
       }) {
    if (eval_texts(interp, words) != TCL_OK) return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}
