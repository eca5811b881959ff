// The main window: widgets, the Browse action and the results table.
#pragma once

#include <tcl.h>

#include <string>

#include "analysis/folder_scan.h"
#include "app/column_sort.h"
#include "settings/window_settings.h"

inline constexpr char BG_COLOR[] = "#f0f0f0";
inline constexpr char LABEL_COLOR[] = "#333333";
inline constexpr char WINDOW_TITLE[] = "Dravik Folder and Subfolder Analyzer - example.com";

// The table's column ids, which are also its heading texts, in display order.
inline constexpr const char* COLUMN_IDS[] = {"Folder", "File Count", "Total Size"};

// The program-wide objects of the window: the Tk path names of the widgets,
// the Tcl command of the style object, the results of the last completed
// Browse, what the program knows of the rows it shows, and the window as the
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
  directory_result_list directory_results;
  table_rows table;
  window_port window;
};

// Runs the start-up sequence in interp, whose Tk is already initialised:
// title, theme, background, saved geometry, the widgets in packing order, the
// heading commands and the close request (which saves the geometry, then
// destroys the window). Also keeps X errors, such as those an absurd saved
// geometry provokes, from ending the process. Returns the window, which the
// interpreter owns and frees when it is deleted, or nullptr with the error
// in the interpreter's result.
main_window* build_main_window(Tcl_Interp* interp);

// The Browse action: asks for a folder with tk_chooseDirectory; on an empty
// answer changes nothing. Otherwise empties the table, scans the folder with
// the busy cursor showing, sets both total labels and refills the table.
// Returns TCL_OK, or TCL_ERROR with the error in the interpreter's result if
// a Tk command fails.
int analyze_folder(main_window& window);

// Replaces the table's rows with one row per entry of directory_results, in
// order: the path as display_text, the file count in decimal and the size
// text of the total size; the rows have the program's own ids (row_id) and
// no heading shows the sort arrow. Returns TCL_OK or TCL_ERROR as above.
int populate_treeview(main_window& window);
