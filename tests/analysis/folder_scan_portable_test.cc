// Folder scan tests whose trees are made with std::filesystem alone, so that
// they run wherever the walk runs, Windows included: what each platform's
// reader could get wrong in listing, joining, converting and sizing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/folder_scan.h"
#include "analysis/walk_hooks.h"
#include "tests/analysis/held_walkers.h"
#include "tests/analysis/scan_outcome.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

struct expected_row {
  std::string relative;  // "" for the top folder
  std::uint64_t file_count;
  std::uint64_t total_size;
};

// Fails unless the rows are exactly these, in any order.
void expect_rows(const scan_outcome& outcome, const temp_tree& tree,
                 const std::vector<expected_row>& expected) {
  EXPECT_EQ(outcome.rows.size(), expected.size()) << describe(outcome);
  for (const expected_row& row : expected) {
    const std::string path = tree.text(row.relative);
    const auto found = std::find_if(outcome.rows.begin(), outcome.rows.end(),
                                    [&](const folder_row& entry) { return entry.path() == path; });
    ASSERT_NE(found, outcome.rows.end()) << "no row for " << path << "\n" << describe(outcome);
    EXPECT_EQ(found->result.file_count, row.file_count) << path;
    EXPECT_EQ(found->result.total_size, row.total_size) << path;
  }
}

// Fails unless the rows of the subtree at path form one block, headed by the
// folder's own row when it has one.
void expect_subtree_together(const scan_outcome& outcome, const std::string& path) {
  std::vector<std::size_t> inside;
  const std::string below = path + SEPARATOR;
  for (std::size_t i = 0; i < outcome.rows.size(); ++i) {
    const std::string& row = outcome.rows[i].path();
    if (row == path || row.starts_with(below)) {
      inside.push_back(i);
    }
  }
  ASSERT_FALSE(inside.empty()) << path;
  EXPECT_EQ(inside.back() - inside.front() + 1, inside.size())
      << "the subtree of " << path << " is split:\n"
      << describe(outcome);
  const auto own = std::find_if(outcome.rows.begin(), outcome.rows.end(),
                                [&](const folder_row& row) { return row.path() == path; });
  if (own != outcome.rows.end()) {
    EXPECT_EQ(static_cast<std::size_t>(own - outcome.rows.begin()), inside.front())
        << path << " comes after rows below it:\n"
        << describe(outcome);
  }
}

TEST(folder_scan_portable, walk_order_counts_and_sizes) {
  temp_tree tree;
  tree.file("top.txt", 3);
  tree.file(".hidden", 0);
  tree.folder("a/x/deep");
  tree.folder("a/y");
  tree.folder("b/empty folder");
  tree.files({{"a/x/one", 10},
              {"a/x/two", 0},
              {"a/x/deep/g", 5},
              {"a/y/empty 1", 0},
              {"a/y/empty 2", 0},
              {"b/h", 7}});
  tree.folder(".hidden folder");
  tree.file(".hidden folder/.dotfile", 11);

  const scan_outcome outcome = scan(tree.text());
  // "a" holds only folders and "b/empty folder" nothing: no rows.
  expect_rows(outcome, tree,
              {{"", 2, 3},
               {"a/x", 2, 10},
               {"a/x/deep", 1, 5},
               {"a/y", 2, 0},
               {"b", 1, 7},
               {".hidden folder", 1, 11}});
  EXPECT_EQ(outcome.totals.total_file_count, 9u);
  EXPECT_EQ(outcome.totals.total_size, 36u);
  ASSERT_FALSE(outcome.rows.empty());
  EXPECT_EQ(outcome.rows.front().path(), tree.text());
  for (const char* subtree : {"a", "a/x", "a/y", "b"}) {
    expect_subtree_together(outcome, tree.text(subtree));
  }
  const scan_outcome reference = reference_scan(tree.text());
  EXPECT_TRUE(outcome == reference) << "scan:\n"
                                    << describe(outcome) << "listing order:\n"
                                    << describe(reference);
}

