// The Linux reader sizes files with fstatat. These tests put an fstatat of
// their own in place of the C library's, which notes the threads that query
// sizes, to check that a huge folder is sized by several walkers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "analysis/folder_scan.h"
#include "tests/analysis/held_walkers.h"
#include "tests/analysis/scan_outcome.h"
#include "tests/support/temp_tree.h"

namespace {

// While set, each size query notes its thread.
std::atomic<bool> noting_threads{false};
std::mutex noted_mutex;
std::set<std::thread::id> sizing_threads;

}  // namespace

// Takes the place of the C library's fstatat in this test program.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int fstatat(int fd, const char* name, struct stat* status, int flags) noexcept {
  if (noting_threads.load()) {
    {
      const std::lock_guard lock(noted_mutex);
      sizing_threads.insert(std::this_thread::get_id());
    }
  }
  return static_cast<int>(::syscall(SYS_newfstatat, fd, name, status, flags));
}

namespace {

// The sizes of a folder of 12,000 files (6 batches) are queried on more than
// one thread when other walkers are idle, and sum to what one walker finds.
// The walker that lists it is held until the others are idle, and then until
// one of them helps.
TEST(huge_folder, its_sizes_are_queried_by_several_walkers) {
  temp_tree tree;
  for (int i = 0; i < 12000; ++i) {
    tree.file(std::to_string(i) + ".f", static_cast<std::uint64_t>(i));
  }
  const scan_outcome expected = scan(tree.text(), 1);
  ASSERT_EQ(expected.totals.total_size, byte_sum{11999} * 12000 / 2);
  sizing_threads.clear();
  noting_threads = true;
  scan_outcome outcome;
  {
    const held_walkers held(4);
    outcome = scan(tree.text(), 4);
  }
  noting_threads = false;
  EXPECT_EQ(outcome, expected);
  EXPECT_GE(sizing_threads.size(), 2u) << "threads that queried sizes";
}

}  // namespace
