// Scan tests that need POSIX calls: special files, permissions, descriptor
// limits, and trees changed while the walk is below them. The scenarios every
// platform shares are in folder_scan_portable_test.cc.
#include "analysis/folder_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/dir_reader.h"
#include "tests/analysis/scan_fixture.h"
#include "tests/analysis/scan_outcome.h"
#include "tests/support/child_process.h"

namespace {

void fail_on(const child_report& report) {
  if (report.result == child_report::kind::skipped) {
    GTEST_SKIP() << "not run: " << report.text;
  }
  EXPECT_EQ(report.result, child_report::kind::passed) << report.text;
}

// Reports a mismatch between two outcomes from a child process.
child_report compare(const scan_outcome& actual, const scan_outcome& expected,
                     const std::string& what) {
  if (actual == expected) {
    return {};
  }
  return {child_report::kind::failed,
          what + "\nscan:\n" + describe(actual) + "expected:\n" + describe(expected)};
}

TEST(scan_folder, special_files_count_by_stat_and_never_block) {
  temp_tree tree;
  tree.folder("special");
  tree.fifo("special/pipe");
  tree.socket("special/sock");
  tree.file("special/plain", 9);
  tree.link("special/to_pipe", "pipe");
  // Opening the FIFO would wait for a writer forever; the child is killed
  // and the test fails if the scan blocks.
  const child_report report = run_in_child(
      [&tree] {
        const scan_outcome outcome = scan(tree.root());
        scan_outcome expected;
        expected.rows.push_back({tree.path("special"), {4, 9}});
        expected.totals = {4, 9};
        return compare(outcome, expected, "special files");
      },
      child_rights::as_started, 20);
  fail_on(report);
}

// Folders without read permission are skipped with their subtree; in a folder
// that can be listed but not searched, every file counts and adds 0 bytes (the
// size query fails just as for a file that vanished after the listing).
TEST(scan_folder, unreadable_folders_and_unsizable_files_as_an_unprivileged_user) {
  temp_tree tree;
  tree.file("top", 1);
  tree.folder("open");
  tree.file("open/f", 10);
  tree.folder("closed");
  tree.file("closed/secret", 100);
  tree.folder("closed/below");
  tree.file("closed/below/deeper", 1000);
  tree.folder("listable");
  tree.file("listable/a", 20);
  tree.file("listable/b", 30);
  tree.folder("listable/sub");
  tree.file("listable/sub/c", 40);
  tree.folder("unlistable_top");
  tree.file("unlistable_top/d", 50);
  tree.set_mode("closed", 0);
  tree.set_mode("listable", 0444);
  tree.set_mode("unlistable_top", 0311);

  const child_report report = run_in_child(
      [&tree]() -> child_report {
        if (::access(tree.path("closed").c_str(), R_OK) == 0) {
          return {child_report::kind::skipped, "permission bits do not apply to this user"};
        }
        scan_outcome expected;
        expected.rows.push_back({tree.root(), {1, 1}});
        expected.rows.push_back({tree.path("listable"), {2, 0}});
        expected.rows.push_back({tree.path("open"), {1, 10}});
        expected.totals = {4, 11};
        scan_outcome actual = scan(tree.root());
        // Only the order of the top's subfolders is up to the listing.
        if (!actual.rows.empty()) {
          std::sort(actual.rows.begin() + 1, actual.rows.end(),
                    [](const folder_row& a, const folder_row& b) { return a.path < b.path; });
        }
        child_report result = compare(actual, expected, "unreadable folders");
        if (result.result != child_report::kind::passed) {
          return result;
        }
        const scan_outcome top = scan(tree.path("unlistable_top"));
        return compare(top, scan_outcome{}, "a top folder without read permission");
      },
      child_rights::unprivileged);
  fail_on(report);
}

// The size query of a file removed after the listing fails; that is what the
// scan turns into 0 bytes for a still counted file.
TEST(dir_reader, sizing_a_file_that_vanished_after_the_listing_fails) {
  temp_tree tree;
  tree.file("stays", 5);
  tree.file("vanishes", 6);
  const folder_handle folder = open_top_folder(tree.root());
  ASSERT_TRUE(folder.is_open());
  folder_listing listing;
  ASSERT_TRUE(list_folder(folder, &listing));
  ASSERT_EQ(listing.entries.size(), 2u);
  ASSERT_EQ(::unlink(tree.path("vanishes").c_str()), 0);
  for (const listed_entry& entry : listing.entries) {
    EXPECT_EQ(entry.kind, entry_kind::file);
    const auto size = size_of_entry(folder, listing, entry);
    if (listing.name(entry) == "stays") {
      EXPECT_EQ(size, std::optional<std::uint64_t>(5));
    } else {
      EXPECT_EQ(size, std::nullopt);
    }
  }
}

// A chain of 100 nested folders with 50-character names: no recursion,
// paths beyond PATH_MAX, and, with the descriptor limit lowered to 64, more
// levels than descriptors. Every level also holds folders beside the chain,
// some before and some after it in the listing, so that closed ancestors
// must be reopened on the way back up.
TEST(scan_folder, deep_chain_beyond_path_max_with_few_descriptors) {
  constexpr int DEPTH = 100;
  const std::string name(50, 'd');
  temp_tree tree;
  tree.folder("chain");
  std::uint64_t expected_files = 0;
  const std::string deepest = tree.chain("chain", name, DEPTH, [&](int depth, int fd) {
    if (depth % 10 == 0) {
      ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
      const int side = ::openat(fd, "side", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(side, 0);
      const int file = ::openat(side, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(file, 0);
      ASSERT_EQ(::ftruncate(file, depth), 0);
      ::close(file);
      ::close(side);
      ++expected_files;
    }
    ASSERT_EQ(::mkdirat(fd, "a_side", 0755), 0);
    ASSERT_EQ(::mkdirat(fd, "z_side", 0755), 0);
  });
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::string deepest_path = tree.path(deepest);
  ASSERT_GT(deepest_path.size(), static_cast<std::size_t>(PATH_MAX));

  for (unsigned threads : {1u, 2u}) {
    const child_report report = run_in_child(
        [&]() -> child_report {
          const rlimit limit{64, 64};
          if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return {child_report::kind::failed, "setrlimit failed"};
          }
          const scan_outcome outcome = scan(tree.path("chain"), threads);
          if (outcome.totals.total_file_count != expected_files ||
              outcome.rows.size() != expected_files) {
            return {child_report::kind::failed,
                    std::to_string(threads) + " thread(s): " + std::to_string(outcome.rows.size()) +
                        " rows, expected " + std::to_string(expected_files)};
          }
          // The deepest row is the side folder at the bottom, with its full path.
          const std::string expected_deepest = deepest_path + "/side";
          for (const folder_row& row : outcome.rows) {
            if (row.path == expected_deepest) {
              return row.result.total_size == DEPTH
                         ? child_report{}
                         : child_report{child_report::kind::failed, "wrong size at the bottom"};
            }
          }
          std::size_t longest = 0;
          for (const folder_row& row : outcome.rows) {
            longest = std::max(longest, row.path.size());
          }
          return {child_report::kind::failed,
                  "no row for the deepest folder; the longest path has " + std::to_string(longest) +
                      " bytes, expected " + std::to_string(expected_deepest.size())};
        },
        child_rights::as_started, 120);
    fail_on(report);
  }
}

TEST(scan_folder, leaves_no_descriptor_open) {
  temp_tree tree;
  tree.folder("a");
  tree.folder("a/b");
  tree.file("a/b/f", 1);
  tree.folder("c");
  tree.folder("c/empty");
  tree.link("c/link", "../a");
  tree.file("c/g", 2);
  const int before = open_descriptor_count();
  ASSERT_GT(before, 0);
  for (unsigned threads : {1u, 2u, 4u}) {
    const scan_outcome outcome = scan(tree.root(), threads);
    EXPECT_EQ(outcome.totals.total_file_count, 2u);
    EXPECT_EQ(open_descriptor_count(), before) << threads << " thread(s)";
  }
}

}  // namespace

namespace {

// Opens descriptors until the process can open no more, then closes free of
// them again, so that exactly free remain; returns those it keeps open.
std::vector<int> leave_free_descriptors(int free) {
  std::vector<int> held;
  for (;;) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      break;
    }
    held.push_back(fd);
  }
  for (int i = 0; i < free && !held.empty(); ++i) {
    ::close(held.back());
    held.pop_back();
  }
  return held;
}

