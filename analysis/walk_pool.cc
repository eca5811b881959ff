/*
 * Shares and withdraws sizing jobs, stops the pool on failure and joins the segments' rows, all
 * under the pool's lock.
 */
#include "analysis/walk_pool.h"

#include <algorithm>
#include <utility>

bool work_pool::share(const std::shared_ptr<sizing_job>& job) {
  {
    const walk_lock lock(mutex_);
    if (idle_ == 0 || finished_) {
      return false;
    }
    jobs_.push_back(job);
  }
  // Several walkers can help with one job, so all are woken.
  wake_.notify_all();
  return true;
}

void work_pool::withdraw(const std::shared_ptr<sizing_job>& job) {
  const walk_lock lock(mutex_);
  jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
}

void work_pool::fail(std::exception_ptr failure) {
  const walk_lock lock(mutex_);
  if (!failure_) {
    failure_ = std::move(failure);
  }
  tasks_.clear();
  jobs_.clear();
  // Makes serve return and share refuse further jobs.
  finished_ = true;
  stopped_.store(true, std::memory_order_relaxed);
  observe(walk_step::fail);
  wake_.notify_all();
}

walk_segment work_pool::collect() {
  const walk_lock lock(mutex_);  // taken by no one else by now, but the members are its
  if (failure_) {
    std::rethrow_exception(failure_);
  }
  std::size_t row_count = 0;
  for (const auto& segment : segments_) {
    row_count += segment.rows.size();
  }
  walk_segment all;
  all.rows.reserve(row_count);
  for (auto& segment : segments_) {
    all.rows.insert(all.rows.end(), segment.rows.begin(), segment.rows.end());
    all.left_out.append(std::move(segment.left_out));
    // Frees the rows just copied, so that only one segment's rows exist twice at a time.
    segment = {};
  }
  return all;
}

std::shared_ptr<sizing_job> work_pool::open_job() const {
  for (const auto& job : jobs_) {
    // A job stays listed until withdrawn; returning one without batches would keep idle walkers
    // spinning in serve instead of waiting.
    if (job->has_batches()) {
      return job;
    }
  }
  return nullptr;
}
