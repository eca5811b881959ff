// The row tooltip: the full path, file count and size of the row under the
// pointer, for paths wider than the Folder column.
#pragma once

#include <tcl.h>

#include <string>
#include <string_view>

// How long the pointer rests on a row before its tooltip shows.
inline constexpr int TOOLTIP_DELAY_MS = 500;

// The tooltip of one table: its widgets and what it is about to show.
struct row_tooltip {
  Tcl_Interp* interp = nullptr;
  // The window whose keys hide the tooltip, and the table it explains.
  std::string root;
  std::string treeview;
  // The tooltip's own widgets: a toplevel holding one label.
  std::string toplevel = ".row_tooltip";
  std::string label = ".row_tooltip.tooltip_label";
  // Pixels of the display per layout pixel (layout_scale).
  double scale = 1.0;
  // The row under the pointer, where the pointer was on the screen, and the
  // pending timer that shows the tooltip.
  std::string row;
  int pointer_x = 0;
  int pointer_y = 0;
  Tcl_TimerToken timer = nullptr;
};

// Creates the tooltip (a withdrawn toplevel without window manager
// decorations, holding one label) and binds it: resting on a row of the
// table shows it after TOOLTIP_DELAY_MS; leaving the table, pressing a mouse
// button on it or pressing any key in the window hides it. Returns TCL_OK, or
// TCL_ERROR with the error in the interpreter's result.
int install_row_tooltip(row_tooltip& tooltip);

// Hides the tooltip and forgets a pending one; keeps the interpreter's result.
void hide_row_tooltip(row_tooltip& tooltip);

// Forgets a pending tooltip without touching any widget (for when the
// window is going away).
void cancel_row_tooltip(row_tooltip& tooltip);

// The tooltip's text for a row's three cells.
std::string tooltip_text(std::string_view path, std::string_view file_count,
                         std::string_view size_text);
