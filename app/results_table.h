// The results table: the rows the window shows for the last completed
// Browse, their ids and their order on screen.
#pragma once

#include <tcl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/folder_scan.h"
#include "app/path_cells.h"
#include "app/tcl_objects.h"
#include "app/window_widgets.h"

// The table's columns, in display order.
enum class table_column : std::uint8_t { folder, file_count, total_size };

// The table's column ids, which are also its heading texts, by column.
inline constexpr const char* COLUMN_IDS[] = {"Folder", "File Count", "Total Size"};
inline constexpr std::size_t COLUMN_COUNT = std::size(COLUMN_IDS);

constexpr const char* column_id(table_column col) {
  return COLUMN_IDS[static_cast<std::size_t>(col)];
}

// Stores in col the column whose id is id; false when there is none.
bool column_of_id(std::string_view id, table_column& col);

// The table and what the program knows of the rows it put into it, so that
// a sort needs neither list the rows nor read their cells back: the row with
// index i was made from entry i of the results the fill took and has the id
// row_id(i, id_width). Only the functions of this file and of column_sort.h
// change the rows, and they keep this in step with them.
struct results_table {
  explicit results_table(const window_widgets& window) : widgets(window) {}

  // The window, whose tree view the table is.
  const window_widgets& widgets;
  // The results of the last completed Browse, until populate_treeview takes
  // them into the table: empty once the table shows them.
  folder_row_list directory_results;
  // What the table keeps of the rows it shows, by index: the folder (a node
  // of names), for the path text and a Folder sort; the file count; and
  // parse_size of the size text, which is what a size sorts by. The Folder
  // cells are path cells (path_cells.h) made from the same nodes.
  std::vector<const folder_node*> folders;
  std::vector<std::uint64_t> file_counts;
  std::vector<double> size_keys;
  // Keeps the rows' names alive, as each of their Folder cells does.
  path_names_holder names;
  // The width of the rows' ids.
  int id_width = 1;
  // The rows in display order, by index.
  std::vector<std::uint32_t> order;
  // By index: the row's folder with all folders below it (subtree_totals),
  // made on the walk's thread after the scan (window_walk.h).
  std::vector<folder_result> subtree_totals;
  // The rows in ascending Folder order, the index breaking ties; made by the
  // first Folder sort after a fill.
  std::vector<std::uint32_t> folder_order;
  // By column: whether the column's next sort is descending. A column not
  // yet clicked sorts ascending first.
  std::array<bool, COLUMN_COUNT> next_reverse{};
  // The column whose heading shows the sort arrow, if one does.
  std::optional<table_column> arrow_column;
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

// Returns a new Tcl object holding row_id(row, width).
Tcl_Obj* row_id_obj(std::size_t row, int width);

// Stores in row the index of the row with the given id. Returns false when
// the id is no row of the last fill.
bool row_of_id(const results_table& table, std::string_view id, std::size_t& row);

// Stores in folder the path, as the walk built it (the file system's own
// bytes, not the text the row shows), of the folder of the row with the
// given id. Returns false when the id is no row of the last fill.
bool row_folder(const results_table& table, std::string_view id, std::string& folder);

// Replaces the table's rows with one row per entry of directory_results, in
// order, and takes those entries (directory_results is then empty): the
// path as display_text (a path cell, whose text is made when first asked
// for), the file count in decimal and the size text of the total size; the
// rows have the ids above and no heading shows the sort arrow. Returns
// TCL_OK, or TCL_ERROR with the error in the interpreter's result if a Tk
// command fails.
int populate_treeview(results_table& table);

// Deletes every row of the table and forgets them (the next directions
// stay), and removes the sort arrow. Returns TCL_OK or TCL_ERROR as above.
int delete_all_rows(results_table& table);

// Runs a query of the tree view (the words after its name) and stores its
// text result; false, with the error in the interpreter's result, on failure.
bool table_query(const results_table& table, std::initializer_list<std::string_view> words,
                 std::string& result);

// Stores in rows the ids of the selected rows, in display order.
int selected_rows(const results_table& table, std::vector<std::string>& rows);

// Forgets the rows after they were deleted from the table (the next
// directions stay), and removes the sort arrow.
int forget_rows(results_table& table);