// Running out of descriptors is not an unreadable folder: with a limit of 12
// descriptors, and with only two or four left free (fewer than the walk
// would like to hold), every thread count lists every folder of a tree
// deeper than the walk keeps open, in the order of the unlimited one-thread
// walk.
TEST(scan_folder, a_low_descriptor_limit_loses_no_folder) {
  temp_tree tree;
  std::mt19937 random(20261216);
  std::vector<std::string> folders = {""};
  for (int i = 0; i < 200; ++i) {
    const std::string& parent =
        folders[std::uniform_int_distribution<std::size_t>(0, folders.size() - 1)(random)];
    const std::string name = (parent.empty() ? "" : parent + "/") + "f" + std::to_string(i);
    tree.folder(name);
    folders.push_back(name);
    tree.file(name + "/file", std::uniform_int_distribution<std::uint64_t>(1, 1000)(random));
  }
  tree.folder("chain");
  tree.chain("chain", "level", 40, [](int depth, int fd) {
    ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
    const int file = ::openat(fd, "side_file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, depth), 0);
    ::close(file);
  });
  ASSERT_FALSE(::testing::Test::HasFailure());
  const scan_outcome expected = scan(tree.root(), 1);
  ASSERT_EQ(expected.rows.size(), 240u);  // 200 folders and 40 chain levels hold files

  struct limit_case {
    rlim_t limit;
    int free;  // descriptors left free below the limit; 0 leaves them all
  };
  for (const limit_case c :
       {limit_case{12, 0}, limit_case{12, 4}, limit_case{12, 2}, limit_case{64, 2}}) {
    for (unsigned threads : {1u, 2u, 16u}) {
      const std::string what = "limit " + std::to_string(c.limit) + ", " +
                               (c.free > 0 ? std::to_string(c.free) : "all") + " free, " +
                               std::to_string(threads) + " thread(s)";
      const child_report report = run_in_child(
          [&]() -> child_report {
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
              return {child_report::kind::failed, "setrlimit failed"};
            }
            const std::vector<int> held =
                c.free > 0 ? leave_free_descriptors(c.free) : std::vector<int>{};
            const scan_outcome actual = scan(tree.root(), threads);
            for (const int fd : held) {
              ::close(fd);
            }
            return compare(actual, expected, what);
          },
          child_rights::as_started, 60);
      fail_on(report);
    }
  }
}

}  // namespace

