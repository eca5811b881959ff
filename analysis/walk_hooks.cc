/*
 * Keeps two unowned, process-wide hook pointers and consults them at every step report and time
 * read.
 */
#include "analysis/walk_hooks.h"

namespace {

const walk_observer* test_observer = nullptr;
const walk_clock* test_clock = nullptr;

}  // namespace

void set_walk_observer(const walk_observer* observer) {
  test_observer = observer;
}

void set_walk_clock(const walk_clock* clock) {
  test_clock = clock;
}

void observe(walk_step step, const char* name) {
  // An empty std::function would throw when called, so it counts as unset.
  if (test_observer != nullptr && *test_observer) {
    (*test_observer)(step, name);
  }
}

std::chrono::steady_clock::time_point walk_now() {
  if (test_clock != nullptr && *test_clock) {
    return (*test_clock)();
  }
  return std::chrono::steady_clock::now();
}
