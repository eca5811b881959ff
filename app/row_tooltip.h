// The row tooltip: the full path, file count and size of the row under the
// pointer, for paths wider than the Folder column.
#pragma once

#include <string>
#include <string_view>

#include "app/main_window.h"

// How long the pointer rests on a row before its tooltip shows.
inline constexpr int TOOLTIP_DELAY_MS = 500;

// Creates the tooltip (a withdrawn toplevel without window manager
// decorations, holding one label) and binds it: resting on a row of the
// table shows it after TOOLTIP_DELAY_MS; leaving the table, pressing a mouse
// button on it or pressing any key in the window hides it. Returns TCL_OK, or
// TCL_ERROR with the error in the interpreter's result.
int install_row_tooltip(main_window& window);

// Hides the tooltip and forgets a pending one.
void hide_row_tooltip(main_window& window);

// Forgets a pending tooltip without touching any widget (for when the
// window is going away).
void cancel_row_tooltip(main_window& window);

// The tooltip's text for a row's three cells.
std::string tooltip_text(std::string_view path, std::string_view file_count,
                         std::string_view size_text);
