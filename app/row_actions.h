// What can be done with the table's rows: copying them to the clipboard and
// opening a row's folder in the system's file manager, from the keyboard,
// the row menu or a double click.
#pragma once

#include <tcl.h>

#include <string>
#include <vector>

#include "app/folder_opener.h"
#include "app/results_table.h"
#include "app/status_line.h"
#include "app/window_tooltips.h"
#include "app/window_widgets.h"

// The row actions: the window they act in, the row menu and the row it was
// opened on.
struct row_actions {
  row_actions(const window_widgets& window, window_tooltips& tip, status_line& line,
              const results_table& rows)
      : widgets(window), tooltip(&tip), status(&line), table(&rows) {}

  const window_widgets& widgets;
  std::string row_menu = ".row_menu";
  // The tooltip that every action hides.
  window_tooltips* tooltip;
  // Where a folder that cannot be opened says why.
  status_line* status;
  // The table, and the rows' folders for Open Folder.
  const results_table* table;
  // The program that opens a folder (open_in_file_manager); tests put a
  // recorder in its place.
  std::string folder_opener = DEFAULT_FOLDER_OPENER;
  // The row the context menu was opened on.
  std::string menu_row;
};

// Binds: Ctrl+C anywhere in the window copies the selected rows; a right
// click on a row opens a menu with "Copy Path" and "Open Folder", which, as
// a double click on a row and Return or keypad Enter on a selected one do, opens the row's folder
// in the system's file manager; when the folder is gone or nothing can open it the bell rings and
// the reason shows in the place of the totals until the next action. Returns TCL_OK, or TCL_ERROR
// with the error in the interpreter's result.
int install_row_actions(row_actions& actions);

// Opens the folder of the row with the given id as Open Folder does.
int open_row(row_actions& actions, const std::string& row);

// The clipboard text of some rows, each given as its three cells: one line
// per row, the cells separated by tabs, the lines by newlines.
std::string rows_clipboard_text(const std::vector<std::vector<std::string>>& rows);
