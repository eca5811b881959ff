/*
 * Fixes the scan's capacity of open folders once, then lends it out in equal shares under one
 * lock. Each release raises a counter and wakes the walkers that wait in wait_for_release.
 */
#include "analysis/walk_budget.h"

#include <algorithm>
#include <chrono>

#include "analysis/dir_reader.h"

namespace {

// The folders all walkers together may hold open (see folder_budget).
std::size_t budget_capacity(std::optional<std::size_t> open_folder_budget, unsigned walkers) {
  const std::uint64_t most = std::uint64_t{walkers} * WALKER_FOLDER_LIMIT;
  std::uint64_t capacity = most;
  if (open_folder_budget) {
    capacity = *open_folder_budget;
  } else if (const auto limit = open_handle_limit()) {
    capacity = *limit / 2;
  }
  // Needs at least one walker, or the bounds cross. With 4 walkers and a limit of 100, capacity is
  // 50 and a share 50 / 4 = 12.
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(capacity, WALKER_FOLDER_FLOOR, most));
}

}  // namespace

folder_budget::folder_budget(std::optional<std::size_t> open_folder_budget, unsigned walkers)
    : capacity_(budget_capacity(open_folder_budget, walkers)),
      per_walker_(
          std::clamp<std::size_t>(capacity_ / walkers, WALKER_FOLDER_FLOOR, WALKER_FOLDER_LIMIT)) {
  const walk_lock lock(mutex_);  // no other thread sees the budget yet, but free_ is the lock's
  free_ = capacity_;
}

bool folder_budget::try_reserve() {
  const walk_lock lock(mutex_);
  if (free_ < per_walker_) {
    return false;
  }
  free_ -= per_walker_;
  ++reservations_;
  return true;
}

void folder_budget::release() {
  {
    const walk_lock lock(mutex_);
    free_ += per_walker_;
    --reservations_;
    ++releases_;
  }
  released_.notify_all();
}

bool folder_budget::wait_for_release() {
  walk_lock lock(mutex_);
  // The caller's own share and those of the waiters cannot come back meanwhile; with 2
  // reservations and 1 waiting, nobody is left to release.
  if (reservations_ <= waiting_ + 1) {
    return false;
  }
  ++waiting_;
  // Counting releases catches one even when another walker reserves the share again at once.
  const std::uint64_t seen = releases_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
  while (releases_ == seen) {
    if (!lock.wait_until(released_, deadline)) {
      break;
    }
  }
  --waiting_;
  // Also true after the 10 ms pass without a release.
  return true;
}
