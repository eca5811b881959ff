// The main window: its widgets and their layout, the parts of the window
// that act on them, and closing it.
#pragma once

#include <tcl.h>
#include <tk.h>

#include <string>

#include "analysis/folder_scan.h"
#include "app/browse_flow.h"
#include "app/layout_scale.h"
#include "app/results_table.h"
#include "app/row_actions.h"
#include "app/status_line.h"
#include "app/table_keys.h"
#include "app/tcl_objects.h"
#include "app/window_tooltips.h"
#include "app/window_walk.h"
#include "app/window_widgets.h"
#include "settings/window_settings.h"

inline constexpr char BG_COLOR[] = "#f0f0f0";
inline constexpr char LABEL_COLOR[] = "#333333";
inline constexpr char WINDOW_TITLE[] = "Dravik Folder and Subfolder Analyzer - example.com";

// The program-wide objects of the window: its widgets (window_widgets), the
// parts of the window, each made with the widgets and the other parts it
// works with (the results table, the tooltips, the keyboard, the row
// actions, the walk, the Browse flow), and the window as the settings code sees it.
struct main_window : window_widgets {
  // First of the members, as its progress counters are aligned to a cache
  // line.
  window_walk walk{*this};
  results_table table{*this};
  window_tooltips tooltip{*this, table};
  table_keys keys{*this, tooltip, table};
  status_line status{*this};
  row_actions actions{*this, tooltip, status, table};
  browse_flow browse{*this, walk, table, tooltip, status};
  window_port settings_port;

  // The tree view's width beside its columns (its border), and the least
  // width of the Folder column, in pixels of the display.
  int tree_border = 0;
  int folder_min_width = 150;
};

// Runs the start-up sequence in interp, whose Tk is already initialised:
// title, theme, background, saved geometry, the widgets in packing order
// (every pixel size scaled to the display, see layout_scale), the heading
// commands, the close request (which saves the geometry, then destroys the
// window), the window's minimum size, the row tooltip, the keyboard and the
// row actions. Errors that reach the event loop are written as one line to
// standard error instead of opening a dialog, and X errors, such as those an
// absurd geometry provokes, do not end the process. Returns the window,
// which the interpreter owns and frees when it is deleted, or nullptr with
// the error in the interpreter's result.
main_window* build_main_window(Tcl_Interp* interp);
