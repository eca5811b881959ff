// The work the walkers of one scan share: pieces of the walk handed from a
// busy walker to an idle one, the shared sizings of huge folders, and the
// order in which the pieces' rows join.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/dir_reader.h"
#include "analysis/folder_names.h"
#include "analysis/folder_scan.h"
#include "analysis/walk_hooks.h"
#include "analysis/walk_sizing.h"

// A walker hands work over to an idle one at most once in this time. A hand
// over costs both walkers some microseconds (descriptors duplicated, a thread
// woken, caches left cold); on a chain of folders, where there is always an
// idle walker and little to hand over at each level, handing over at every
// level would cost more than the walk itself.
inline constexpr std::chrono::microseconds HAND_OVER_INTERVAL{2000};
// A hand-over after which the giver ran out of work this soon only moved the
// walk from one walker to another, as on a chain, where what the giver keeps
// (a side folder) is small and what it gives (the rest of the chain) is all
// the work there is. After such a move the interval doubles, up to this; a
// hand-over after which both walkers had work halves it again.
inline constexpr std::chrono::microseconds LONGEST_HAND_OVER_INTERVAL{64000};

// A folder on a walker's way down whose subfolders are still being walked.
struct walk_frame {
  folder_handle handle;  // may be closed to keep within the budget
  const folder_node* folder = nullptr;
  std::vector<const folder_node*> subfolders;  // in listing order
  std::size_t next = 0;                        // index of the next subfolder to walk
  folder_identity identity;                    // recorded when the handle is closed early
  bool identity_known = false;

  bool has_pending() const { return next < subfolders.size(); }
  std::size_t pending() const { return subfolders.size() - next; }
};

using segment_list = std::list<std::vector<folder_row>>;

// A run of sibling subtrees handed from one walker to another: the parent's
// frame, opened anew, with only the subfolders still to walk, and where
// their rows go. The giver has reserved the taker's share of the budget and
// handed it a spare descriptor.
struct walk_task {
  walk_frame first;
  folder_handle spare;
  segment_list::iterator segment;
};

// Each task's rows go to their own segment; a task split off from another is
// inserted right after the giver's segment, because the subfolders handed
// over are the last ones the giver would have walked. Joining the segments
// in list order so gives the order of a one-walker walk exactly.
class work_pool {
 public:
  explicit work_pool(unsigned walker_count) : walker_count_(walker_count) {
    segments_.emplace_back();
  }

  segment_list::iterator first_segment() { return segments_.begin(); }

  // The number of walkers that actually run.
  void set_walker_count(unsigned walker_count) {
    const std::lock_guard lock(mutex_);
    walker_count_ = walker_count;
  }

  // True when a walker waits for work that nobody has handed it yet; read
  // often, without the lock.
  bool has_idle_walker() const { return idle_walker_.load(std::memory_order_relaxed); }

  // How long a walker that handed work over, or took some, waits before it
  // hands work over again.
  std::chrono::microseconds hand_over_interval() const {
    return std::chrono::microseconds(hand_over_interval_.load(std::memory_order_relaxed));
  }

  // Tells how a hand-over turned out for its giver: whether it ran out of
  // work soon after, so that the hand-over only moved the walk, or not.
  // Walkers that report at once may lose one of the changes; the interval
  // follows the next reports all the same.
  void hand_over_ended(bool moved) {
    const std::int64_t interval = hand_over_interval_.load(std::memory_order_relaxed);
    hand_over_interval_.store(
        moved ? std::min(interval * 2, std::int64_t{LONGEST_HAND_OVER_INTERVAL.count()})
              : std::max(interval / 2, std::int64_t{HAND_OVER_INTERVAL.count()}),
        std::memory_order_relaxed);
  }

  // Calls make_task under the lock when an idle walker still lacks work;
  // make_task fills the task it is given and returns false when it has
  // nothing to give. The task's segment is placed right after
  // giver_segment. Returns true when a task was handed over.
  template <typename maker>
  bool offer(segment_list::iterator giver_segment, maker&& make_task) {
    const std::lock_guard lock(mutex_);
    if (idle_ <= tasks_.size()) {
      idle_walker_.store(false, std::memory_order_relaxed);
      return false;
    }
    walk_task task;
    if (!make_task(task)) {
      return false;
    }
    task.segment = segments_.emplace(std::next(giver_segment));
    tasks_.push_back(std::move(task));
    observe(walk_step::hand_over);
    if (tasks_.size() >= idle_) {
      idle_walker_.store(false, std::memory_order_relaxed);
    }
    wake_.notify_one();
    return true;
  }

  // Shares job with the idle walkers, if there are any; false when there
  // are none. A job shared is withdrawn with withdraw() once its walker has
  // taken the last batch.
  bool share(const std::shared_ptr<sizing_job>& job);
  void withdraw(const std::shared_ptr<sizing_job>& job);

  // Runs walk on tasks, and helps with shared sizing jobs (counting their
  // bytes into counts, the serving walker's), until every walker is idle and
  // no task is left.
  template <typename walk_function>
  void serve(walk_function&& walk, scan_progress::walker_counters& counts) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!tasks_.empty()) {
        walk_task task = std::move(tasks_.front());
        tasks_.pop_front();
        observe(walk_step::take_work);
        lock.unlock();
        walk(std::move(task));
        lock.lock();
        continue;
      }
      if (finished_) {
        return;
      }
      if (std::shared_ptr<sizing_job> job = open_job()) {
        observe(walk_step::help_sizing);
        lock.unlock();
        job->work(counts);
        job.reset();
        lock.lock();
        continue;
      }
      ++idle_;
      if (idle_ == walker_count_) {
        finished_ = true;
        wake_.notify_all();
        return;
      }
      idle_walker_.store(true, std::memory_order_relaxed);
      observe(walk_step::wait_for_work);
      wake_.wait(lock, [&] { return !tasks_.empty() || finished_ || open_job() != nullptr; });
      --idle_;
    }
  }

  // Stops every walker after a failure and keeps the first.
  void fail(std::exception_ptr failure);

  // After every walker has stopped: rethrows the failure, or gives the rows
  // of all segments, in order.
  std::vector<folder_row> collect();

 private:
  // A shared sizing job with batches left to take, or none; under mutex_.
  std::shared_ptr<sizing_job> open_job() const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<walk_task> tasks_;
  std::vector<std::shared_ptr<sizing_job>> jobs_;
  segment_list segments_;
  unsigned walker_count_;
  unsigned idle_ = 0;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> idle_walker_{false};
  std::atomic<std::int64_t> hand_over_interval_{HAND_OVER_INTERVAL.count()};
};
