// The Linux reader lists a folder in batches (getdents64). These tests put
// a getdents64 of their own in place of the C library's, whose batches fail
// on demand, to check that a listing tried again after a transient failure
// starts from the first entry and what the scan makes of a folder that
// cannot be listed at all.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>

#include "analysis/folder_scan.h"
#include "tests/analysis/scan_outcome.h"
#include "tests/support/temp_tree.h"

namespace {

// The batch, counted from 1 over all listings, that fails, and its errno;
// 0 fails none.
std::atomic<int> failing_batch{0};
std::atomic<int> failing_errno{ENOMEM};
std::atomic<int> batches{0};

void fail_batch(int batch, int error) {
  batches = 0;
  failing_errno = error;
  failing_batch = batch;
}

}  // namespace

// Takes the place of the C library's getdents64 in this test program.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t getdents64(int fd, void* buffer, size_t size) noexcept {
  const int batch = ++batches;
  if (batch == failing_batch.load()) {
    failing_batch = 0;
    errno = failing_errno.load();
    return -1;
  }
  return ::syscall(SYS_getdents64, fd, buffer, size);
}

namespace {

// A top folder of 5,000 files, which take several batches, and a subfolder
// of 2,000 more.
void make_tree(const temp_tree& tree) {
  const std::string padding(20, 'p');
  for (int i = 0; i < 5000; ++i) {
    tree.file("file " + std::to_string(i) + padding, 1);
  }
  tree.folder("sub");
  for (int i = 0; i < 2000; ++i) {
    tree.file("sub/file " + std::to_string(i) + padding, 2);
  }
}

// A batch that fails once for want of memory is tried again, and the listing
// then counts every entry once: the rows are those of a scan where nothing
// failed, whichever batch it was (of the top folder or the subfolder, the
// first or a later one).
TEST(listing_retry, a_listing_tried_again_starts_from_the_first_entry) {
  temp_tree tree;
  make_tree(tree);
  ASSERT_FALSE(::testing::Test::HasFailure());
  fail_batch(0, 0);
  const scan_outcome expected = scan(tree.text(), 1);
  ASSERT_EQ(expected.totals.total_file_count, 7000u);
  for (int batch = 1; batch <= 8; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch) + " failed");
    expect_one_walker_rows(tree.text(), expected, {1u, 2u}, 1,
                           {.before = [&](unsigned) { fail_batch(batch, ENOMEM); },
                            .after =
                                [&](unsigned threads) {
                                  EXPECT_EQ(failing_batch.load(), 0)
                                      << "batch " << batch << " was never read, " << threads
                                      << " thread(s)";
                                }});
  }
  fail_batch(0, 0);
}

// A top folder that cannot be read to its end fails the scan, naming the
// folder and the reason; a subfolder that cannot is skipped with its subtree.
TEST(listing_retry, a_listing_that_fails_for_good) {
  temp_tree tree;
  make_tree(tree);
  ASSERT_FALSE(::testing::Test::HasFailure());
  // The batches of the top folder, its end read included, come first.
  fail_batch(0, 0);
  scan(tree.text(), 1);
  const int all_batches = batches.load();
  fail_batch(0, 0);
  scan(tree.text("sub"), 1);
  const int first_of_sub = all_batches - batches.load() + 1;
  for (const unsigned threads : {1u, 2u}) {
    fail_batch(2, EIO);
    try {
      scan(tree.text(), threads);
      ADD_FAILURE() << threads << " thread(s): no failure";
    } catch (const std::system_error& error) {
      EXPECT_EQ(std::string(error.what()),
                "cannot list folder \"" + tree.text() + "\": Input/output error");
    }
    fail_batch(first_of_sub, EIO);
    const scan_outcome outcome = scan(tree.text(), threads);
    EXPECT_EQ(outcome.totals.total_file_count, 5000u) << describe(outcome);
    EXPECT_EQ(outcome.rows.size(), 1u) << describe(outcome);
  }
  fail_batch(0, 0);
}

}  // namespace
