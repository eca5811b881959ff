// Subtree totals against a plain sum over every row below each folder.
#include "analysis/subtree_totals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
