// Each row's folder together with all folders below it: what a person asks
// of a folder beside what it holds directly.
#pragma once

#include <vector>

#include "analysis/folder_scan.h"

// Returns, by row index, the files and bytes of each row's folder and of
// every folder below it (folders without a row hold no files and add
// nothing of their own). One pass over the rows' tree of names: every node
// between a row and the top is visited once, however many rows lie below it.
std::vector<folder_result> subtree_totals(const folder_row_list& rows);
