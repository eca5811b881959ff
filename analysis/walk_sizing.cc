/*
 * Sizes a listing's files, over one range or in batches that several walkers claim from a shared
 * counter. Each batch writes its own sum and unsized slot, and total() merges these in batch
 * order, so the result does not depend on who sized what.
 */
#include "analysis/walk_sizing.h"

#include <algorithm>

byte_sum size_listed_files(const folder_handle& folder, const folder_listing& listing,
                           std::size_t first, std::size_t end, unsized_files& unsized) {
  byte_sum sum = 0;
  for (std::size_t i = first; i < end; ++i) {
    const listed_entry& entry = listing.entries[i];
    if (entry.kind == entry_kind::file) {
      if (const auto size = size_of_entry(folder, listing, entry)) {
        sum += *size;
      } else {
        unsized.add(i);
      }
    }
  }
  return sum;
}

// Rounds up, so that a partial batch counts: 5000 entries make 3 batches, the last of 904.
sizing_job::sizing_job(const folder_handle& folder, const folder_listing& listing)
    : folder_(folder),
      listing_(listing),
      batch_count_((listing.entries.size() + SIZING_BATCH - 1) / SIZING_BATCH),
      sums_(batch_count_),
      unsized_(batch_count_) {}

void sizing_job::work(scan_progress::walker_counters& counts) {
  for (;;) {
    const std::size_t batch = next_.fetch_add(1, std::memory_order_relaxed);
    if (batch >= batch_count_) {
      return;
    }
    const std::size_t first = batch * SIZING_BATCH;
    sums_[batch] =
        size_listed_files(folder_, listing_, first,
                          std::min(first + SIZING_BATCH, listing_.entries.size()), unsized_[batch]);
    counts.add_bytes(sums_[batch]);
    // fetch_add gives the old value, hence the + 1; just one walker sees the full count and wakes
    // total().
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == batch_count_) {
      const walk_lock lock(mutex_);
      done_.notify_all();
    }
  }
}

byte_sum sizing_job::total(unsized_files& unsized) {
  {
    walk_lock lock(mutex_);
    // Rechecked after each wake, which may be spurious; with no batches it never waits.
    while (finished_.load(std::memory_order_acquire) != batch_count_) {
      lock.wait(done_);
    }
  }
  byte_sum sum = 0;
  for (std::size_t batch = 0; batch < batch_count_; ++batch) {
    sum += sums_[batch];
    unsized.append(unsized_[batch]);
  }
  return sum;
}
