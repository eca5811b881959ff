// Driving the window from the keyboard: pressing Browse, and moving,
// extending and widening the selection in the table.
#pragma once

#include <tcl.h>

#include <chrono>
#include <string>

#include "app/results_table.h"
#include "app/window_tooltips.h"
#include "app/window_widgets.h"

// The keyboard of the window: the widgets its keys act on.
struct table_keys {
  table_keys(const window_widgets& window, window_tooltips& tip, const results_table& rows)
      : widgets(window), tooltip(&tip), table(&rows) {}

  // The window; its table's row height sets a page.
  const window_widgets& widgets;
  // The tooltip that every key hides.
  window_tooltips* tooltip;
  // The table the keys move in.
  const results_table* table;
  // The row a Shift move extends the selection from.
  std::string anchor_row;
  // Typing in the table finds a row by its folder's name: the text typed so
  // far, when its last key came, and the pause after which a key starts a
  // new text.
  std::string typed;
  std::chrono::steady_clock::time_point last_typed;
  std::chrono::milliseconds find_pause{1000};
};

// Binds: Return and keypad Enter on the focused button press it, as Space
// does; Ctrl+O anywhere in the window presses Browse; in the table, the
// arrow keys, Home, End, Page Up and Page Down move the selection (Down,
// Up and the page keys to the first row when no row has the focus) and keep
// it in view, and with Shift extend it from where the last move without
// Shift went; Ctrl+A selects every row. Text typed in the table (keys that
// give a character, without Control, Alt or Super; a space only within a
// text) selects the next row in display order, wrapping round, whose
// folder's last name starts with that text, ignoring case, and keeps it in
// view; the keys of one text come less than find_pause apart, and each
// further key of a text first tries the row it found. Returns TCL_OK, or
// TCL_ERROR with the error in the interpreter's result.
int install_table_keys(table_keys& keys);