// A top folder given with a separator at its end (as a drive's root always
// is) gets no second one before the names below it. Windows takes '/' as
// well as '\', also inside the text, which the rows keep as given.
TEST(folder_scan_portable, separator_at_the_end_of_the_top_folder_is_not_doubled) {
  temp_tree tree;
  tree.folder("sub");
  tree.file("top file", 1);
  tree.file("sub/file", 2);
  std::string forward_slashes = tree.text();
  std::replace(forward_slashes.begin(), forward_slashes.end(), '\\', '/');

  struct top_case {
    std::string top;
    std::string sub;
  };
  std::vector<top_case> cases = {
      {tree.text() + "/", tree.text() + "/sub"},
      {forward_slashes, forward_slashes + SEPARATOR + "sub"},
      {forward_slashes + "/", forward_slashes + "/sub"},
  };
  if (SEPARATOR != '/') {
    cases.push_back({tree.text() + SEPARATOR, tree.text() + SEPARATOR + "sub"});
  }
  for (const top_case& c : cases) {
    const scan_outcome outcome = scan(c.top);
    ASSERT_EQ(outcome.rows.size(), 2u) << c.top << "\n" << describe(outcome);
    EXPECT_EQ(outcome.rows[0].path(), c.top);
    EXPECT_EQ(outcome.rows[1].path(), c.sub);
    EXPECT_EQ(outcome.rows[1].result.total_size, 2u) << c.top;
    EXPECT_EQ(outcome.totals.total_size, 3u) << c.top;
  }
}

// UTF-8 path text in, the same UTF-8 out, for names outside ASCII, outside
// the Basic Multilingual Plane (surrogate pairs in UTF-16) and at the top.
TEST(folder_scan_portable, non_ascii_names_keep_their_text) {
  temp_tree tree;
  const std::string top =
      "donn\xC3\xA9"
      "es";                                                             // données
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
  const std::string smiley = "\xF0\x9F\x99\x82 face";                   // 🙂 face
  tree.folder(top + "/" + japanese);
  tree.folder(top + "/" + smiley);
  tree.file(top + "/\xCE\xA9mega", 2);                     // Ωmega
  tree.file(top + "/" + japanese + "/\xC3\xBC.txt", 4);    // ü.txt
  tree.file(top + "/" + smiley + "/\xF0\x9F\x8E\xB5", 6);  // 🎵

  const scan_outcome outcome = scan(tree.text(top));
  expect_rows(outcome, tree,
              {{top, 1, 2}, {top + "/" + japanese, 1, 4}, {top + "/" + smiley, 1, 6}});
  EXPECT_EQ(outcome.totals.total_size, 12u);
}

// Windows trims a trailing dot or space from the last name of an ordinary
// path, so entries with such names are found only through exact paths.
TEST(folder_scan_portable, names_ending_in_a_dot_or_a_space) {
  temp_tree tree;
  for (const char* folder : {"dot.", "space "}) {
    if (const std::error_code error = tree.try_folder(folder)) {
      GTEST_SKIP() << "this platform cannot create a folder called \"" << folder
                   << "\": " << error.message();
    }
  }
  tree.file("top ", 1);
  tree.file("dot./inside", 7);
  tree.file("space /file.", 3);

  const scan_outcome outcome = scan(tree.text());
  expect_rows(outcome, tree, {{"", 1, 1}, {"dot.", 1, 7}, {"space ", 1, 3}});
}

// A chain of 24 folders, well beyond the 260 characters of a classic Windows
// path and deeper than the walk keeps folders open. Every level also holds a
// folder on each side of the chain, so that in any listing order some are
// walked after the chain, from ancestors the walk closed and must reopen.
TEST(folder_scan_portable, deep_chain_beyond_max_path) {
  temp_tree tree;
  std::string chain;
  std::vector<expected_row> expected;
  for (int level = 0; level < 24; ++level) {
    const std::string folder = (chain.empty() ? "" : chain + "/");
    chain = folder + "level " + std::to_string(level) + std::string(24, '-');
    if (const std::error_code error = tree.try_folder(chain)) {
      GTEST_SKIP() << "this platform cannot create a path of " << tree.text(chain).size()
                   << " characters: " << error.message();
    }
    for (const char* side : {"a side", "z side"}) {
      tree.folder(folder + side);
      tree.file(folder + side + "/f", static_cast<std::size_t>(level));
      expected.push_back({folder + side, 1, static_cast<std::uint64_t>(level)});
    }
  }
  tree.file(chain + "/deepest", 9);
  expected.push_back({chain, 1, 9});

  const scan_outcome outcome = scan(tree.text());
  expect_rows(outcome, tree, expected);
  EXPECT_GT(tree.text(chain).size(), 800u);
  expect_one_walker_rows(tree.text(), outcome, {2u, 4u});
}

