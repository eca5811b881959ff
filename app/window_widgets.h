// The main window's widgets as every part of the window knows them: the
// interpreter, the Tk path names and the sizes of the display. The window
// owns one; its parts hold a reference to it.
#pragma once

#include <tcl.h>

#include <string>

struct window_widgets {
  Tcl_Interp* interp = nullptr;
  std::string root = ".";
  std::string style = "ttk::style";
  std::string title_label = ".title_label";
  std::string browse_button = ".browse_button";
  // The totals; also where a walk's line and a status message show.
  std::string total_file_count_label = ".total_file_count_label";
  std::string total_size_label = ".total_size_label";
  std::string table_frame = ".table_frame";
  std::string scrollbar = ".table_frame.scrollbar";
  std::string treeview = ".table_frame.treeview";
  // Pixels of the display per pixel of the layout as drawn at 96 dpi.
  double scale = 1.0;
  // The table's row height in pixels of the display.
  int row_height = 25;
};
