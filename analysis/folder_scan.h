// The folder walk: per-folder file counts and sizes of a whole tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/byte_sum.h"

// The files held directly by one folder.
struct folder_result {
  std::uint64_t file_count = 0;  // entries that are not directories
  byte_sum total_size = 0;       // bytes of those entries that could be sized

  friend bool operator==(const folder_result&, const folder_result&) = default;
};

// One row of the scan: a folder's path text, as the walk built it, and its result.
struct folder_row {
  std::string path;
  folder_result result;

  friend bool operator==(const folder_row&, const folder_row&) = default;
};

// Results of one scan in walk order (pre-order, each folder's subfolders in
// listing order). Paths are unique, so this is the ordered map from path to
// result that the window displays.
using folder_row_list = std::vector<folder_row>;

// Grand totals of one scan.
struct scan_totals {
  std::uint64_t total_file_count = 0;
  byte_sum total_size = 0;

  friend bool operator==(const scan_totals&, const scan_totals&) = default;
};

// The number of walkers a scan uses by default: four per core, 8 to 16, for
// a walk that waits on the disk.
unsigned default_scan_threads();

// How a scan walks; the defaults suit the machine it runs on.
struct scan_options {
  // Walkers, each on its own thread (clamped to 1..16). However many, the
  // rows, their order and the totals are those of a one-walker walk.
  unsigned threads = default_scan_threads();
  // The folders all walkers together may hold open, a spare descriptor per
  // walker included (at least three). By default half of the process's
  // descriptor limit, so that the rest of the program keeps its share, and
  // no more than 16 per walker.
  std::optional<std::size_t> open_folder_budget;
};

// Walks the tree rooted at folder_path (used unchanged as the top folder's
// path text), replaces the contents of directory_results with one entry per
// folder that directly holds at least one file, and returns the totals.
// A folder below the top that cannot be listed is skipped with its subtree,
// and a file that cannot be sized adds 0 bytes but still counts.
// On POSIX systems path texts are the file system's own bytes; on Windows
// they are UTF-8.
//
// Whatever the depth, each walker keeps at most 16 folders open, and all
// together no more than the open-folder budget; all are closed before the
// scan returns. Running out of descriptors makes the walk keep fewer folders
// open or wait for another walker to close some, not skip a folder. Opens at
// most about two folders per folder, on any tree.
//
// Throws std::system_error, naming the folder and the system's reason, when
// the top folder cannot be opened or listed, or when a folder cannot be
// opened or listed for want of descriptors or memory that no walker can give
// back (the rows would be incomplete); directory_results is then
// unspecified. Throws std::bad_alloc when memory runs out.
scan_totals scan_folder(const std::string& folder_path, folder_row_list& directory_results,
                        const scan_options& options = {});

// For tests: the folder opens a scan makes, and the name each opens from its
// parent ("" for the top and a duplicate, ".." for a parent).
enum class folder_open : std::uint8_t { top, subfolder, parent, duplicate };
using folder_open_observer = std::function<void(folder_open kind, const char* name)>;

// Has every later scan call *observer, on the walking thread, just before
// each folder it opens; nullptr stops that. Not to be called during a scan.
void set_folder_open_observer(const folder_open_observer* observer);
