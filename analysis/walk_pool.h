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
#include "analysis/frame_stack.h"
#include "analysis/thread_annotations.h"
#include "analysis/walk_hooks.h"
#include "analysis/walk_results.h"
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

// The rows of one piece of the walk, in walk order, and what it left out.
struct walk_segment {
  std::vector<folder_row> rows;
  left_out_list left_out;
};

using segment_list = std::list<walk_segment>;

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
//
// The lock guards the list of segments, the tasks, the jobs and the count of
// idle walkers. A segment's rows are not guarded: each segment is written
// only by the walker whose piece of work it is, outside the lock, and read
// only by collect(), after every walker has stopped (the threads' joins
// order the writes before it). The two atomics are hints read at every
// folder without the lock; a stale value costs a late or a vain offer, never
// a wrong row. The padding around the stop flag is the price of its cache
// line of its own.
class work_pool {  // NOLINT(clang-analyzer-optin.performance.Padding)
 public:
  explicit work_pool(unsigned walker_count) : walker_count_(walker_count) {
    const walk_lock lock(mutex_);
    segments_.emplace_back();
  }

  segment_list::iterator first_segment() EXCLUDES(mutex_) {
    const walk_lock lock(mutex_);
    return segments_.begin();
  }

  // The number of walkers that actually run. Called before walker 0 (the
  // one that walks the top) serves: serving ends when this many are idle,
  // so a count above the walkers that run would never be reached, and one
  // below would end serving while a walker still walks.
  void set_walker_count(unsigned walker_count) EXCLUDES(mutex_) {
    const walk_lock lock(mutex_);
    walker_count_ = walker_count;
  }

  // True once a walker has failed (fail()): every walker stops at its next
  // folder, as at a cancel. Read at every folder, without the lock.
  bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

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
  bool offer(segment_list::iterator giver_segment, maker&& make_task) EXCLUDES(mutex_) {
    const walk_lock lock(mutex_);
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
  bool share(const std::shared_ptr<sizing_job>& job) EXCLUDES(mutex_);
  void withdraw(const std::shared_ptr<sizing_job>& job) EXCLUDES(mutex_);

  // Runs walk on tasks, and helps with shared sizing jobs (counting their
  // bytes into counts, the serving walker's), until every walker is idle and
  // no task is left.
  template <typename walk_function>
  void serve(walk_function&& walk, scan_progress::walker_counters& counts) EXCLUDES(mutex_) {
    walk_lock lock(mutex_);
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
      // Why serving ends here: work appears only as a task or a shared
      // sizing, and only a walker that walks (not counted in idle_) makes
      // either. Once every walker is idle, under the lock, with no task and
      // no batch left (both just looked at), none walks, so no work can
      // appear any more: the last one in marks the pool finished and wakes
      // the others, who return. Until then a walker still walks and may
      // hand work over, so an idle one waits. (walker 0 starts walking the
      // top before it serves, so the count cannot be reached before the top
      // is walked.)
      ++idle_;
      if (idle_ == walker_count_) {
        finished_ = true;
        wake_.notify_all();
        return;
      }
      idle_walker_.store(true, std::memory_order_relaxed);
      observe(walk_step::wait_for_work);
      while (tasks_.empty() && !finished_ && open_job() == nullptr) {
        lock.wait(wake_);
      }
      --idle_;
    }
  }

  // Stops every walker after a failure and keeps the first: the tasks not
  // taken and the shared sizings are dropped, the idle walkers return, and
  // the walking ones stop at their next folder (stopped()).
  void fail(std::exception_ptr failure) EXCLUDES(mutex_);

  // After every walker has stopped: rethrows the failure, or gives the rows
  // of all segments, in order, and what they left out.
  walk_segment collect() EXCLUDES(mutex_);

 private:
  // A shared sizing job with batches left to take, or none.
  std::shared_ptr<sizing_job> open_job() const REQUIRES(mutex_);

  mutable walk_mutex mutex_;
  std::condition_variable wake_;  // tasks_, jobs_ or finished_ changed
  std::deque<walk_task> tasks_ GUARDED_BY(mutex_);
  std::vector<std::shared_ptr<sizing_job>> jobs_ GUARDED_BY(mutex_);
  segment_list segments_ GUARDED_BY(mutex_);  // the list, not the rows in it
  unsigned walker_count_ GUARDED_BY(mutex_);
  unsigned idle_ GUARDED_BY(mutex_) = 0;
  bool finished_ GUARDED_BY(mutex_) = false;
  std::exception_ptr failure_ GUARDED_BY(mutex_);
  // Set under the lock when a walker waits with no task for it, cleared
  // under the lock when there are tasks for every idle walker; read without.
  std::atomic<bool> idle_walker_{false};
  // Set under the lock by fail(), never cleared; read at every folder
  // without the lock, on a cache line of its own, which stays shared by
  // every core until a failure.
  alignas(64) std::atomic<bool> stopped_{false};
  // Read and written without the lock; two reports at once may lose one
  // change (see hand_over_ended).
  std::atomic<std::int64_t> hand_over_interval_{HAND_OVER_INTERVAL.count()};
};
