/*
 * Runs the folder scan for the tests and gives them something to hold it against. The scan and a
 * plain recursive walk with std::filesystem both end in a scan_outcome, so that rows, their order
 * and totals compare with one ==. Where order may differ, rows can be sorted by path first, and a
 * whole outcome can be turned into text for failure messages. Random trees come only as plans,
 * which the caller makes on disk.
 */
#include "tests/analysis/scan_outcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

void reference_visit(const fs::path& folder, const std::string& text, scan_outcome& outcome) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // Such a folder leaves no trace in the outcome: this walk does not fill in totals.left_out.
  if (error) {
    return;
  }
  // A top folder given with a separator at its end gets no second one.
  std::string prefix = text;
  if (prefix.empty() || (prefix.back() != SEPARATOR && prefix.back() != '/')) {
    prefix += SEPARATOR;
  }
  folder_result result;
  std::vector<std::pair<fs::path, std::string>> subfolders;
  for (const fs::directory_entry& entry : entries) {
    std::error_code kind_error;
    // status follows links, so a link to a folder gets in here too. symlink_status then tells it
    // apart, and the continue keeps it out of both the walk and the file count.
    if (fs::is_directory(fs::status(entry.path(), kind_error))) {
      if (!fs::is_symlink(fs::symlink_status(entry.path(), kind_error))) {
        subfolders.emplace_back(entry.path(), prefix + text_of(entry.path().filename()));
      }
      continue;
    }
    ++result.file_count;
    // Only a regular file has a size of its own: a FIFO, a socket or a
    // dangling link adds 0 bytes, as their status reports.
    std::error_code size_error;
    const std::uintmax_t size = fs::file_size(entry.path(), size_error);
    if (!size_error) {
      result.total_size += static_cast<std::uint64_t>(size);
    }
  }
  // A folder without files of its own gets no row, but its subfolders are still visited.
  if (result.file_count > 0) {
    outcome.rows.add(text, result);
    outcome.totals.total_file_count += result.file_count;
    outcome.totals.total_size += result.total_size;
  }
  // Visited after this folder's row is added, so a parent's row comes before those below it.
  for (const auto& [path, path_text] : subfolders) {
    reference_visit(path, path_text, outcome);
  }
}

}  // namespace

scan_options with_threads(unsigned threads) {
  scan_options options;
  options.threads = threads;
  return options;
}

scan_outcome scan(const std::string& folder, unsigned threads) {
  scan_outcome outcome;
  outcome.totals = scan_folder(folder, outcome.rows, with_threads(threads));
  return outcome;
}

scan_outcome reference_scan(const std::string& folder) {
  scan_outcome outcome;
  reference_visit(path_of(folder), folder, outcome);
  return outcome;
}

folder_row_list sorted_by_path(const folder_row_list& rows, std::size_t first) {
  std::vector<std::pair<std::string, folder_result>> texts;
  for (const folder_row& row : rows) {
    texts.emplace_back(row.path(), row.result);
  }
  // Keeps begin() + first within the list. With first = 1, the paths t, t/c, t/a become t, t/a,
  // t/c.
  if (first < texts.size()) {
    std::sort(texts.begin() + static_cast<std::ptrdiff_t>(first), texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  folder_row_list sorted;
  for (const auto& [path, result] : texts) {
    sorted.add(path, result);
  }
  return sorted;
}

void expect_one_walker_rows(const std::string& folder, const scan_outcome& one_walker,
                            std::initializer_list<unsigned> walkers, int rounds,
                            const around_each_scan& around) {
  for (int round = 0; round < rounds; ++round) {
    for (const unsigned threads : walkers) {
      // Either hook may be left out, and calling an empty std::function would throw.
      if (around.before) {
        around.before(threads);
      }
      const scan_outcome outcome = scan(folder, threads);
      if (around.after) {
        around.after(threads);
      }
      // A failure does not stop the loop, so the other walker counts and rounds are still tried.
      EXPECT_TRUE(outcome == one_walker)
          << folder << ": " << threads << " walker(s), round " << round << ":\n"
          << describe(outcome) << "one walker:\n"
          << describe(one_walker);
    }
  }
}

std::string describe(const scan_outcome& outcome) {
  std::ostringstream text;
  text << "totals " << outcome.totals.total_file_count << " files, "
       << byte_sum_text(outcome.totals.total_size) << " bytes; left out "
       << outcome.totals.left_out.folder_count << " folders, " << outcome.totals.left_out.file_count
       << " files:\n";
  for (const auto* paths :
       {&outcome.totals.left_out.folder_paths, &outcome.totals.left_out.file_paths}) {
    for (const std::string& path : *paths) {
      text << "  " << path << "\n";
    }
  }
  text << "rows:\n";
  for (const folder_row& row : outcome.rows) {
    text << "  " << row.result.file_count << "\t" << byte_sum_text(row.result.total_size) << "\t"
         << row.path() << "\n";
  }
  return text.str();
}

random_tree_plan plan_random_tree(std::uint32_t seed, int folder_count, int least_files,
                                  int most_files, std::uint64_t largest) {
  // The standard fixes the numbers of mt19937 but not how the distributions use them, so a seed
  // may give another plan with another standard library.
  std::mt19937 random(seed);
  random_tree_plan plan;
  for (int i = 0; i < folder_count; ++i) {
    // Both ends are included: 0 is the top and k is plan.folders[k - 1], so the first folder can
    // only get 0. Folder 2 with parent 1 becomes "d0/d2"; the number i keeps names from clashing.
    const std::size_t parent =
        std::uniform_int_distribution<std::size_t>(0, plan.folders.size())(random);
    const std::string name =
        (parent == 0 ? std::string() : plan.folders[parent - 1] + "/") + "d" + std::to_string(i);
    plan.folders.push_back(name);
    // least_files must not exceed most_files. Each draw moves the generator on, so a draw added or
    // moved changes the plans that existing seeds give.
    const int files = std::uniform_int_distribution<int>(least_files, most_files)(random);
    for (int j = 0; j < files; ++j) {
      plan.files.push_back({name + "/f" + std::to_string(j),
                            std::uniform_int_distribution<std::uint64_t>(0, largest)(random)});
    }
  }
  return plan;
}
