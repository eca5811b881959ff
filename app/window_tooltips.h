// The window's tooltips and their texts: the full path, file count and size
// of the row under the pointer, for every row; what a column holds, on its
// heading; which folder the totals are of, on the total labels.
#pragma once

#include <tcl.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "analysis/folder_scan.h"
#include "analysis/subtree_totals.h"
#include "app/results_table.h"
#include "app/window_widgets.h"

// How long the pointer rests on a row before its tooltip shows.
inline constexpr int TOOLTIP_DELAY_MS = 500;

// The tooltip of both total labels: this followed by the chosen folder.
inline constexpr char TOTALS_TOOLTIP_PREFIX[] =
    "Every file in this folder and in all folders below it:\n";

// The window's one tooltip: its widgets and what it is about to show.
struct window_tooltips {
  // What the pointer rests on.
  enum class spot { none, row, heading, widget };

  window_tooltips(const window_widgets& window, const results_table& rows)
      : widgets(window), table(&rows) {}

  // The window (its keys hide the tooltip) and its table.
  const window_widgets& widgets;
  // The tooltip's own widgets: a toplevel holding one label.
  std::string toplevel = ".row_tooltip";
  std::string label = ".row_tooltip.tooltip_label";
  // The table whose rows it explains, for their subtree totals.
  const results_table* table = nullptr;
  // The largest subfolders of each row's folder, of the table's rows while
  // it has their subtree totals (set with them).
  largest_subfolders largest;
  // Widgets that explain themselves, by path name, with their tooltip text;
  // a widget that is not here, or has an empty text, shows no tooltip.
  std::map<std::string, std::string, std::less<>> widget_texts;
  // What the pointer rests on (a row id, a column id or a widget's path
  // name), where the pointer was on the screen, and the pending timer that
  // shows the tooltip.
  spot kind = spot::none;
  std::string target;
  int pointer_x = 0;
  int pointer_y = 0;
  Tcl_TimerToken timer = nullptr;
};

// Creates the tooltip (a withdrawn toplevel without window manager
// decorations, holding one label) and binds it: resting on a row of the
// table, on a heading or on a widget of widget_texts shows it after
// TOOLTIP_DELAY_MS; leaving the table or the widget, pressing a mouse
// button on it or pressing any key in the window hides it. widgets are the
// widgets whose tooltips widget_texts may give. Returns TCL_OK, or
// TCL_ERROR with the error in the interpreter's result.
int install_tooltips(window_tooltips& tooltip, std::initializer_list<std::string_view> widgets);

// Hides the tooltip and forgets a pending one; keeps the interpreter's result.
void hide_tooltip(window_tooltips& tooltip);

// Forgets a pending tooltip without touching any widget (for when the
// window is going away).
void cancel_tooltip(window_tooltips& tooltip);

// The line that gives a folder's totals with all folders below it.
std::string subtree_line(const folder_result& subtree);

// The tooltip's text for a row's three cells, and its subtree_line when
// there is one.
std::string row_tooltip_text(std::string_view path, std::string_view file_count,
                             std::string_view size_text, std::string_view subtree = {});

// What a column holds, for its heading's tooltip; "" for an unknown column.
std::string_view heading_tooltip_text(std::string_view column);

// The total labels' tooltip for the chosen folder, as the chooser gave it,
// whose whole tree totals count.
std::string totals_tooltip_text(std::string_view folder, const scan_totals& totals);

// The lines, each after a newline, that list the largest subfolders, each
// by its name with its totals with its subfolders; "" when there are none.
std::string largest_subfolders_text(std::span<const ranked_subfolder> largest);

// The lines, each after a newline, that say how many folders and files the
// walk left out, and the first paths of each; "" when it left out nothing.
std::string left_out_text(const left_out_list& left_out);
