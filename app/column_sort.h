// Sorting the results table by one of its columns.
#pragma once

#include <tcl.h>

// The Tcl command behind the headings: `SORT_COLUMN_COMMAND tree col reverse`
// calls sort_column.
inline constexpr char SORT_COLUMN_COMMAND[] = "::folder_analyzer::sort_column";

// Creates SORT_COLUMN_COMMAND in interp.
void register_sort_column_command(Tcl_Interp* interp);

// Returns a new heading command (a Tcl list, so any path or column text is
// one word) that sorts column col of tree in the given direction.
Tcl_Obj* sort_heading_command(Tcl_Obj* tree, Tcl_Obj* col, bool reverse);

// Sorts the top-level rows of the tree view tree by the cells of column col:
// "File Count" by integer value, "Total Size" by parse_size of the size
// text, any other column by code point (UTF-8 bytes), the row id breaking
// ties. Rows with equal keys keep their current relative order, ascending and
// descending (reverse) alike. The rows keep their ids, values, selection and
// focus. Then rebinds the heading of col to sort in the opposite direction.
// Returns TCL_OK, or TCL_ERROR with the error in the interpreter's result
// (a Tk command failed, or a "File Count" cell is not a whole number); the
// row order is then unchanged.
int sort_column(Tcl_Interp* interp, Tcl_Obj* tree, Tcl_Obj* col, bool reverse);
