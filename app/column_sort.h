// Sorting the results table by one of its columns; its row ids and row
// order (results_table.h) let a sort of a million rows take about a second.
#pragma once

#include <tcl.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/results_table.h"

// The Tcl command behind the headings: `SORT_COLUMN_COMMAND col` calls
// sort_column for the table it was registered for.
inline constexpr char SORT_COLUMN_COMMAND[] = "::folder_analyzer::sort_column";

// Creates SORT_COLUMN_COMMAND in the table's interpreter.
void register_sort_column_command(results_table& table);

// Returns a new heading command (a Tcl list, so that a column id with spaces
// is one word) that sorts column col.
Tcl_Obj* sort_heading_command(std::string_view col);

// The heading click: sorts the rows by the column whose id is id in the
// column's next direction (see sorted_order), shows them in that order with
// the arrow of that direction on its heading, and flips the column's next
// direction, also when the table is empty. The rows keep their ids, values,
// selection and focus. Returns TCL_OK, or TCL_ERROR with the error in the
// interpreter's result when id is not one of COLUMN_IDS (nothing changes)
// or a Tk command fails (the direction is then kept).
int sort_column(results_table& table, std::string_view id);

// The steps of sort_column, apart for the benchmark.

// Returns the table's rows ordered by column col, ascending or descending
// (reverse): File Count by the count, Total Size by the value of the size
// text (not the exact byte count), Folder by its text compared by code
// point (UTF-8 bytes), the row index breaking ties. Rows with equal keys
// keep their current order in both directions: descending is a stable sort
// under the reversed comparison, not the ascending order read backwards. The
// result is the order that reading the cells back would give.
std::vector<std::uint32_t> sorted_order(results_table& table, table_column col, bool reverse);

// Shows the rows in the given order, which holds each row of the table once.
int show_order(results_table& table, std::vector<std::uint32_t> order);

// Shows the arrow of the direction on col's heading (up for ascending, down
// for descending) and removes it from the heading that had it. The arrows
// are drawn for the display's current tk scaling, 9 by 5 pixels at 96 dpi.
int show_sort_arrow(results_table& table, table_column col, bool reverse);
