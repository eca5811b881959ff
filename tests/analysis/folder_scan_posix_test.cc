// Scan tests that need POSIX calls: special files, permissions, descriptor
// limits, and trees changed while the walk is below them. The scenarios every
// platform shares are in folder_scan_portable_test.cc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/dir_reader.h"
#include "analysis/folder_scan.h"
#include "analysis/size_text.h"
#include "analysis/walk_hooks.h"
#include "analysis/walk_sizing.h"
#include "tests/analysis/held_walkers.h"
#include "tests/analysis/open_descriptors.h"
#include "tests/analysis/scan_outcome.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace {

// The sanitizers' runtime opens a pipe of its own to check memory (UBSan's
// dynamic-type checks do), and reports false errors when the process has no
// descriptor left for it; the scan's budget is tested without them.
#if defined(__SANITIZE_ADDRESS__)
constexpr int SANITIZER_DESCRIPTORS = 2;
#else
constexpr int SANITIZER_DESCRIPTORS = 0;
#endif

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
  tree.link("special/to_pipe", "special/pipe");
  // Opening the FIFO would wait for a writer forever; the child is killed
  // and the test fails if the scan blocks.
  const child_report report = run_in_child(
      [&tree] {
        const scan_outcome outcome = scan(tree.text());
        scan_outcome expected;
        expected.rows.add(tree.text("special"), {4, 9});
        expected.totals = {4, 9, {}};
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
        if (::access(tree.text("closed").c_str(), R_OK) == 0) {
          return {child_report::kind::skipped, "permission bits do not apply to this user"};
        }
        scan_outcome expected;
        expected.rows.add(tree.text(), {1, 1});
        expected.rows.add(tree.text("listable"), {2, 0});
        expected.rows.add(tree.text("open"), {1, 10});
        // The folders that cannot be opened (no read permission, or no
        // search permission in the folder above), and the files that cannot
        // be sized, are counted as left out.
        expected.totals = {4, 11, {3, 2, {}, {}}};
        for (const char* folder : {"closed", "listable/sub", "unlistable_top"}) {
          expected.totals.left_out.folder_paths.push_back(tree.text(folder));
        }
        for (const char* file : {"listable/a", "listable/b"}) {
          expected.totals.left_out.file_paths.push_back(tree.text(file));
        }
        scan_outcome actual = scan(tree.text());
        // Only the order of the top's subfolders, and of the entries of
        // listable, is up to the listing.
        actual.rows = sorted_by_path(actual.rows, 1);
        std::sort(actual.totals.left_out.folder_paths.begin(),
                  actual.totals.left_out.folder_paths.end());
        std::sort(actual.totals.left_out.file_paths.begin(),
                  actual.totals.left_out.file_paths.end());
        child_report result = compare(actual, expected, "unreadable folders");
        if (result.result != child_report::kind::passed) {
          return result;
        }
        // The chosen folder itself is no folder to skip: the scan fails.
        try {
          scan(tree.text("unlistable_top"));
        } catch (const std::system_error& error) {
          const std::string expected_text =
              "cannot open folder \"" + tree.text("unlistable_top") + "\": Permission denied";
          return error.what() == expected_text
                     ? child_report{}
                     : child_report{child_report::kind::failed, error.what()};
        }
        return {child_report::kind::failed, "a top folder without read permission scanned"};
      },
      child_rights::unprivileged);
  fail_on(report);
}