// A tree of a few hundred folders of random shape and sizes: several threads
// give exactly the rows, order and totals of one thread, time after time.
TEST(folder_scan_portable, parallel_walk_equals_one_thread_walk) {
  temp_tree tree;
  const random_tree_plan plan = plan_random_tree(20260311, 400, 0, 3, 3000);
  for (const std::string& folder : plan.folders) {
    tree.folder(folder);
  }
  for (const random_tree_plan::file& file : plan.files) {
    tree.file(file.relative, static_cast<std::size_t>(file.size));
  }
  const scan_outcome one_thread = scan(tree.text(), 1);
  EXPECT_GT(one_thread.rows.size(), 200u);
  const scan_outcome reference = reference_scan(tree.text());
  EXPECT_TRUE(one_thread == reference) << "scan:\n"
                                       << describe(one_thread) << "reference:\n"
                                       << describe(reference);
  expect_one_walker_rows(tree.text(), one_thread, {2u, 3u, 8u}, 20);
}

// A link to a folder (a loop back up included) is neither counted nor
// walked; a link to a file counts with its target's size, not the link's
// own, also through another link; a link that leads nowhere counts, 0 bytes.
TEST(folder_scan_portable, links_to_folders_and_files) {
  temp_tree tree;
  tree.folder("target/inner");
  tree.file("target/f", 5);
  tree.file("target/inner/g", 1);
  tree.folder("links");
  tree.file("links/plain", 2);
  struct link_case {
    const char* name;
    std::string target;
    bool to_folder;
  };
  const std::vector<link_case> links = {
      {"links/folder link", "target", true},
      {"links/to parent", "links", true},  // a loop
      {"links/file link", "target/f", false},
      {"links/link to link", "links/file link", false},
      {"links/absolute file link", text_of(tree.path("target/f")), false},
      {"links/broken", "does not exist", false},
      {"links/self loop", "links/self loop", false},
  };
  for (const link_case& link : links) {
    if (const std::error_code error = tree.try_link(link.name, link.target, link.to_folder)) {
      GTEST_SKIP() << "this platform refuses to create " << link.name << ": " << error.message();
    }
  }

  const scan_outcome outcome = scan(tree.text());
  expect_rows(outcome, tree, {{"links", 6, 17}, {"target", 1, 5}, {"target/inner", 1, 1}});
}

TEST(folder_scan_portable, a_linked_top_folder_is_followed) {
  temp_tree tree;
  tree.folder("real");
  tree.file("real/f", 5);
  if (const std::error_code error = tree.try_link("alias", "real", true)) {
    GTEST_SKIP() << "this platform refuses to create a link to a folder: " << error.message();
  }
  const scan_outcome outcome = scan(tree.text("alias"));
  expect_rows(outcome, tree, {{"alias", 1, 5}});
}

// On a wide tree every walker takes work: a walker hands work over to the
// idle ones whenever it has some to give, rather than walking it all. The
// walkers are held so that, whenever the first one goes on, all others are
// idle or held.
TEST(folder_scan_portable, every_walker_takes_work_on_a_wide_tree) {
  temp_tree tree;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "wide" + std::to_string(i);
    for (int j = 0; j < 4; ++j) {
      tree.folder(name + "/sub" + std::to_string(j));
      tree.file(name + "/sub" + std::to_string(j) + "/f", 1);
    }
  }
  const scan_outcome expected = scan(tree.text(), 1);
  for (const unsigned threads : {2u, 4u}) {
    const held_walkers held(threads);
    const scan_outcome outcome = scan(tree.text(), threads);
    EXPECT_EQ(outcome, expected) << threads << " thread(s)";
    EXPECT_EQ(held.busy_walkers(), threads) << "walkers that opened a folder or took work";
  }
}

// Work handed over by a walker that was itself handed its work, from a
// folder below the one it was given, on a top folder given with and without
// a separator at its end: every row's path text is the one a single walker
// builds. The walkers that are handed work are held until the first one has
// walked what it kept and waits for work, so that they must hand work on.
TEST(folder_scan_portable, work_handed_over_twice_keeps_the_path_text) {
  temp_tree tree;
  std::vector<std::string> level = {""};
  for (int depth = 0; depth < 5; ++depth) {
    std::vector<std::string> below;
    for (const std::string& parent : level) {
      for (int i = 0; i < 3; ++i) {
        const std::string name = (parent.empty() ? "" : parent + "/") + "level " +
                                 std::to_string(depth) + "-" + std::to_string(i);
        tree.folder(name);
        tree.file(name + "/f", static_cast<std::size_t>(depth) + static_cast<std::size_t>(i));
        below.push_back(name);
      }
    }
    level = std::move(below);
  }
  std::string forward_slashes = tree.text();
  std::replace(forward_slashes.begin(), forward_slashes.end(), '\\', '/');
  std::vector<std::string> tops = {tree.text(), tree.text() + SEPARATOR, forward_slashes + "/"};
  for (const std::string& top : tops) {
    const scan_outcome expected = scan(top, 1);
    ASSERT_EQ(expected.rows.size(), 363u) << top;
    for (const unsigned threads : {2u, 8u}) {
      const held_walkers held(threads);
      const scan_outcome outcome = scan(top, threads);
      EXPECT_TRUE(outcome == expected) << top << ", " << threads << " thread(s):\n"
                                       << describe(outcome);
      EXPECT_GT(held.handed_on(), 0) << top << ", " << threads << " thread(s)";
    }
  }
}

