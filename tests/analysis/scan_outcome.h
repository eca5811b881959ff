// Test helpers shared by the folder scan tests of every platform: the rows
// and totals of one scan, and a reference walk to compare them with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/folder_scan.h"
#include "tests/support/temp_tree.h"  // SEPARATOR, text_of, path_of

// The rows and totals of one scan.
struct scan_outcome {
  folder_row_list rows;
  scan_totals totals;

  friend bool operator==(const scan_outcome&, const scan_outcome&) = default;
};

scan_outcome scan(const std::string& folder, unsigned threads = 1);

// The default options with the given number of walkers.
scan_options with_threads(unsigned threads);

// What a test does around each scan of expect_one_walker_rows, given the
// number of walkers: before it (to arm a fault, to reset a count) and after
// it (to check what that scan did).
struct around_each_scan {
  std::function<void(unsigned walkers)> before;
  std::function<void(unsigned walkers)> after;
};

// Fails the test unless a scan of folder on each number of walkers, rounds
// times over, gives one_walker (the rows, their order and the totals of the
// one-walker scan) exactly.
void expect_one_walker_rows(const std::string& folder, const scan_outcome& one_walker,
                            std::initializer_list<unsigned> walkers, int rounds = 1,
                            const around_each_scan& around = {});

// The walk done the obvious way with std::filesystem, recursively, in the
// order the listing gives: what the scan must produce on trees of moderate
// depth. Takes and gives path texts as the scan does (UTF-8 on Windows).
// Links to folders are neither counted nor walked; a link to a file counts
// with its target's size; a folder that cannot be listed is skipped.
scan_outcome reference_scan(const std::string& folder);

// The rows from first on ordered by path text, those before first as they
// are.
folder_row_list sorted_by_path(const folder_row_list& rows, std::size_t first);

// Text of a whole outcome, one row per line, for failure messages.
std::string describe(const scan_outcome& outcome);

// A tree of random shape, as a plan to make with any tree maker: each folder
// below the top or below a random folder made before it ("d0/d5/d9"), each
// holding between least_files and most_files files ("d0/f0", ...) of up to
// largest bytes. The same seed gives the same plan.
struct random_tree_plan {
  struct file {
    std::string relative;
    std::uint64_t size = 0;
  };
  std::vector<std::string> folders;  // parents before their subfolders
  std::vector<file> files;
};
random_tree_plan plan_random_tree(std::uint32_t seed, int folder_count, int least_files,
                                  int most_files, std::uint64_t largest);
