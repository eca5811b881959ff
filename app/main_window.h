// The main window: widgets, the Browse action and the results table.
#pragma once

#include <tcl.h>
#include <tk.h>

#include <string>

#include "analysis/folder_scan.h"
#include "app/layout_scale.h"
#include "app/results_table.h"
#include "app/row_tooltip.h"
#include "app/table_keys.h"
#include "app/tcl_objects.h"
#include "app/window_walk.h"
#include "settings/window_settings.h"

inline constexpr char BG_COLOR[] = "#f0f0f0";
inline constexpr char LABEL_COLOR[] = "#333333";
inline constexpr char WINDOW_TITLE[] = "Dravik Folder and Subfolder Analyzer - example.com";
// While a walk runs, the totals' place shows this followed by the folder.
inline constexpr char WALK_LINE_PREFIX[] = "Scanning ";
// The tooltip of both total labels: this followed by the chosen folder.
inline constexpr char TOTALS_TOOLTIP_PREFIX[] =
    "Every file in this folder and in all folders below it:\n";

// The program-wide objects of the window: the Tk path names of the widgets,
// the Tcl command of the style object, the parts of the window (the results
// table, the row tooltip, the keyboard, the walk), and the window as the
// settings code sees it.
struct main_window {
  Tcl_Interp* interp = nullptr;
  std::string root = ".";
  std::string style = "ttk::style";
  std::string title_label = ".title_label";
  std::string browse_button = ".browse_button";
  std::string total_file_count_label = ".total_file_count_label";
  std::string total_size_label = ".total_size_label";
  std::string table_frame = ".table_frame";
  std::string scrollbar = ".table_frame.scrollbar";
  std::string treeview = ".table_frame.treeview";
  results_table table;
  row_tooltip tooltip;
  table_keys keys;
  window_port settings_port;

  // Pixels of the display per pixel of the layout as drawn at 96 dpi.
  double scale = 1.0;
  // The table's row height in pixels of the display.
  int row_height = 25;
  // The tree view's width beside its columns (its border), and the least
  // width of the Folder column, in pixels of the display.
  int tree_border = 0;
  int folder_min_width = 150;
  scan_function scan = [](const std::string& folder_path, folder_row_list& results) {
    return scan_folder(folder_path, results);
  };
  window_walk walk;
};

// Runs the start-up sequence in interp, whose Tk is already initialised:
// title, theme, background, saved geometry, the widgets in packing order
// (every pixel size scaled to the display, see layout_scale), the heading
// commands, the close request (which saves the geometry, then destroys the
// window), the window's minimum size, the row tooltip, the keyboard and the
// row menu. Errors that reach the event loop are written as one line to
// standard error instead of opening a dialog, and X errors, such as those an
// absurd geometry provokes, do not end the process. Returns the window,
// which the interpreter owns and frees when it is deleted, or nullptr with
// the error in the interpreter's result.
main_window* build_main_window(Tcl_Interp* interp);

// The Browse action: asks for a folder with tk_chooseDirectory (opened in
// chooser_start_folder when there is one); on an empty answer changes
// nothing. Otherwise takes the rows off the table, shows WALK_LINE_PREFIX
// and the folder in the place of the totals (the second label blank) and
// runs the scan on a thread of its own, with
// the busy cursor showing, while this thread keeps serving the window
// (repaint, moves, resizes, the window system's messages, timers) but drops
// every input event until the event loop is idle again after the walk. A
// close request during the walk saves the geometry and ends the program
// there. When the scan succeeds, sets both total labels (their tooltip names
// the folder), refills the table from the new results and gives the table
// the keyboard focus; when it
// fails (it throws), the previous rows, labels and results come back as
// they were, the window rings its bell and one line goes to standard error;
// so also when no thread can be started for the scan.
// Returns TCL_OK, or TCL_ERROR with the error in the interpreter's result if
// a Tk command fails.
int analyze_folder(main_window& window);

// Replaces the table's rows with one row per entry of the table's
// directory_results (fill_table). Returns TCL_OK or TCL_ERROR as above.
int populate_treeview(main_window& window);
