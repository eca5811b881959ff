// The open-folder budget: the folders all walkers of one scan may hold open
// together, and the share of it each walker reserves.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "analysis/thread_annotations.h"

// Folders one walker keeps open at most, counting the one it is opening:
// deeper folders on its way down are closed and found again when the walk
// climbs back. Fewer when the process may hold few descriptors.
inline constexpr std::size_t WALKER_FOLDER_LIMIT = 16;
// The least a walker can work with: the folder it walks, one it opens and
// the folder its work started from (or a spare descriptor).
inline constexpr std::size_t WALKER_FOLDER_FLOOR = 3;

// The budget of one scan (see scan_options::open_folder_budget, folder_scan.h). Each walker
// reserves its share before it starts on a piece of work and returns it when
// done, so that together they stay within the budget.
class folder_budget {
 public:
  // open_folder_budget as scan_options has it.
  folder_budget(std::optional<std::size_t> open_folder_budget, unsigned walkers);

  // The folders one walker may keep open, the one it is opening included.
  std::size_t per_walker() const { return per_walker_; }

  // Takes one walker's share; false when the other walkers hold too much.
  bool try_reserve() EXCLUDES(mutex_);
  // Gives one walker's share back.
  void release() EXCLUDES(mutex_);

  // For a walker that cannot open a folder because the process is out of
  // descriptors and has none of its own to give up: waits a moment for
  // other walkers to close some. False when no other walker is at work to
  // do so: the descriptors are held elsewhere in the process.
  bool wait_for_release() EXCLUDES(mutex_);

 private:
  // Constant after construction: read without the lock.
  const std::size_t capacity_;  // the folders all walkers may hold open
  const std::size_t per_walker_;

  walk_mutex mutex_;
  std::condition_variable released_;  // a share was given back
  std::size_t free_ GUARDED_BY(mutex_) = 0;
  std::size_t reservations_ GUARDED_BY(mutex_) = 0;
  std::size_t waiting_ GUARDED_BY(mutex_) = 0;
  std::uint64_t releases_ GUARDED_BY(mutex_) = 0;
};

// One walker's share of the budget, returned however its work ends.
class budget_share {
 public:
  explicit budget_share(folder_budget& budget) : budget_(budget) {}
  budget_share(const budget_share&) = delete;
  budget_share& operator=(const budget_share&) = delete;
  ~budget_share() { budget_.release(); }

 private:
  folder_budget& budget_;
};