// A folder of more files than one walker sizes alone, beside folders that
// other walkers walk meanwhile, on 2 to 16 walkers and three times over:
// its row, the rows' order and the totals are those of one walker, on every
// platform's reader. Whether idle walkers help with its sizes is left to
// timing here; folder_scan_test and listing_retry_test hold the walkers so
// that they must.
TEST(folder_scan_portable, a_huge_folder_among_others_gives_the_rows_of_one_walker) {
  temp_tree tree;
  tree.folder("huge");
  for (int i = 0; i < 9000; ++i) {
    tree.file("huge/f" + std::to_string(i), static_cast<std::size_t>(i % 7));
  }
  for (int i = 0; i < 8; ++i) {
    tree.folder("beside" + std::to_string(i) + "/below");
    tree.file("beside" + std::to_string(i) + "/below/f", 3);
    tree.file("huge/f" + std::to_string(i) + "_more", 5);
  }
  const scan_outcome expected = scan(tree.text(), 1);
  ASSERT_EQ(expected.totals.total_file_count, 9016u);
  expect_one_walker_rows(tree.text(), expected, {2u, 4u, 16u}, 3);
}

// A scan with a progress object counts into it as it walks: the counts
// only grow, read from another thread while the walk runs; a huge folder's
// files are counted when it is listed (before any folder below it is
// opened) and its bytes by the time its first subfolder is opened; and the
// scan ends with every folder listed, every file and every byte, on one
// walker and on several, with the same object used again.
TEST(folder_scan_portable, progress_counts_every_folder_file_and_byte) {
  temp_tree tree;
  const random_tree_plan plan = plan_random_tree(20261217, 150, 0, 3, 3000);
  for (const std::string& folder : plan.folders) {
    tree.folder(folder);
  }
  for (const random_tree_plan::file& file : plan.files) {
    tree.file(file.relative, static_cast<std::size_t>(file.size));
  }
  constexpr std::uint64_t BIG_FILES = 3000;  // more than one sizing batch
  tree.folder("big/below");
  for (std::uint64_t i = 0; i < BIG_FILES; ++i) {
    tree.file("big/f" + std::to_string(i), 2);
  }
  const std::uint64_t folders = plan.folders.size() + 3;  // the top, big and big/below

  scan_progress progress;
  for (const unsigned threads : {1u, 2u, 8u}) {
    std::optional<scan_progress_counts> at_below;
    std::atomic<bool> started{false};  // the counts are those of this scan from then on
    const walk_observer observer = [&](walk_step step, const char* name) {
      if (step == walk_step::open_top) {
        started = true;
      }
      if (step == walk_step::open_subfolder && std::string_view(name) == "below") {
        at_below = progress.read();
      }
    };
    set_walk_observer(&observer);
    std::atomic<bool> done{false};
    std::vector<scan_progress_counts> seen;
    std::thread reader([&] {
      while (!done.load()) {
        if (!started.load()) {
          std::this_thread::yield();
          continue;
        }
        const scan_progress_counts now = progress.read();
        if (seen.empty() || !(now == seen.back())) {
          seen.push_back(now);
        }
        std::this_thread::yield();
      }
    });
    scan_options options = with_threads(threads);
    options.progress = &progress;
    scan_outcome outcome;
    outcome.totals = scan_folder(tree.text(), outcome.rows, options);
    done = true;
    reader.join();
    set_walk_observer(nullptr);

    const std::string what = std::to_string(threads) + " walker(s)";
    const scan_progress_counts expected{folders, outcome.totals.total_file_count,
                                        static_cast<std::uint64_t>(outcome.totals.total_size)};
    EXPECT_EQ(outcome, reference_scan(tree.text())) << what;
    EXPECT_EQ(progress.read(), expected) << what;
    ASSERT_TRUE(at_below.has_value()) << what;
    EXPECT_GE(at_below->files, BIG_FILES) << what;
    EXPECT_GE(at_below->bytes, 2 * BIG_FILES) << what;
    EXPECT_LT(at_below->folders, folders) << what;
    for (std::size_t i = 1; i < seen.size(); ++i) {
      EXPECT_LE(seen[i - 1].folders, seen[i].folders) << what;
      EXPECT_LE(seen[i - 1].files, seen[i].files) << what;
      EXPECT_LE(seen[i - 1].bytes, seen[i].bytes) << what;
    }
    if (!seen.empty()) {
      EXPECT_LE(seen.back().folders, folders) << what;
    }
  }
}

