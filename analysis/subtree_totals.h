// Each row's folder together with all folders below it: what a person asks
// of a folder beside what it holds directly; and which folders directly
// below the top, or below a row's folder, are the largest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <unordered_map>
#include <vector>

#include "analysis/folder_scan.h"

// The largest direct subfolders kept for the top folder, and for each row's
// folder.
inline constexpr std::size_t LARGEST_OF_TOP = 10;
inline constexpr std::size_t LARGEST_OF_ROW = 5;

// A folder directly below another, with its totals together with every
// folder below it.
struct ranked_subfolder {
  const folder_node* folder = nullptr;
  folder_result totals;

  friend bool operator==(const ranked_subfolder&, const ranked_subfolder&) = default;
};

// The largest direct subfolders of the top folder and of each row's folder,
// largest total size first, a tie going to the one walked first; folders
// with no files of their own count with what lies below them, and folders
// with no file below them are left out. The nodes are those of the rows, so
// the rows must outlive this.
class largest_subfolders {
 public:
  // Of the top folder (the one folder every row lies in or below; none when
  // the rows have no common top): up to LARGEST_OF_TOP.
  std::span<const ranked_subfolder> of_top() const { return top_; }
  // Of the folder of the row at index row: up to LARGEST_OF_ROW.
  std::span<const ranked_subfolder> of_row(std::size_t row) const;

 private:
  friend void rank_subfolders(
      const std::pmr::unordered_map<const folder_node*, std::uint32_t>& index,
      const std::vector<std::uint32_t>& parent, const std::vector<folder_result>& sums,
      const std::vector<std::uint32_t>& slot_of_row, largest_subfolders& largest);
  std::vector<ranked_subfolder> top_;
  // Only rows whose folders have subfolders with files are kept, in
  // ascending order, each with the start of its subfolders in ranked_
  // (first_ has one more entry, the end).
  std::vector<std::uint32_t> rows_;
  std::vector<std::uint32_t> first_;
  std::vector<ranked_subfolder> ranked_;
};

// Returns, by row index, the files and bytes of each row's folder and of
// every folder below it (folders without a row hold no files and add
// nothing of their own); and, when largest is given, the largest direct
// subfolders of the top and of each row's folder. One pass over the rows'
// tree of names: every node between a row and the top is visited once,
// however many rows lie below it.
std::vector<folder_result> subtree_totals(const folder_row_list& rows,
                                          largest_subfolders* largest = nullptr);
