// Wall and CPU time for the benchmarks, which print both side by side. CPU
// time is the whole process's, every thread, user and system.
#pragma once

#include <sys/resource.h>

#include <chrono>

// User plus system CPU time of this process so far, in seconds.
inline double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds of wall and CPU time.
struct timing {
  double wall = 0;
  double cpu = 0;
};

// Wall and CPU time since it was made or since its last lap.
class stopwatch {
 public:
  timing elapsed() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start_).count(),
            process_cpu_seconds() - cpu_start_};
  }

  // elapsed(), after which the stopwatch starts again from now.
  timing lap() {
    const timing time = elapsed();
    wall_start_ = std::chrono::steady_clock::now();
    cpu_start_ = process_cpu_seconds();
    return time;
  }

 private:
  std::chrono::steady_clock::time_point wall_start_ = std::chrono::steady_clock::now();
  double cpu_start_ = process_cpu_seconds();
};

// The time action() takes.
template <typename action_type>
timing timed(action_type action) {
  const stopwatch watch;
  action();
  return watch.elapsed();
}
