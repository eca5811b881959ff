// The walk's seam for tests: the steps of a scan a test can watch and hold a
// walker at, and the clock that paces hand-overs. The walk's parts report
// each step through observe() and read the time through walk_now(); with no
// hook set, observe() does nothing and walk_now() is the steady clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

// The steps of a scan a test can watch, and hold a walker at.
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
  fail,           // the walker failed, and every walker is to stop at its next folder
  // And without it:
  share_sizing,  // the walker has shared its huge folder's sizing, and starts on it
};
// The number of steps above.
inline constexpr std::size_t WALK_STEPS = static_cast<std::size_t>(walk_step::share_sizing) + 1;

using walk_observer = std::function<void(walk_step step, const char* name)>;

// Has every later scan call *observer, on the walking thread, at each step
// above (just before the open, for an open); nullptr stops that. Not to be
// called during a scan.
void set_walk_observer(const walk_observer* observer);

// The clock that paces hand-overs, in place of the steady clock; nullptr
// restores that. Not to be called during a scan.
using walk_clock = std::function<std::chrono::steady_clock::time_point()>;
void set_walk_clock(const walk_clock* clock);

// For the walk: tells the test's observer, if one is set, that this walker
// is at step.
void observe(walk_step step, const char* name = "");

// For the walk: the steady clock, or the test's clock in its place.
std::chrono::steady_clock::time_point walk_now();