// What a walk could not read is counted, with the first paths of each kind
// in walk order, the same on any number of walkers, work handed over or
// not: in each of twelve folders, a folder without permissions (for an
// unprivileged user) and a link that leads nowhere.
TEST(scan_folder, what_could_not_be_read_is_counted_in_walk_order_on_any_number_of_walkers) {
  constexpr int PARTS = 12;
  temp_tree tree;
  for (int i = 0; i < PARTS; ++i) {
    const std::string part = "part" + std::to_string(i);
    tree.file(part + "/f", 1);
    tree.link(part + "/broken", "nowhere");
    tree.file(part + "/deeper/g", 2);
    tree.folder(part + "/closed", 0);
    tree.file(part + "/closed/h", 4);
  }
  const child_report report = run_in_child(
      [&tree]() -> child_report {
        if (::access(tree.text("part0/closed").c_str(), R_OK) == 0) {
          return {child_report::kind::skipped, "permission bits do not apply to this user"};
        }
        const scan_outcome one = scan(tree.text(), 1);
        left_out_list expected;
        expected.folder_count = PARTS;
        expected.file_count = PARTS;
        for (const folder_row& row : one.rows) {
          for (int i = 0; i < PARTS; ++i) {
            const std::string part = "part" + std::to_string(i);
            if (row.path() == tree.text(part) && expected.file_paths.size() < LEFT_OUT_PATHS) {
              expected.folder_paths.push_back(tree.text(part + "/closed"));
              expected.file_paths.push_back(tree.text(part + "/broken"));
            }
          }
        }
        if (one.totals.left_out != expected) {
          scan_outcome wanted = one;
          wanted.totals.left_out = expected;
          return compare(one, wanted, "one walker");
        }
        for (const unsigned walkers : {2u, 4u, 8u}) {
          scan_outcome outcome;
          {
            const held_walkers held(walkers);
            outcome = scan(tree.text(), walkers);
          }
          child_report result = compare(outcome, one, std::to_string(walkers) + " walkers");
          if (result.result != child_report::kind::passed) {
            return result;
          }
        }
        return {};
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
  const folder_handle folder = open_top_folder(tree.text());
  ASSERT_TRUE(folder.is_open());
  folder_listing listing;
  ASSERT_TRUE(list_folder(folder, &listing));
  ASSERT_EQ(listing.entries.size(), 2u);
  ASSERT_EQ(::unlink(tree.text("vanishes").c_str()), 0);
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
  const std::string deepest_path = tree.text(deepest);
  ASSERT_GT(deepest_path.size(), static_cast<std::size_t>(PATH_MAX));

  for (unsigned threads : {1u, 2u}) {
    const child_report report = run_in_child(
        [&]() -> child_report {
          const rlimit limit{64, 64};
          if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return {child_report::kind::failed, "setrlimit failed"};
          }
          const scan_outcome outcome = scan(tree.text("chain"), threads);
          if (outcome.totals.total_file_count != expected_files ||
              outcome.rows.size() != expected_files) {
            return {child_report::kind::failed,
                    std::to_string(threads) + " thread(s): " + std::to_string(outcome.rows.size()) +
                        " rows, expected " + std::to_string(expected_files)};
          }
          // The deepest row is the side folder at the bottom, with its full path.
          const std::string expected_deepest = deepest_path + "/side";
          for (const folder_row& row : outcome.rows) {
            if (row.path() == expected_deepest) {
              return row.result.total_size == DEPTH
                         ? child_report{}
                         : child_report{child_report::kind::failed, "wrong size at the bottom"};
            }
          }
          std::size_t longest = 0;
          for (const folder_row& row : outcome.rows) {
            longest = std::max(longest, row.path().size());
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
  tree.link("c/link", "a", true);
  tree.file("c/g", 2);
  const int before = open_descriptor_count();
  ASSERT_GT(before, 0);
  for (unsigned threads : {1u, 2u, 4u}) {
    const scan_outcome outcome = scan(tree.text(), threads);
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

// A chain of 40 levels below "chain", deeper than a walker keeps open; each
// level holds an empty folder beside the next level and a file of as many
// bytes as its depth.
void make_chain_with_side_folders(const temp_tree& tree) {
  tree.folder("chain");
  tree.chain("chain", "level", 40, [](int depth, int fd) {
    ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
    const int file = ::openat(fd, "side_file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, depth), 0);
    ::close(file);
  });
}

// Running out of descriptors is not an unreadable folder: with a limit of 12
// descriptors, and with only two or four left free (fewer than the walk
// would like to hold), every thread count lists every folder of a tree
// deeper than the walk keeps open, in the order of the unlimited one-thread
// walk.
TEST(scan_folder, a_low_descriptor_limit_loses_no_folder) {
  temp_tree tree;
  const random_tree_plan plan = plan_random_tree(20261216, 200, 1, 1, 1000);
  for (const std::string& folder : plan.folders) {
    tree.folder(folder);
  }
  for (const random_tree_plan::file& file : plan.files) {
    tree.file(file.relative, file.size);
  }
  make_chain_with_side_folders(tree);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const scan_outcome expected = scan(tree.text(), 1);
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
                c.free > 0 ? leave_free_descriptors(c.free + SANITIZER_DESCRIPTORS)
                           : std::vector<int>{};
            const scan_outcome actual = scan(tree.text(), threads);
            for (const int fd : held) {
              ::close(fd);
            }
            return compare(actual, expected, what);
          },
          child_rights::as_started, 60);
      if (report.result != child_report::kind::passed) ADD_FAILURE() << what;
      fail_on(report);
    }
  }
}

}  // namespace

namespace {

// Counts the folder opens of every scan while it lives, and paces the
// walk's hand-overs by them: each walker's clock reads 20 us per folder it
// has opened, so that how often work is handed over depends on the walk
// alone, not on how fast the machine or the scheduler runs it.
class open_counter {
 public:
  static constexpr std::chrono::microseconds TIME_PER_OPEN{20};

  open_counter() {
    observer_ = [this](walk_step step, const char*) {
      if (is_open(step)) {
        counts_[static_cast<std::size_t>(step)].fetch_add(1, std::memory_order_relaxed);
        ++opens_on_this_thread;
      }
    };
    clock_ = [] {
      return std::chrono::steady_clock::time_point(opens_on_this_thread * TIME_PER_OPEN);
    };
    set_walk_observer(&observer_);
    set_walk_clock(&clock_);
  }
  ~open_counter() {
    set_walk_observer(nullptr);
    set_walk_clock(nullptr);
  }
  open_counter(const open_counter&) = delete;
  open_counter& operator=(const open_counter&) = delete;

  // True for the steps that open a folder: every one of them.
  static bool is_open(walk_step step) {
    switch (step) {
      case walk_step::open_top:
      case walk_step::open_subfolder:
      case walk_step::open_parent:
      case walk_step::open_again:
      case walk_step::duplicate:
        return true;
      case walk_step::hand_over:
      case walk_step::wait_for_work:
      case walk_step::take_work:
      case walk_step::help_sizing:
      case walk_step::share_sizing:
      case walk_step::fail:
        return false;
    }
    return false;
  }

  std::uint64_t total() const {
    std::uint64_t sum = 0;
    for (const auto& count : counts_) {
      sum += count.load();
    }
    return sum;
  }
  std::uint64_t of(walk_step step) const { return counts_[static_cast<std::size_t>(step)]; }
  void reset() {
    for (auto& count : counts_) {
      count = 0;
    }
  }

 private:
  static thread_local std::int64_t opens_on_this_thread;
  std::array<std::atomic<std::uint64_t>, WALK_STEPS> counts_{};
  walk_observer observer_;
  walk_clock clock_;
};

thread_local std::int64_t open_counter::opens_on_this_thread = 0;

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
    const scan_outcome outcome = scan(tree.text("chain"), threads);
    EXPECT_EQ(outcome.rows.size(), static_cast<std::size_t>(DEPTH)) << threads << " thread(s)";
    EXPECT_EQ(opens.of(walk_step::open_subfolder), FOLDERS - 1) << threads << " thread(s)";
    EXPECT_LE(opens.total(), 2 * FOLDERS)
        << threads << " thread(s): " << opens.of(walk_step::open_parent)
        << " parents opened again, " << opens.of(walk_step::open_again)
        << " folders found again by names, " << opens.of(walk_step::duplicate) << " handed over";
  }
}

// A name for a folder beside the next level of a chain that this file
// system lists before the next level ("c"), or after it, when the side
// folder is made first, as temp_tree::chain's every_level does; "" when no
// name tried is. Probes in folders "probe..." of tree.
std::string side_folder_name(const temp_tree& tree, bool listed_before) {
  for (int i = 0; i < 64; ++i) {
    const std::string number = std::to_string(i);
    const std::string probe = "probe" + number;
    std::string candidate = "s" + number;
    tree.folder(probe);
    tree.folder((probe + "/").append(candidate));
    tree.folder(probe + "/c");
    const folder_handle folder = open_top_folder(tree.text(probe));
    folder_listing listing;
    if (!list_folder(folder, &listing) || listing.entries.size() != 2) {
      ADD_FAILURE() << "cannot list " << tree.text(probe);
      return "";
    }
    if ((listing.name(listing.entries.front()) == candidate) == listed_before) {
      return candidate;
    }
  }
  return "";
}

// A chain of 1,000 levels whose next level is listed after the folder beside
// it, so that at every level a walker has the rest of the chain to hand over
// to an idle one while it walks the side folder: each such hand-over only
// moves the walk, so the walkers wait twice as long before the next one,
// and the rows are those of one walker. At the shortest interval the chain
// would move every 50 levels, 20 times in all; backing off, 6 at most.
TEST(scan_folder, a_chain_is_not_handed_over_at_every_level) {
  constexpr int DEPTH = 1000;
  temp_tree tree;
  const std::string side = side_folder_name(tree, true);
  if (side.empty()) {
    GTEST_SKIP() << "this file system lists no side folder before the chain";
  }
  tree.folder("chain");
  tree.chain("chain", "c", DEPTH, [&](int, int fd) {
    ASSERT_EQ(::mkdirat(fd, side.c_str(), 0755), 0);
    const int file = ::openat(fd, (side + "/f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
  });
  ASSERT_FALSE(::testing::Test::HasFailure());
  const scan_outcome expected = scan(tree.text("chain"), 1);
  ASSERT_EQ(expected.rows.size(), static_cast<std::size_t>(DEPTH));

  open_counter opens;
  expect_one_walker_rows(
      tree.text("chain"), expected, {2u, 8u}, 1,
      {.before = [&](unsigned) { opens.reset(); },
       .after =
           [&](unsigned threads) {
             EXPECT_LE(opens.of(walk_step::duplicate), static_cast<std::uint64_t>(DEPTH / 100))
                 << threads << " thread(s): hand-overs";
           }});
}

// A folder that can be listed but not searched (mode 0644, as chmod -R 644
// leaves folders), with subfolders, among siblings: as an unprivileged user,
// under open-folder budgets from 3 to 16 and descriptor limits from 20 to
// 128, on 1 to 16 walkers, the walk gives the rows of the unlimited walk, or
// fails naming a folder, and never loses the siblings that come after it in
// silence. The climb back past it never needs the folder itself.
TEST(scan_folder, an_unsearchable_folder_loses_no_sibling_under_any_budget) {
  temp_tree tree;
  tree.folder("p");
  tree.file("p/f", 1);
  for (const char* name : {"a", "b", "c", "d", "e", "f2", "g", "h"}) {
    const std::string folder = std::string("p/") + name;
    tree.folder(folder);
    tree.file(folder + "/f", 2);
    tree.folder(folder + "/sub");
    tree.file(folder + "/sub/f", 3);
    tree.folder(folder + "/sub/deeper");
  }
  tree.set_mode("p/b", 0644);

  const child_report report = run_in_child(
      [&tree]() -> child_report {
        if (::access(tree.text("p/b/sub").c_str(), F_OK) == 0) {
          return {child_report::kind::skipped, "permission bits do not apply to this user"};
        }
        const scan_outcome expected = scan(tree.text("p"), 1);
        if (expected.rows.size() != 16) {
          return {child_report::kind::failed, "unlimited walk:\n" + describe(expected)};
        }
        for (const rlim_t limit : {rlim_t{20}, rlim_t{24}, rlim_t{32}, rlim_t{64}, rlim_t{128}}) {
          for (const std::size_t budget : {3u, 4u, 5u, 8u, 16u, 0u}) {
            for (const unsigned threads : {1u, 2u, 8u, 16u}) {
              const std::string what = "nofile " + std::to_string(limit) + ", budget " +
                                       (budget == 0 ? "default" : std::to_string(budget)) + ", " +
                                       std::to_string(threads) + " walker(s)";
              child_report inner = run_in_child(
                  [&]() -> child_report {
                    const rlimit set{limit, limit};
                    if (::setrlimit(RLIMIT_NOFILE, &set) != 0) {
                      return {child_report::kind::failed, "setrlimit failed"};
                    }
                    scan_options options = with_threads(threads);
                    if (budget != 0) {
                      options.open_folder_budget = budget;
                    }
                    scan_outcome actual;
                    try {
                      actual.totals = scan_folder(tree.text("p"), actual.rows, options);
                    } catch (const std::system_error& error) {
                      // A visible failure is allowed only where the limit
                      // leaves a walker fewer than its three descriptors.
                      return {limit < 24 ? child_report::kind::passed : child_report::kind::failed,
                              what + ": " + error.what()};
                    }
                    return compare(actual, expected, what);
                  },
                  child_rights::as_started, 60);
              if (inner.result != child_report::kind::passed) {
                return inner;
              }
            }
          }
        }
        return {child_report::kind::passed, ""};
      },
      child_rights::unprivileged, 300);
  fail_on(report);
}

// The folder renamed into place of one that the walk is below.
void put_folder(const temp_tree& tree, const std::string& from, const std::string& to) {
  EXPECT_EQ(::rename(tree.text(from).c_str(), tree.text(to).c_str()), 0)
      << from << " -> " << to << ": " << std::strerror(errno);
}

// Makes folder (relative) with a file "other" of 777 bytes.
void folder_with_other_file(const temp_tree& tree, const std::string& folder) {
  tree.folder(folder);
  tree.file(folder + "/other", 777);
}

// A folder with subfolders still to walk, closed to keep within the budget
// while the walk is below it, that cannot be found again when the walk
// comes back up: moved out of the tree, or swapped for another folder that
// holds what was below it on the walk's way down and folders of the same
// names as those still to walk. Found again by its names (from the top,
// which stays open), or through ".." from the folder the walk leaves (a
// chain whose every level has a side folder still to walk, and a budget of
// three, so that the levels above are closed): the folder is skipped with
// what is left of it, as one that vanished before it was opened is; the
// other folder's contents are never listed under its path, every other row
// is that of the walk of the unchanged tree, and the scan does not fail.
TEST(scan_folder, a_folder_swapped_during_the_walk_is_skipped_with_what_is_left_of_it) {
  struct swap_case {
    const char* what;
    bool through_parents;  // else found again by names
    bool replaced;         // else moved out of the tree
  };
  for (const swap_case c : {swap_case{"swapped, found by names", false, true},
                            swap_case{"moved away, found by names", false, false},
                            swap_case{"swapped, found through ..", true, true}}) {
    temp_tree tree;
    tree.folder("top");
    for (const char* beside : {"top/b", "top/z"}) {
      tree.folder(beside);
      tree.file(std::string(beside) + "/f", 1);
    }
    std::string swapped;            // the folder the walk cannot find again
    std::string below;              // its subfolder the walk is in when it is swapped
    std::string at;                 // the swap is made at the open of this
    walk_step step;                 // ... at this step
    std::vector<std::string> left;  // swapped's subfolders still to walk, with a file each
    if (!c.through_parents) {
      // A chain below a's subfolder listed first, so that the others are
      // still to walk, from a folder closed meanwhile, when the walk comes
      // back up; the swap is made at the bottom of the chain.
      tree.folder("top/a");
      for (const char* side : {"s0", "s1", "s2", "s3", "s4"}) {
        tree.folder(std::string("top/a/") + side);
        tree.file(std::string("top/a/") + side + "/f", 1);
      }
      const folder_handle a = open_top_folder(tree.text("top/a"));
      folder_listing listing;
      ASSERT_TRUE(list_folder(a, &listing));
      const std::string first(listing.name(listing.entries.front()));
      for (std::size_t i = 1; i < listing.entries.size(); ++i) {
        left.emplace_back(listing.name(listing.entries[i]));
      }
      const std::string chain = tree.chain("top/a/" + first, "c", 30);
      tree.folder(chain + "/bottom");
      swapped = "top/a";
      below = "top/a/" + first;
      at = "bottom";
      step = walk_step::open_subfolder;
    } else {
      // A chain of 12 levels, each with a side folder listed after the next
      // level: climbing from level 12, the walk finds level 11 again
      // through "..", and the swap is made just before.
      const std::string side = side_folder_name(tree, false);
      if (side.empty()) {
        GTEST_SKIP() << "this file system lists no side folder after the chain";
      }
      tree.chain("top", "c", 12, [&](int, int fd) {
        ASSERT_EQ(::mkdirat(fd, side.c_str(), 0755), 0);
        const int file = ::openat(fd, (side + "/f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
      });
      swapped = "top";
      for (int level = 1; level <= 11; ++level) {
        swapped += "/c";
      }
      below = swapped + "/c";
      left = {side};
      at = "..";
      step = walk_step::open_parent;
    }
    const scan_outcome unchanged = scan(tree.text("top"), 1);
    scan_outcome expected;
    for (const folder_row& row : unchanged.rows) {
      bool lost = false;
      for (const std::string& gone : left) {
        lost = lost || row.path() == tree.text((swapped + "/").append(gone));
      }
      if (lost) {
        // Left out, in walk order: each has a row in the walk before.
        ++expected.totals.left_out.folder_count;
        if (expected.totals.left_out.folder_paths.size() < LEFT_OUT_PATHS) {
          expected.totals.left_out.folder_paths.push_back(row.path());
        }
      } else {
        expected.rows.add(row.path(), row.result);
        expected.totals.total_file_count += row.result.file_count;
        expected.totals.total_size += row.result.total_size;
      }
    }
    ASSERT_EQ(expected.rows.size() + left.size(), unchanged.rows.size()) << c.what;

    int found_again_by_name = 0;
    bool swap_made = false;
    const walk_observer observer = [&](walk_step kind, const char* name) {
      if (swap_made && kind == walk_step::open_again) {
        ++found_again_by_name;
      }
      if (swap_made || kind != step || std::string(name) != at) {
        return;
      }
      swap_made = true;
      put_folder(tree, swapped, "old");
      if (c.replaced) {
        folder_with_other_file(tree, swapped);
        put_folder(tree, "old/" + below.substr(swapped.size() + 1), below);
        for (const std::string& gone : left) {
          folder_with_other_file(tree, (swapped + "/").append(gone));
        }
      }
    };
    scan_options options = with_threads(1);
    if (c.through_parents) {
      options.open_folder_budget = 3;
    }
    set_walk_observer(&observer);
    scan_outcome actual;
    try {
      actual.totals = scan_folder(tree.text("top"), actual.rows, options);
    } catch (const std::system_error& error) {
      ADD_FAILURE() << c.what << ": " << error.what();
    }
    set_walk_observer(nullptr);
    ASSERT_TRUE(swap_made) << c.what << ": the walk never came to the swap";
    EXPECT_EQ(actual, expected) << c.what << "\nscan:\n"
                                << describe(actual) << "expected:\n"
                                << describe(expected);
    EXPECT_GT(found_again_by_name, 0) << c.what << ": the walk did not look for it by its names";
  }
}

}  // namespace

namespace {

// A folder on tmpfs, where a sparse file may be as large as a file can be,
// removed with its files.
class tmpfs_folder {
 public:
  tmpfs_folder() {
    std::string pattern = "/dev/shm/scan-sums-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~tmpfs_folder() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  tmpfs_folder(const tmpfs_folder&) = delete;
  tmpfs_folder& operator=(const tmpfs_folder&) = delete;

  const std::string& path() const { return path_; }

  // Makes a sparse file of size bytes; false when the file system refuses.
  bool sparse_file(const std::string& relative, std::int64_t size) const {
    const int fd = ::open((path_ + "/" + relative).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      return false;
    }
    const bool made = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return made;
  }

 private:
  std::string path_;
};

// Three files of 2^63 - 1 bytes in one folder, two more in another: the
// folder sums and the total are exact, past 2^64, and the size text is that
// of the exact sum.
TEST(scan_folder, sums_past_two_to_the_64_do_not_wrap) {
  constexpr std::int64_t LARGEST = INT64_MAX;
  tmpfs_folder tree;
  if (tree.path().empty() || ::mkdir((tree.path() + "/three").c_str(), 0755) != 0 ||
      ::mkdir((tree.path() + "/two").c_str(), 0755) != 0) {
    GTEST_SKIP() << "no tmpfs at /dev/shm to make the files in";
  }
  for (const char* name : {"three/a", "three/b", "three/c", "two/a", "two/b"}) {
    if (!tree.sparse_file(name, LARGEST)) {
      GTEST_SKIP() << "/dev/shm takes no file of 2^63 - 1 bytes";
    }
  }
  const byte_sum largest = static_cast<byte_sum>(LARGEST);
  const scan_outcome one_walker = scan(tree.path(), 1);
  scan_outcome outcome = one_walker;
  outcome.rows = sorted_by_path(outcome.rows, 0);
  scan_outcome expected;
  expected.rows.add(tree.path() + "/three", {3, 3 * largest});
  expected.rows.add(tree.path() + "/two", {2, 2 * largest});
  expected.totals = {5, 5 * largest, {}};
  EXPECT_EQ(outcome, expected) << describe(outcome);
  EXPECT_EQ(byte_sum_text(outcome.totals.total_size), "46116860184273879035");
  EXPECT_EQ(format_size(outcome.rows.front().result.total_size), "24.0 EB");
  expect_one_walker_rows(tree.path(), one_walker, {2u});
}

// A folder of more files than one walker sizes alone, whose batches each sum
// past 2^64 (2,048 files of 2^62 bytes): the sizing shared with idle walkers
// sums in 128 bits too. The walker that lists it is held until the others
// are idle, and then until one of them helps.
TEST(scan_folder, a_shared_sizing_sums_past_two_to_the_64) {
  constexpr int FILES = static_cast<int>(SHARED_SIZING_MIN) + 8;
  constexpr std::int64_t SIZE = std::int64_t{1} << 62;
  tmpfs_folder tree;
  if (tree.path().empty()) {
    GTEST_SKIP() << "no tmpfs at /dev/shm to make the files in";
  }
  for (int i = 0; i < FILES; ++i) {
    const std::string number = std::to_string(i);  // "f" + to_string: a false -Wrestrict of GCC 12
    if (!tree.sparse_file("f" + number, SIZE)) {
      GTEST_SKIP() << "/dev/shm takes no file of 2^62 bytes";
    }
  }
  const byte_sum expected = static_cast<byte_sum>(SIZE) * FILES;
  scan_outcome outcome;
  {
    const held_walkers held(4);
    outcome = scan(tree.path(), 4);
    EXPECT_GT(held.helped(), 0) << "no other walker took a batch of the sizing";
  }
  ASSERT_EQ(outcome.rows.size(), 1u);
  EXPECT_EQ(byte_sum_text(outcome.rows.front().result.total_size), byte_sum_text(expected));
  EXPECT_EQ(byte_sum_text(outcome.totals.total_size), byte_sum_text(expected));
}

}  // namespace

namespace {

// Opens descriptors until the process can open no more, then closes free of
// them again, so that exactly free remain; returns those it keeps open.
std::vector<int> leave_free_descriptors(int free);

// With one descriptor left, the walk can open the top folder but none below
// it, and no walker holds one to give back: the scan fails, naming the
// folder and the reason, instead of giving the top folder's row alone as if
// it were the whole tree.
TEST(scan_folder, a_folder_left_unopened_for_want_of_descriptors_fails_the_scan) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks (UBSan's of dynamic types) open a pipe, and
  // report false errors when the process has no descriptor left.
  GTEST_SKIP() << "not under the sanitizers, which need spare descriptors of their own";
#endif
  temp_tree tree;
  tree.file("top_file", 1);
  tree.folder("only");
  tree.file("only/f", 2);
  for (unsigned threads : {1u, 2u}) {
    const child_report report = run_in_child(
        [&]() -> child_report {
          const rlimit limit{16, 16};
          if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return {child_report::kind::failed, "setrlimit failed"};
          }
          const std::vector<int> held = leave_free_descriptors(1);
          std::string failure;
          scan_outcome outcome;
          try {
            outcome = scan(tree.text(), threads);
          } catch (const std::system_error& error) {
            failure = error.what();
          }
          for (const int fd : held) {
            ::close(fd);
          }
          const std::string expected =
              "cannot open folder \"" + tree.text("only") + "\": Too many open files";
          if (failure == expected) {
            return {};
          }
          return {child_report::kind::failed,
                  std::to_string(threads) + " thread(s): " +
                      (failure.empty() ? "no failure, rows:\n" + describe(outcome) : failure)};
        },
        child_rights::as_started, 60);
    fail_on(report);
  }
}

// A tree deeper than a walker keeps open (a chain of 40 levels with folders
// beside it) and wide enough to hand work over (30 folders at the top).
void make_deep_and_wide_tree(const temp_tree& tree) {
  for (int i = 0; i < 30; ++i) {
    const std::string name = "wide" + std::to_string(i);
    tree.folder(name);
    tree.folder(name + "/below");
    tree.file(name + "/below/f", 1);
  }
  make_chain_with_side_folders(tree);
}

// The most descriptors the scans held while it lives: the count of open
// descriptors at each folder open, beyond those open before, with the one
// being opened (two for a task handed over, its folder and its spare).
class open_descriptor_peak {
 public:
  open_descriptor_peak() : before_(open_descriptor_count()) {
    observer_ = [this](walk_step kind, const char*) {
      if (!open_counter::is_open(kind)) {
        return;
      }
      const std::lock_guard lock(mutex_);
      const int opening = kind == walk_step::duplicate ? 2 : 1;
      peak_ = std::max(peak_, open_descriptor_count() - before_ + opening);
    };
    set_walk_observer(&observer_);
  }
  ~open_descriptor_peak() { set_walk_observer(nullptr); }
  open_descriptor_peak(const open_descriptor_peak&) = delete;
  open_descriptor_peak& operator=(const open_descriptor_peak&) = delete;

  int peak() const { return peak_; }

 private:
  std::mutex mutex_;
  int before_;
  int peak_ = 0;
  walk_observer observer_;
};

// The open-folder budget bounds the descriptors of all walkers together,
// however many there are, and a walker alone uses its share of it (at most
// 16) rather than a few.
TEST(scan_folder, the_open_folder_budget_bounds_the_descriptors_held) {
  temp_tree tree;
  make_deep_and_wide_tree(tree);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const scan_outcome expected = scan(tree.text(), 1);
  for (const std::size_t budget : {3u, 5u, 8u, 40u}) {
    for (const unsigned threads : {1u, 2u, 4u}) {
      scan_options options = with_threads(threads);
      options.open_folder_budget = budget;
      scan_outcome outcome;
      int peak = 0;
      {
        const open_descriptor_peak descriptors;
        outcome.totals = scan_folder(tree.text(), outcome.rows, options);
        peak = descriptors.peak();
      }
      const std::string what =
          "budget " + std::to_string(budget) + ", " + std::to_string(threads) + " thread(s)";
      EXPECT_EQ(outcome, expected) << what;
      EXPECT_LE(peak, static_cast<int>(budget)) << what;
      if (threads == 1) {
        EXPECT_GE(peak, static_cast<int>(std::min<std::size_t>(budget, 16)) - 1) << what;
      }
    }
  }
}

// A scan whose cancel flag is set, before it starts or at a known step of
// the walk (by a test's observer, on the walking thread: an open on the way
// down, a folder found again on the way back up, work taken by another
// walker), throws scan_cancelled, with every folder closed, and its walkers
// stop at their next folder rather than walk on; a scan after it gives the
// rows of a scan never cancelled.
TEST(scan_folder, a_cancelled_scan_stops_closes_every_folder_and_throws) {
  temp_tree tree;
  make_deep_and_wide_tree(tree);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const scan_outcome expected = scan(tree.text(), 1);
  const int before = open_descriptor_count();
  ASSERT_GT(before, 0);

  struct cancel_case {
    const char* what;
    walk_step step;
    int occurrence;  // the flag is set at this occurrence of step; 0: before the scan
  };
  const cancel_case cases[] = {
      {"before the scan", walk_step::open_top, 0},
      {"at the top", walk_step::open_top, 1},
      {"at the first subfolder", walk_step::open_subfolder, 1},
      {"deep in the chain", walk_step::open_subfolder, 60},
      {"at a folder found again", walk_step::open_again, 1},
      {"at a folder found again through ..", walk_step::open_parent, 1},
      {"at work taken", walk_step::take_work, 1},
  };
  for (const cancel_case& c : cases) {
    for (const unsigned threads : {1u, 2u, 4u}) {
      const std::string what = std::string(c.what) + ", " + std::to_string(threads) + " walker(s)";
      std::atomic<bool> cancel{c.occurrence == 0};
      std::atomic<int> occurrences{0};
      std::atomic<int> opens_after{0};  // going down, or handing work over
      const walk_observer observer = [&](walk_step step, const char*) {
        if (cancel.load() && (step == walk_step::open_subfolder || step == walk_step::duplicate)) {
          ++opens_after;
        }
        if (step == c.step && ++occurrences == c.occurrence) {
          cancel = true;
        }
      };
      scan_options options = with_threads(threads);
      options.cancel = &cancel;
      options.open_folder_budget = 4 * threads;  // so that folders are found again
      set_walk_observer(&observer);
      folder_row_list rows;
      bool cancelled = false;
      try {
        scan_folder(tree.text(), rows, options);
      } catch (const scan_cancelled&) {
        cancelled = true;
      } catch (const std::exception& error) {
        ADD_FAILURE() << what << ": " << error.what();
      }
      set_walk_observer(nullptr);
      if (!cancel.load()) {
        continue;  // this walk never came to that step (no hand-over, say)
      }
      EXPECT_TRUE(cancelled) << what << ": the scan was not cancelled";
      EXPECT_EQ(open_descriptor_count(), before) << what;
      // Each walker may be past its look at the flag when it is set, but
      // goes no further down.
      EXPECT_LE(opens_after.load(), static_cast<int>(threads)) << what;
      if (c.occurrence == 0) {
        EXPECT_EQ(opens_after.load(), 0) << what;
      }
      EXPECT_EQ(scan(tree.text(), threads), expected) << what << ": the scan after it";
    }
  }
}

// By default the walkers hold at most half of the process's descriptor
// limit, so that the rest of the program keeps its share.
TEST(scan_folder, by_default_the_walk_holds_half_of_the_descriptor_limit) {
  temp_tree tree;
  make_deep_and_wide_tree(tree);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const scan_outcome expected = scan(tree.text(), 1);
  for (const unsigned threads : {1u, 2u}) {
    const child_report report = run_in_child(
        [&]() -> child_report {
          const rlimit limit{24, 24};
          if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return {child_report::kind::failed, "setrlimit failed"};
          }
          const open_descriptor_peak descriptors;
          const scan_outcome outcome = scan(tree.text(), threads);
          const std::string what = std::to_string(threads) + " thread(s)";
          if (descriptors.peak() > 12) {
            return {child_report::kind::failed,
                    what + ": " + std::to_string(descriptors.peak()) + " descriptors held"};
          }
          return compare(outcome, expected, what);
        },
        child_rights::as_started, 60);
    fail_on(report);
  }
}

}  // namespace
