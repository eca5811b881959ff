#include "tests/analysis/held_walkers.h"

#include <gtest/gtest.h>

namespace {

constexpr auto LONGEST_HOLD = std::chrono::seconds(20);

}  // namespace

held_walkers::held_walkers(unsigned walkers) : top_(std::this_thread::get_id()), walkers_(walkers) {
  observer_ = [this](walk_step step, const char*) { on_step(step); };
  clock_ = [this] {
    const std::lock_guard lock(mutex_);
    clock_time_ += std::chrono::hours(1);
    return clock_time_;
  };
  set_walk_observer(&observer_);
  set_walk_clock(&clock_);
}

held_walkers::~held_walkers() {
  set_walk_observer(nullptr);
  set_walk_clock(nullptr);
}

std::size_t held_walkers::busy_walkers() const {
  const std::lock_guard lock(mutex_);
  return busy_.size();
}

int held_walkers::handed_on() const {
  const std::lock_guard lock(mutex_);
  return handed_on_;
}

int held_walkers::helped() const {
  const std::lock_guard lock(mutex_);
  return helpers_;
}

bool held_walkers::may_go(std::thread::id self, walk_step step) const {
  if (gave_up_) {
    return true;
  }
  if (step == walk_step::share_sizing) {
    return helpers_ > 0;
  }
  if (self != top_) {
    return waiting_.contains(top_);
  }
  // A walker that a task waits for is as good as busy; held_ holds self.
  return static_cast<int>(waiting_.size() + held_.size()) - unclaimed_ >=
         static_cast<int>(walkers_);
}

// The rule, step by step. Every step is named: a step added to walk_step
// must be placed here, or this does not compile without a warning.
void held_walkers::on_step(walk_step step) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  switch (step) {
    case walk_step::wait_for_work:
      // Idle, with no task for it: what the first walker is held for.
      waiting_.insert(self);
      changed_.notify_all();
      return;
    case walk_step::take_work:
      // A task handed over is claimed: the walker is busy, no longer idle.
      --unclaimed_;
      took_work(self);
      return;
    case walk_step::help_sizing:
      // Batches of a shared sizing taken: what a sharing walker is held for.
      ++helpers_;
      took_work(self);
      return;
    case walk_step::hand_over:
      // A task waits for an idle walker, which counts as busy until it takes
      // it; handed on when the giver was itself handed its work.
      ++unclaimed_;
      if (self != top_) {
        ++handed_on_;
      }
      return;
    case walk_step::share_sizing:
      // Held until another walker helps. A helper may have taken a batch
      // already, before this step.
      hold(self, step, lock);
      return;
    case walk_step::open_top:
    case walk_step::open_subfolder:
      // The first walker is held at each folder it opens, until every other
      // one is idle or held; another walker at each subfolder it opens,
      // until the first one is idle.
      busy_.insert(self);
      if (self == top_ || step == walk_step::open_subfolder) {
        hold(self, step, lock);
      }
      return;
    case walk_step::open_parent:
    case walk_step::open_again:
    case walk_step::duplicate:
    case walk_step::fail:
      // Folders found again on the way back up, handles duplicated to hand
      // work over, and a failure (with the pool's lock held): never held, so
      // that a climb, a hand-over or a stop ends as it would unwatched.
      return;
  }
}

void held_walkers::took_work(std::thread::id self) {
  waiting_.erase(self);
  busy_.insert(self);
  changed_.notify_all();
}

void held_walkers::hold(std::thread::id self, walk_step step, std::unique_lock<std::mutex>& lock) {
  held_.insert(self);
  changed_.notify_all();
  if (!changed_.wait_for(lock, LONGEST_HOLD, [&] { return may_go(self, step); })) {
    gave_up_ = true;
    ADD_FAILURE() << (step == walk_step::share_sizing
                          ? "a walker waited 20 s for another to help size its huge folder"
                      : self == top_
                          ? "the first walker waited 20 s for every other walker to wait for "
                            "work, with none handed over to it, or be held"
                          : "a walker waited 20 s for the first walker to wait for work")
                  << " (" << waiting_.size() << " waiting, " << held_.size() << " held of "
                  << walkers_ << ")";
    changed_.notify_all();
  }
  held_.erase(self);
}
