// The folder walk: per-folder file counts and sizes of a whole tree.
#pragma once

#include <chrono>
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

// For tests: the steps of a scan a test can watch, and hold a walker at.
enum class walk_step : std::uint8_t {
  open_top,        // the top folder is opened; name is ""
  open_subfolder,  // a subfolder, called name, is opened from its parent
  open_parent,     // a folder closed for the budget is opened again; name is ".."
  duplicate,       // a folder's handle is duplicated to hand work over; name is ""
  // The pool's lock is held at each of these:
  hand_over,      // the walker has handed work over to an idle one
  wait_for_work,  // the walker waits idle for work
  take_work,      // the walker takes work handed over
  help_sizing,    // the walker takes batches of a huge folder's sizing
  // And without it:
  share_sizing,  // the walker has shared its huge folder's sizing, and starts on it
};
using walk_observer = std::function<void(walk_step step, const char* name)>;

// Has every later scan call *observer, on the walking thread, at each step
// above (just before the open, for an open); nullptr stops that. Not to be
// called during a scan.
void set_walk_observer(const walk_observer* observer);

// For tests: the clock that paces hand-overs, in place of the steady clock;
// nullptr restores that. Not to be called during a scan.
using walk_clock = std::function<std::chrono::steady_clock::time_point()>;
void set_walk_clock(const walk_clock* clock);
