// Subtree totals against a plain sum over every row below each folder.
#include "analysis/subtree_totals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

// A tree with folders of files only below them (no row of their own), a
// deep chain and siblings whose names share a prefix ("b" and "b2"), walked
// by one and by several walkers: each row's totals are those of every row
// at or below its path.
TEST(subtree_totals, equal_the_sum_of_every_row_at_or_below_each_folder) {
  const temp_tree tree;
  tree.files(
      {{"top", 7}, {"a/one", 1}, {"a/b/two", 20}, {"a/b2/three", 300}, {"none/deeper/four", 4000}});
  std::string chain = "chain";
  for (int level = 0; level < 40; ++level) {
    chain += "/level";
    if (level % 3 == 0) tree.file(chain + "/file", static_cast<std::uint64_t>(level));
  }
  for (unsigned threads : {1U, 8U}) {
    SCOPED_TRACE(threads);
    folder_row_list rows;
    scan_options options;
    options.threads = threads;
    scan_folder(tree.text(), rows, options);
    const std::vector<folder_result> totals = subtree_totals(rows);
    ASSERT_EQ(totals.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string folder = rows[i].path();
      folder_result expected;
      for (const folder_row& row : rows) {
        const std::string path = row.path();
        if (path == folder || path.starts_with(folder + "/") || path.starts_with(folder + "\\")) {
          expected.file_count += row.result.file_count;
          expected.total_size += row.result.total_size;
        }
      }
      EXPECT_EQ(totals[i], expected) << folder;
    }
  }
}

// Rows added by their path text (no tree of names) are each their own top.
TEST(subtree_totals, rows_without_a_tree_count_alone) {
  folder_row_list rows;
  rows.add("/a", {1, 10});
  rows.add("/a/b", {2, 20});
  const std::vector<folder_result> totals = subtree_totals(rows);
  EXPECT_EQ(totals, (std::vector<folder_result>{{1, 10}, {2, 20}}));
}

namespace {

// The direct subfolders of folder (a path text) among the rows, the obvious
// way: each row's path below folder gives one by its first name, in the
// order first met, with every row at or below it summed; largest size
// first, ties in that order, up to most.
std::vector<std::pair<std::string, folder_result>> expected_largest(const folder_row_list& rows,
                                                                    const std::string& folder,
                                                                    std::size_t most) {
  std::vector<std::pair<std::string, folder_result>> children;
  const std::string below = folder + SEPARATOR;
  for (const folder_row& row : rows) {
    const std::string path = row.path();
    if (!path.starts_with(below)) continue;
    const std::string name =
        path.substr(below.size(), path.find(SEPARATOR, below.size()) - below.size());
    auto found = std::find_if(children.begin(), children.end(),
                              [&](const auto& child) { return child.first == name; });
    if (found == children.end()) found = children.insert(children.end(), {name, {}});
    found->second.file_count += row.result.file_count;
    found->second.total_size += row.result.total_size;
  }
  std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
    return a.second.total_size > b.second.total_size;
  });
  if (children.size() > most) children.resize(most);
  return children;
}

std::vector<std::pair<std::string, folder_result>> named(std::span<const ranked_subfolder> ranked) {
  std::vector<std::pair<std::string, folder_result>> named_ranked;
  for (const ranked_subfolder& subfolder : ranked) {
    named_ranked.emplace_back(std::string(subfolder.folder->name), subfolder.totals);
  }
  return named_ranked;
}

}  // namespace

// The largest direct subfolders of the top (twelve of them, of which the
// largest holds only subfolders, two of equal size) and of each row's
// folder, walked by one and by several walkers: those a plain sum over the
// rows finds, largest first, a tie to the one walked first.
TEST(subtree_totals, rank_the_largest_direct_subfolders_of_the_top_and_of_each_row) {
  const temp_tree tree;
  tree.files({{"top", 7},
              {"only folders/x/one", 5000},
              {"only folders/y/two", 6000},
              {"a/one", 1},
              {"a/b/two", 20},
              {"a/b2/three", 300},
              {"a/b3/four", 300},
              {"same 1/f", 64},
              {"same 2/f", 64}});
  for (int i = 0; i < 9; ++i) {
    tree.file("part " + std::to_string(i) + "/f",
              std::uint64_t{10} * static_cast<std::uint64_t>(i));
  }
  for (unsigned threads : {1U, 8U}) {
    SCOPED_TRACE(threads);
    folder_row_list rows;
    scan_options options;
    options.threads = threads;
    scan_folder(tree.text(), rows, options);
    largest_subfolders largest;
    const std::vector<folder_result> totals = subtree_totals(rows, &largest);
    EXPECT_EQ(totals, subtree_totals(rows));
    const auto top = named(largest.of_top());
    EXPECT_EQ(top, expected_largest(rows, tree.text(), LARGEST_OF_TOP));
    ASSERT_EQ(top.size(), LARGEST_OF_TOP);
    EXPECT_EQ(top.front().first, "only folders");
    EXPECT_EQ(top.front().second, (folder_result{2, 11000}));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(named(largest.of_row(i)), expected_largest(rows, rows[i].path(), LARGEST_OF_ROW))
          << rows[i].path();
    }
  }
}