namespace {

// Counts the folder opens of every scan while it lives.
class open_counter {
 public:
  open_counter() {
    observer_ = [this](folder_open kind, const char*) {
      counts_[static_cast<std::size_t>(kind)].fetch_add(1, std::memory_order_relaxed);
    };
    set_folder_open_observer(&observer_);
  }
  ~open_counter() { set_folder_open_observer(nullptr); }
  open_counter(const open_counter&) = delete;
  open_counter& operator=(const open_counter&) = delete;

  std::uint64_t total() const {
    std::uint64_t sum = 0;
    for (const auto& count : counts_) {
      sum += count.load();
    }
    return sum;
  }
  std::uint64_t of(folder_open kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  void reset() {
    for (auto& count : counts_) {
      count = 0;
    }
  }

 private:
  std::array<std::atomic<std::uint64_t>, 4> counts_{};
  folder_open_observer observer_;
};

// A chain of 1,000 folders with a folder beside it at each level, listed
// before or after the chain as the file system likes: the walk opens each
// folder once and climbs back through closed levels one open each, on one
// thread and on several, instead of opening levels again from the top.
TEST(scan_folder, folder_opens_grow_with_the_folders_on_a_deep_chain) {
  constexpr int DEPTH = 1000;
  temp_tree tree;
  tree.folder("chain");
  tree.chain("chain", "c", DEPTH, [](int, int fd) {
    ASSERT_EQ(::mkdirat(fd, "s", 0755), 0);
    const int file = ::openat(fd, "s/f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
  });
  ASSERT_FALSE(::testing::Test::HasFailure());
  constexpr std::uint64_t FOLDERS = 2 * DEPTH + 1;

  open_counter opens;
  for (unsigned threads : {1u, 2u, 4u}) {
    opens.reset();
    const scan_outcome outcome = scan(tree.path("chain"), threads);
    EXPECT_EQ(outcome.rows.size(), static_cast<std::size_t>(DEPTH)) << threads << " thread(s)";
    EXPECT_EQ(opens.of(folder_open::subfolder), FOLDERS - 1) << threads << " thread(s)";
    EXPECT_LE(opens.total(), 2 * FOLDERS)
        << threads << " thread(s): " << opens.of(folder_open::parent) << " parents opened again, "
        << opens.of(folder_open::duplicate) << " handed over";
  }
}

// A folder swapped for another while the walk is below it: the walk, coming
// back up through "..", checks that it finds the folder it left, and does
// not list the other folder's contents under the old folder's path.
TEST(scan_folder, a_folder_swapped_during_the_walk_is_not_listed_under_the_old_path) {
  temp_tree tree;
  tree.folder("a");
  for (const char* side : {"s0", "s1", "s2", "s3", "s4"}) {
    tree.folder(std::string("a/") + side);
    tree.file(std::string("a/") + side + "/f", 1);
  }
  // The chain goes below the subfolder listed first, so that the others are
  // still to be walked, from a folder closed meanwhile, when the walk comes
  // back up.
  std::string first;
  {
    const folder_handle a = open_top_folder(tree.path("a"));
    folder_listing listing;
    ASSERT_TRUE(list_folder(a, &listing));
    first = listing.name(listing.entries.front());
  }
  const std::string chain = tree.chain("a/" + first, "c", 30);
  tree.folder(chain + "/bottom");

  std::atomic<int> parents_after_swap{0};
  bool swapped = false;
  folder_open_observer observer = [&](folder_open kind, const char* name) {
    if (swapped && kind == folder_open::parent) {
      ++parents_after_swap;
    }
    if (swapped || kind != folder_open::subfolder || std::string(name) != "bottom") {
      return;
    }
    // Move "a" away and put another folder in its place, holding what was
    // below "a" on the walk's way down and folders of the same names.
    swapped = true;
    EXPECT_EQ(::rename(tree.path("a").c_str(), tree.path("old_a").c_str()), 0);
    EXPECT_EQ(::mkdir(tree.path("a").c_str(), 0755), 0);
    EXPECT_EQ(::rename(tree.path("old_a/" + first).c_str(), tree.path("a/" + first).c_str()), 0);
    for (const char* side : {"s0", "s1", "s2", "s3", "s4"}) {
      const std::string folder = tree.path(std::string("a/") + side);
      if (::mkdir(folder.c_str(), 0755) == 0) {
        const int file = ::open((folder + "/other").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(file, 0);
        EXPECT_EQ(::ftruncate(file, 777), 0);
        ::close(file);
      }
    }
  };
  set_folder_open_observer(&observer);
  const scan_outcome outcome = scan(tree.path("a"), 1);
  set_folder_open_observer(nullptr);

  ASSERT_TRUE(swapped) << "the walk never reached the bottom of the chain";
  EXPECT_GT(parents_after_swap.load(), 0) << "the walk did not climb back through \"..\"";
  for (const folder_row& row : outcome.rows) {
    EXPECT_NE(row.result.total_size, 777u) << "listed from the other folder: " << row.path;
  }
}

}  // namespace
