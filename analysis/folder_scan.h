// The folder walk: per-folder file counts and sizes of a whole tree.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/byte_sum.h"
#include "analysis/folder_names.h"

// The files held directly by one folder.
struct folder_result {
  std::uint64_t file_count = 0;  // entries that are not directories
  byte_sum total_size = 0;       // bytes of those entries that could be sized

  friend bool operator==(const folder_result&, const folder_result&) = default;
};

// One row of the scan: a folder, as a node of the scan's tree of names, and
// its result.
struct folder_row {
  const folder_node* folder = nullptr;
  folder_result result;

  // The folder's path text, as the walk built it, made anew at each call.
  std::string path() const {
    std::string text;
    append_path_text(folder, text);
    return text;
  }

  friend bool operator==(const folder_row& a, const folder_row& b) {
    return a.result == b.result && a.path() == b.path();
  }
};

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

  friend bool operator==(const folder_row_list& a, const folder_row_list& b) {
    return a.rows_ == b.rows_;
  }

 private:
  std::vector<folder_row> rows_;
  std::vector<std::shared_ptr<const folder_names>> names_;
  std::shared_ptr<folder_names> own_names_;  // of the rows added by path text
};

// Grand totals of one scan.
struct scan_totals {
  std::uint64_t total_file_count = 0;
  byte_sum total_size = 0;

  friend bool operator==(const scan_totals&, const scan_totals&) = default;
};

// What a scan has walked so far.
struct scan_progress_counts {
  std::uint64_t folders = 0;  // folders listed
  std::uint64_t files = 0;    // files counted (entries that are not directories)
  std::uint64_t bytes = 0;    // bytes of the files sized so far (saturates at the maximum)

  friend bool operator==(const scan_progress_counts&, const scan_progress_counts&) = default;
};

// Counters a scan adds to as it walks, for another thread to read while it
// runs. Each walker has counters of its own, on a cache line of their own,
// which only it writes, without a lock; read() adds them up. A scan sets
// them to zero when it starts; one object serves one scan at a time.
class scan_progress {
 public:
  // The counts so far; any thread, at any time.
  scan_progress_counts read() const noexcept;

  // The counters of one walker, written by that walker alone.
  class walker_counters {
   public:
    void add_folder() noexcept { bump(folders_, 1); }
    void add_files(std::uint64_t count) noexcept { bump(files_, count); }
    void add_bytes(byte_sum count) noexcept {
      bump(bytes_, count > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(count));
    }

   private:
    friend class scan_progress;
    // Only one thread writes, so a load and a store do what an atomic add
    // would, at the cost of a plain one.
    static void bump(std::atomic<std::uint64_t>& counter, std::uint64_t count) noexcept {
      const std::uint64_t old = counter.load(std::memory_order_relaxed);
      counter.store(old > UINT64_MAX - count ? UINT64_MAX : old + count, std::memory_order_relaxed);
    }
    alignas(64) std::atomic<std::uint64_t> folders_{0};
    std::atomic<std::uint64_t> files_{0};
    std::atomic<std::uint64_t> bytes_{0};
  };

  // For the scan: the counters of walker index (below WALKERS), and all set
  // to zero before a scan.
  static constexpr unsigned WALKERS = 16;
  walker_counters& of_walker(unsigned index) noexcept { return walkers_[index]; }
  void reset() noexcept;

 private:
  std::array<walker_counters, WALKERS> walkers_;
};

// Thrown by scan_folder when its cancel flag was set.
class scan_cancelled : public std::exception {
 public:
  const char* what() const noexcept override;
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
// and a file that cannot be sized adds 0 bytes but still counts.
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
// the top folder cannot be opened or listed, when a folder cannot be opened
// or listed for want of descriptors or memory that no walker can give back,
// or when a folder closed for the budget, with subfolders still to walk,
// cannot be found again (moved or made unsearchable meanwhile): the rows
// would be incomplete. directory_results is then unspecified. Throws
// std::bad_alloc when memory runs out, and scan_cancelled when
// options.cancel was set.
scan_totals scan_folder(const std::string& folder_path, folder_row_list& directory_results,
                        const scan_options& options = {});

// For tests: the steps of a scan a test can watch, and hold a walker at.
enum class walk_step : std::uint8_t {
  open_top,        // the top folder is opened; name is ""
  open_subfolder,  // a subfolder, called name, is opened from its parent
  open_parent,     // a folder closed for the budget is found again from a
                   // subfolder's handle; name is ".."
  open_again,      // a folder closed for the budget is found again by its
                   // names, one level called name after the other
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
