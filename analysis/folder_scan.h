// The folder walk: per-folder file counts and sizes of a whole tree. What
// the window and the tools use; the walk's parts are behind it (see
// folder_scan.cc), and its test hooks in walk_hooks.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/folder_names.h"
#include "analysis/walk_results.h"

// Results of one scan in walk order (pre-order, each folder's subfolders in
// listing order), with the names their path texts are made from. Paths are
// unique, so this is the ordered map from path text to result that the
// window displays.
class folder_row_list {
 public:
  using const_iterator = std::vector<folder_row>::const_iterator;

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const folder_row& operator[](std::size_t index) const { return rows_[index]; }
  const folder_row& front() const { return rows_.front(); }
  const folder_row& back() const { return rows_.back(); }
  const_iterator begin() const { return rows_.begin(); }
  const_iterator end() const { return rows_.end(); }

  // Removes every row, and the names that only they used.
  void clear() {
    rows_.clear();
    names_.clear();
    own_names_.reset();
  }

  // Adds a row for a folder whose whole path text is path (for rows not
  // made by a scan).
  void add(std::string_view path, folder_result result);

  // For the scan: adds rows, in order, whose folders are nodes of names,
  // which the list keeps as long as it holds rows.
  void append(std::vector<folder_row>&& rows, std::shared_ptr<const folder_names> names);

  // The stores of names the rows' folders are nodes of, for whoever keeps
  // the nodes beyond the list.
  std::vector<std::shared_ptr<const folder_names>> name_stores() const;

  // For the scan: keeps names as long as the list holds rows, though no row
  // is one of its nodes: a row's path may lead through the nodes of another
  // walker's store (the folders that walker handed over).
  void keep_names(std::shared_ptr<const folder_names> names);

  friend bool operator==(const folder_row_list& a, const folder_row_list& b) {
    return a.rows_ == b.rows_;
  }

 private:
  std::vector<folder_row> rows_;
  std::vector<std::shared_ptr<const folder_names>> names_;
  std::shared_ptr<folder_names> own_names_;  // of the rows added by path text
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
  // When set, the walk counts into it as it goes (set to zero first).
  scan_progress* progress = nullptr;
  // When set to true (by any thread), every walker stops at its next
  // folder, all folders are closed, and scan_folder throws scan_cancelled.
  const std::atomic<bool>* cancel = nullptr;
};

// Walks the tree rooted at folder_path (used unchanged as the top folder's
// path text), replaces the contents of directory_results with one entry per
// folder that directly holds at least one file, and returns the totals.
// A folder below the top that cannot be listed is skipped with its subtree,
// and a file that cannot be sized adds 0 bytes but still counts; the totals
// say how many of each were left out, with the first paths
// (scan_totals::left_out). When the
// tree changes during the walk, a folder that is gone, or is another folder
// (device and inode differ), when the walk comes to it is skipped with what
// is left of it: before it is listed, its whole subtree; after, when it was
// closed to keep within the budget and cannot be found again, its
// subfolders still to walk.
// On POSIX systems path texts are the file system's own bytes; on Windows
// they are UTF-8.
//
// Whatever the depth, each walker keeps at most 16 folders open, and all
// together no more than the open-folder budget; all are closed before the
// scan returns. Running out of descriptors makes the walk keep fewer folders
// open or wait for another walker to close some, not skip a folder. Opens at
// most about two folders per folder, on any tree. Memory grows with the
// number of folders, not with their depth.
//
// Throws std::system_error, naming the folder and the system's reason, when
// the top folder cannot be opened or listed, or when a folder cannot be
// opened or listed (or found again) for want of descriptors or memory that
// no walker can give back: the walk itself cannot go on, and the rows would
// be incomplete. directory_results is then unspecified. Throws
// std::bad_alloc when memory runs out, and scan_cancelled when
// options.cancel was set.
scan_totals scan_folder(const std::string& folder_path, folder_row_list& directory_results,
                        const scan_options& options = {});
