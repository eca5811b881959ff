// The order of rows by the path texts they show, found from the tree of
// names without making each row's text.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/folder_names.h"

// Returns the indices of folders (one per row) ordered by the rows' texts
// (folder_display_text) compared as UTF-8 bytes, which is code point order,
// the index breaking ties: the order that sorting the texts themselves
// gives. A row's text is its ancestors' texts and then its own name, so the
// names of each folder's subfolders are ordered once, and rows below one
// subfolder stay together, except where a displayed name holds the text
// that joins a subfolder (on Windows, an escape beginning with a
// backslash): the rows below such a folder are ordered by their whole
// texts.
std::vector<std::uint32_t> folder_text_order(const std::vector<const folder_node*>& folders);
