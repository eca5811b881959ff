// Driving the window from the keyboard, and copying rows out of the table.
#pragma once

#include <tcl.h>

#include <string>
#include <vector>

#include "app/folder_opener.h"
#include "app/results_table.h"
#include "app/row_tooltip.h"

// The keyboard and the row menu of the window: the widgets they act on and
// the row the menu was opened on.
struct table_keys {
  Tcl_Interp* interp = nullptr;
  std::string root;
  std::string browse_button;
  std::string treeview;
  std::string row_menu = ".row_menu";
  // The table's row height in pixels of the display, which sets a page.
  int row_height = 25;
  // The tooltip that every key and menu hides.
  row_tooltip* tooltip = nullptr;
  // The rows' folders, for Open Folder.
  const results_table* table = nullptr;
  // The program that opens a folder (open_in_file_manager); tests put a
  // recorder in its place.
  std::string folder_opener = DEFAULT_FOLDER_OPENER;
  // The row the context menu was opened on.
  std::string menu_row;
  // The row a Shift move extends the selection from.
  std::string anchor_row;
};

// Binds: Return and keypad Enter on the focused button press it, as Space
// does; Ctrl+O anywhere in the window presses Browse; in the table, the
// arrow keys, Home, End, Page Up and Page Down move the selection (Down,
// Up and the page keys to the first row when no row has the focus) and keep
// it in view, and with Shift extend it from where the last move without
// Shift went; Ctrl+C copies
// the selected rows; a right click on a row opens a menu with "Copy Path"
// and "Open Folder", which, as a double click on a row does, opens the row's
// folder in the system's file manager (the bell rings when the folder is
// gone or cannot be opened).
// A table that has the keyboard focus shows it with a coloured border.
// Returns TCL_OK, or TCL_ERROR with the error in the interpreter's result.
int install_table_keys(table_keys& keys);

// The clipboard text of some rows, each given as its three cells: one line
// per row, the cells separated by tabs, the lines by newlines.
std::string rows_clipboard_text(const std::vector<std::vector<std::string>>& rows);
