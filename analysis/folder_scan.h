// The folder walk: per-folder file counts and sizes of a whole tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The files held directly by one folder.
struct folder_result {
  std::uint64_t file_count = 0;  // entries that are not directories
  std::uint64_t total_size = 0;  // bytes of those entries that could be sized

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
using directory_result_list = std::vector<folder_row>;

// Grand totals of one scan.
struct scan_totals {
  std::uint64_t total_file_count = 0;
  std::uint64_t total_size = 0;

  friend bool operator==(const scan_totals&, const scan_totals&) = default;
};

// Walks the tree rooted at folder_path (used unchanged as the top folder's
// path text), replaces the contents of directory_results with one entry per
// folder that directly holds at least one file, and returns the totals.
// Never fails: a folder that cannot be listed is skipped with its subtree, a
// file that cannot be sized adds 0 bytes but still counts.
// On POSIX systems path texts are the file system's own bytes; on Windows
// they are UTF-8.
// Walks with default_scan_threads() threads.
scan_totals scan_folder(const std::string& folder_path, directory_result_list& directory_results);

// The same walk on thread_count threads (clamped to 1..16), each taking
// whole subtrees; the rows, their order and the totals are those of the
// one-thread walk. Whatever the depth, each thread keeps at most 16 folders
// open, and all threads together at most half of the process's descriptor
// limit (but at least three, a spare descriptor included); all are closed
// before the scan returns. Running out of descriptors makes the walk keep
// fewer folders open or wait for another thread to close some, not skip a
// folder, as long as the process can hold two more. Opens at most about two
// folders per folder, on any tree. Throws only when memory runs out.
scan_totals scan_folder(const std::string& folder_path, directory_result_list& directory_results,
                        unsigned thread_count);

// For tests: the folder opens a scan makes, and the name each opens from its
// parent ("" for the top and a duplicate, ".." for a parent).
enum class folder_open : std::uint8_t { top, subfolder, parent, duplicate };
using folder_open_observer = std::function<void(folder_open kind, const char* name)>;

// Has every later scan call *observer, on the walking thread, just before
// each folder it opens; nullptr stops that. Not to be called during a scan.
void set_folder_open_observer(const folder_open_observer* observer);

// The number of threads a scan uses by default: four per core, 8 to 16, for
// a walk that waits on the disk.
unsigned default_scan_threads();
