// The sizing of a folder's files: the one loop that sums their sizes, and
// the sharing of a huge folder's sizing among walkers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <vector>

#include "analysis/byte_sum.h"
#include "analysis/dir_reader.h"
#include "analysis/thread_annotations.h"
#include "analysis/walk_results.h"

// A folder with at least this many files has their sizes queried by idle
// walkers too, in batches of SIZING_BATCH entries of its listing: a folder
// is otherwise one piece of work, and one huge folder would keep one core
// busy while the others wait.
inline constexpr std::size_t SHARED_SIZING_MIN = 8192;
inline constexpr std::size_t SIZING_BATCH = 2048;

// The files of a listing whose sizes could not be read: how many, and the
// indices in the listing of the first LEFT_OUT_PATHS.
struct unsized_files {
  std::uint64_t count = 0;
  std::vector<std::size_t> first;

  void add(std::size_t index) {
    if (first.size() < LEFT_OUT_PATHS) {
      first.push_back(index);
    }
    ++count;
  }
  // Adds those of later entries.
  void append(const unsized_files& later) {
    for (const std::size_t index : later.first) {
      if (first.size() >= LEFT_OUT_PATHS) {
        break;
      }
      first.push_back(index);
    }
    count += later.count;
  }
};

// The sum of the sizes of the files among entries [first, end) of listing,
// the listing of folder; a file that cannot be sized adds nothing, and is
// added to unsized.
byte_sum size_listed_files(const folder_handle& folder, const folder_listing& listing,
                           std::size_t first, std::size_t end, unsized_files& unsized);

// The sizing of one huge folder's files, shared by its walker and idle ones:
// each takes the next batch of the listing until none is left. The walker
// that listed the folder keeps the folder and the listing unchanged until
// every batch taken is finished.
//
// No lock guards the batches: next_ hands each batch to one walker alone,
// who writes its sum, and finished_ (its increments release, total()'s load
// acquires) orders every sum before total() reads them. The lock guards no
// data: the last batch's walker takes it to wake total(), so that the wake
// cannot fall between total()'s look at finished_ and its wait.
class sizing_job {
 public:
  sizing_job(const folder_handle& folder, const folder_listing& listing);

  bool has_batches() const { return next_.load(std::memory_order_relaxed) < batch_count_; }

  // Sizes batches until none is left to take, counting the bytes of each
  // into counts, the calling walker's.
  void work(scan_progress::walker_counters& counts) EXCLUDES(mutex_);

  // After work(): waits for the batches other walkers took, and returns the
  // sum of all, with the files that could not be sized in unsized.
  byte_sum total(unsized_files& unsized) EXCLUDES(mutex_);

 private:
  // Constant after construction.
  const folder_handle& folder_;
  const folder_listing& listing_;
  const std::size_t batch_count_;

  std::vector<byte_sum> sums_;            // one per batch, written by whoever sized it
  std::vector<unsized_files> unsized_;    // alike
  std::atomic<std::size_t> next_{0};      // the next batch to take
  std::atomic<std::size_t> finished_{0};  // batches sized
  walk_mutex mutex_;
  std::condition_variable done_;  // the last batch is sized
};
