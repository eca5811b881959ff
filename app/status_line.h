// A message in the place of the totals: why a walk failed or a folder could
// not be opened, shown without a dialog until the next key, click or Browse,
// when the totals that were there come back.
#pragma once

#include <tcl.h>

#include <string>
#include <string_view>

#include "app/tcl_objects.h"
#include "app/window_widgets.h"

struct status_line {
  explicit status_line(const window_widgets& window) : widgets(window) {}

  // The window; of its two total labels, the first shows the message and
  // the second is blank.
  const window_widgets& widgets;
  // While a message shows: the labels' texts it took the place of.
  bool shown = false;
  tcl_ref kept_first;
  tcl_ref kept_second;
};

// Makes every key or mouse button pressed in the window (and not dropped by
// a walk) put the totals back first, and makes what the first label shows
// wrap within width_widget's width as it changes. Never fails.
void install_status_line(status_line& status);

// Shows text (one line, already escaped as a row's path is, starting with a
// capital) in the first label, wrapped to the window's width, and blanks the second, keeping what
// they showed for put_back_totals. Keeps the interpreter's result.
void show_status(status_line& status, std::string_view text);

// Puts back what the labels showed before the message, if one shows.
// Keeps the interpreter's result.
void put_back_totals(status_line& status);

// Lets go of the window (it is going away).
void remove_status_line(status_line& status);
