// Sorting the results table by one of its columns, and the row ids and row
// order that let a sort of a million rows take about a second.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct main_window;

// The Tcl command behind the headings: `SORT_COLUMN_COMMAND col` calls
// sort_column for the window it was registered for.
inline constexpr char SORT_COLUMN_COMMAND[] = "::folder_analyzer::sort_column";

// What the program knows of the rows it put into the table, so that a sort
// needs neither list the rows nor read their cells back: the row with index
// i was made from entry i of directory_results and has the id row_id(i,
// row_id_width(number of rows)). Only populate_treeview and the functions
// below change the table's rows, and they keep this in step with it.
struct table_rows {
  // The width of the rows' ids.
  int id_width = 1;
  // The rows in display order, by index.
  std::vector<std::uint32_t> order;
  // By index: parse_size of the row's size text, which is what a size sorts
  // by; made by the first Total Size sort after a fill.
  std::vector<double> size_keys;
  // The rows in ascending Folder order, the index breaking ties; made by the
  // first Folder sort after a fill.
  std::vector<std::uint32_t> folder_order;
  // By column id: whether the column's next sort is descending. A column
  // not yet clicked sorts ascending first.
  std::map<std::string, bool, std::less<>> next_reverse;
  // The column whose heading shows the sort arrow; empty for none.
  std::string arrow_column;
  // The tk scaling the arrow images were drawn for; 0 before the first.
  double arrow_scaling = 0;
};

// Row ids are the row's index written in base 9 with the digits 0 to 8, at
// the same width for every row of one fill. Tcl 8.6 hashes a text as the
// base-9 number of its characters, so such ids get consecutive hash values,
// which spread one to a bucket over the tree view's table of items; its own
// ids ("I001", ...) crowd into few buckets, which made every lookup of a
// million-row table slow. At one width, the ids' text order is the rows'
// insertion order.

// Returns the number of digits of the ids of a table of row_count rows.
int row_id_width(std::size_t row_count);

// Returns the id of the row with the given index at the given width.
std::string row_id(std::size_t row, int width);

// Creates SORT_COLUMN_COMMAND in the window's interpreter.
void register_sort_column_command(main_window& window);

// Returns a new heading command (a Tcl list, so that a column id with spaces
// is one word) that sorts column col.
Tcl_Obj* sort_heading_command(std::string_view col);

// The heading click: sorts the rows by column col in the column's next
// direction (see sorted_order), shows them in that order with the arrow of
// that direction on col's heading, and flips the column's next direction,
// also when the table is empty. The rows keep their ids, values, selection
// and focus. Returns TCL_OK, or TCL_ERROR with the error in the
// interpreter's result when col is not one of COLUMN_IDS (nothing changes)
// or a Tk command fails (the direction is then kept).
int sort_column(main_window& window, std::string_view col);

// The steps of sort_column, apart for the benchmark.

// Returns the table's rows ordered by column col, ascending or descending
// (reverse): "File Count" by the count, "Total Size" by the value of the size
// text (not the exact byte count), "Folder" (and any other column) by its
// text compared by code point (UTF-8 bytes), the row index breaking ties. Rows with equal keys
// keep their current order in both directions: descending is a stable sort
// under the reversed comparison, not the ascending order read backwards. The
// result is the order that reading the cells back would give.
std::vector<std::uint32_t> sorted_order(main_window& window, std::string_view col, bool reverse);

// Shows the rows in the given order, which holds each row of the table once.
int show_order(main_window& window, std::vector<std::uint32_t> order);

// Shows the arrow of the direction on col's heading (up for ascending, down
// for descending) and removes it from the heading that had it. The arrows
// are drawn for the display's current tk scaling, 9 by 5 pixels at 96 dpi.
int show_sort_arrow(main_window& window, std::string_view col, bool reverse);

// Forgets the rows after they were deleted from the table (the next
// directions stay), and removes the sort arrow.
int forget_rows(main_window& window);