// A top folder that cannot be opened (a file, nothing, no text) is a failed
// scan, not an empty folder: the scan throws, naming the folder.
TEST(folder_scan_portable, a_top_folder_that_cannot_be_opened_fails_the_scan) {
  temp_tree tree;
  tree.file("plain file", 3);
  for (unsigned threads : {1u, 2u}) {
    for (const std::string& path : {tree.text("plain file"), tree.text("missing"), std::string()}) {
      folder_row_list rows;
      try {
        scan_folder(path, rows, with_threads(threads));
        ADD_FAILURE() << "\"" << path << "\", " << threads << " thread(s): no failure";
      } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot open folder \"" + path + "\": "),
                  std::string::npos)
            << error.what();
        EXPECT_TRUE(error.code()) << error.what();
      }
    }
  }
}

// A walker that fails stops the others at their next folder, not at the end
// of their piece: the first walker hands half of the top's subfolders over
// and fails at its next folder, while the walker handed them is held at its
// first. Let go once the pool has the failure, that walker opens no other
// folder, and the scan throws the first failure.
TEST(folder_scan_portable, a_failing_walker_stops_another_in_the_middle_of_its_piece) {
  temp_tree tree;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 2; ++j) {
      tree.file("side" + std::to_string(i) + "/sub" + std::to_string(j) + "/f", 1);
    }
  }
  constexpr auto LONGEST_WAIT = std::chrono::seconds(20);
  const std::thread::id first = std::this_thread::get_id();
  std::mutex mutex;
  std::condition_variable changed;
  bool other_waits = false;  // the other walker waits for work
  bool other_held = false;   // and, handed work, is held at its first folder
  bool failed = false;       // the pool has the first walker's failure
  int opened_after = 0;      // folders the other walker opened after that
  const auto wait_for = [&](std::unique_lock<std::mutex>& lock, const bool& state,
                            const char* what) {
    if (!changed.wait_for(lock, LONGEST_WAIT, [&] { return state; })) {
      ADD_FAILURE() << "waited 20 s for " << what;
    }
  };
  const walk_observer observer = [&](walk_step step, const char*) {
    const bool is_first = std::this_thread::get_id() == first;
    std::unique_lock lock(mutex);
    switch (step) {
      case walk_step::wait_for_work:
        other_waits = other_waits || !is_first;
        changed.notify_all();
        return;
      case walk_step::fail:
        failed = true;
        changed.notify_all();
        return;
      case walk_step::open_top:
        wait_for(lock, other_waits, "the other walker to wait for work");
        return;
      case walk_step::open_subfolder:
      case walk_step::open_parent:
      case walk_step::open_again:
        if (is_first) {
          wait_for(lock, other_held, "the other walker to be handed work");
          throw std::runtime_error("the first walker fails");
        }
        if (!other_held) {
          other_held = true;
          changed.notify_all();
          wait_for(lock, failed, "the first walker's failure");
        } else {
          ++opened_after;
        }
        return;
      default:
        return;
    }
  };
  set_walk_observer(&observer);
  folder_row_list rows;
  try {
    scan_folder(tree.text(), rows, with_threads(2));
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "the first walker fails");
  }
  set_walk_observer(nullptr);
  EXPECT_TRUE(other_held);
  EXPECT_EQ(opened_after, 0) << "folders the other walker opened after the failure";
}

}  // namespace

// The progress sums bytes as wide as the totals do, on one walker and over
// several, so that a walk of four files of 2^63 - 1 bytes reads 2^65 - 4.
TEST(scan_progress, sums_bytes_past_two_to_the_64) {
  const byte_sum largest = static_cast<byte_sum>(std::numeric_limits<std::int64_t>::max());
  const struct {
    const char* what;
    std::vector<unsigned> walkers;  // the walker of each file
  } cases[] = {
      {"one walker", {0, 0, 0, 0}},
      {"four walkers", {0, 1, 2, 3}},
      {"two and two", {5, 5, 15, 15}},
  };
  for (const auto& c : cases) {
    scan_progress progress;
    for (const unsigned walker : c.walkers) progress.of_walker(walker).add_bytes(largest);
    progress.of_walker(0).add_bytes(3);
    EXPECT_TRUE(progress.read().bytes == 4 * largest + 3)
        << c.what << ": " << byte_sum_text(progress.read().bytes);
    progress.reset();
    EXPECT_TRUE(progress.read().bytes == 0) << c.what;
  }
}
