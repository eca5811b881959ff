// What a walk produces as it goes: the progress counters summed for the
// reader, and the error of a cancelled walk.
#include "analysis/walk_results.h"

#include <cstdint>

// Sums the walkers' counters with relaxed loads, so a read during a walk is no snapshot of one
// moment: files may be counted before their bytes are. Merging left-out lists adds the counts in
// full but caps the paths, so lists must be appended in walk order for the first paths to be kept.
scan_progress_counts scan_progress::read() const noexcept {
  scan_progress_counts sum;
  const auto add = [](std::uint64_t& total, const std::atomic<std::uint64_t>& part) {
    const std::uint64_t value = part.load(std::memory_order_relaxed);
    // Stops at the maximum instead of wrapping: a total of UINT64_MAX - 3 plus 5 gives UINT64_MAX,
    // not 1.
    total = total > UINT64_MAX - value ? UINT64_MAX : total + value;
  };
  for (const walker_counters& counts : walkers_) {
    add(sum.folders, counts.folders_);
    add(sum.files, counts.files_);
    sum.bytes += counts.bytes_.load(std::memory_order_relaxed);
    // Widened before the shift, which in 64 bits could lose high bits; 3 units add 50331648 bytes.
    sum.bytes += byte_sum{counts.byte_units_.load(std::memory_order_relaxed)}
                 << walker_counters::BYTE_UNIT_BITS;
  }
  return sum;
}

void scan_progress::reset() noexcept {
  for (walker_counters& counts : walkers_) {
    counts.folders_.store(0, std::memory_order_relaxed);
    counts.files_.store(0, std::memory_order_relaxed);
    counts.bytes_.store(0, std::memory_order_relaxed);
    counts.byte_units_.store(0, std::memory_order_relaxed);
  }
}

void left_out_list::append(left_out_list&& later) {
  folder_count += later.folder_count;
  file_count += later.file_count;
  const auto take = [](std::vector<std::string>& paths, std::vector<std::string>& more) {
    for (std::string& path : more) {
      if (paths.size() >= LEFT_OUT_PATHS) {
        return;
      }
      paths.push_back(std::move(path));
    }
  };
  take(folder_paths, later.folder_paths);
  take(file_paths, later.file_paths);
}

const char* scan_cancelled::what() const noexcept {
  return "scan cancelled";
}
