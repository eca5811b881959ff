// What the walk's parts share with tests: the steps a test may watch, and
// the clock that paces hand-overs (set by set_walk_observer and
// set_walk_clock, folder_scan.h).
#pragma once

#include <chrono>

#include "analysis/folder_scan.h"

// Tells the test's observer, if one is set, that this walker is at step.
void observe(walk_step step, const char* name = "");

// The steady clock, or the test's clock in its place.
std::chrono::steady_clock::time_point walk_now();
