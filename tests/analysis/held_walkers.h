// A test helper for the scan's walkers: holds them at known steps, so that
// a test sees what the walk decides (hand-overs, shared sizing) rather than
// what the scheduler happens to do.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>

#include "analysis/walk_hooks.h"

// While it lives, holds the walkers of every scan at known steps, so that a
// test sees what the walk decides rather than what the scheduler happens to
// do: the walker of the thread that made it (the one that starts at the top)
// at each folder it opens, until every other walker waits for work or is
// held; each other walker at each subfolder it opens, until the first one
// waits for work; a walker that shares a huge folder's sizing, until another
// walker has helped with a shared sizing. Every hand-over is due at once (the walk's clock
// jumps an hour at each reading). A walker held for 20 s is let go and the
// test fails, naming what it waited for. Waiting means: idle, with no task
// handed over for it.
class held_walkers {
 public:
  explicit held_walkers(unsigned walkers);
  ~held_walkers();
  held_walkers(const held_walkers&) = delete;
  held_walkers& operator=(const held_walkers&) = delete;

  // The walkers that have opened a folder or taken work so far.
  std::size_t busy_walkers() const;
  // Hand-overs of work by walkers that were handed their own work.
  int handed_on() const;
  // Batches of a shared sizing taken by walkers other than its owner.
  int helped() const;

 private:
  void on_step(walk_step step);
  void took_work(std::thread::id self);
  bool may_go(std::thread::id self, walk_step step) const;
  void hold(std::thread::id self, walk_step step, std::unique_lock<std::mutex>& lock);

  const std::thread::id top_;
  const unsigned walkers_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::thread::id> waiting_;
  std::set<std::thread::id> held_;
  std::set<std::thread::id> busy_;
  int handed_on_ = 0;
  int unclaimed_ = 0;  // tasks handed over and not yet taken
  int helpers_ = 0;    // times walkers took batches of a shared sizing
  bool gave_up_ = false;
  walk_observer observer_;
  walk_clock clock_;
  std::chrono::steady_clock::time_point clock_time_;
};
