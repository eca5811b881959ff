// Test helpers shared by the folder scan tests of every platform: the rows
// and totals of one scan, and a reference walk to compare them with.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "analysis/folder_scan.h"

// The separator the walk puts between a folder and a name.
inline constexpr char SEPARATOR = static_cast<char>(std::filesystem::path::preferred_separator);

// Path texts are UTF-8 on Windows and the file system's own bytes elsewhere,
// which is what the UTF-8 forms of a path give on each: the text of path, and
// the path of text.
std::string text_of(const std::filesystem::path& path);
std::filesystem::path path_of(std::string_view text);

// The rows and totals of one scan.
struct scan_outcome {
  folder_row_list rows;
  scan_totals totals;

  friend bool operator==(const scan_outcome&, const scan_outcome&) = default;
};

scan_outcome scan(const std::string& folder, unsigned threads = 1);

// The default options with the given number of walkers.
scan_options with_threads(unsigned threads);

// The walk done the obvious way with std::filesystem, recursively, in the
// order the listing gives: what the scan must produce on trees of moderate
// depth. Takes and gives path texts as the scan does (UTF-8 on Windows).
// Links to folders are neither counted nor walked; a link to a file counts
// with its target's size; a folder that cannot be listed is skipped.
scan_outcome reference_scan(const std::string& folder);

// Text of a whole outcome, one row per line, for failure messages.
std::string describe(const scan_outcome& outcome);
