// Driving the window from the keyboard, and copying rows out of the table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"

// Binds: Return and keypad Enter on the focused button press it, as Space
// does; Ctrl+O anywhere in the window presses Browse; in the table, the
// arrow keys, Home, End, Page Up and Page Down move the selection (from the
// first row when no row has the focus) and keep it in view; Ctrl+C copies
// the selected rows; a right click on a row opens a menu with "Copy Path".
// A table that has the keyboard focus shows it with a coloured border.
// Returns TCL_OK, or TCL_ERROR with the error in the interpreter's result.
int install_table_keys(main_window& window);

// The clipboard text of some rows, each given as its three cells: one line
// per row, the cells separated by tabs, the lines by newlines.
std::string rows_clipboard_text(const std::vector<std::vector<std::string>>& rows);
