// Subtree totals from the rows' tree of names.
#include "analysis/subtree_totals.h"

#include <cstdint>
#include <unordered_map>

std::vector<folder_result> subtree_totals(const folder_row_list& rows) {
  constexpr std::uint32_t NONE = UINT32_MAX;
  // Every node from the rows up to their tops, each once, in an order where
  // a node comes after all its ancestors: each row's not yet seen ancestors
  // are added top-down, below the ancestor already seen.
  std::unordered_map<const folder_node*, std::uint32_t> index;
  index.reserve(rows.size());
  std::vector<std::uint32_t> parent;
  std::vector<std::uint32_t> slot_of_row;  // by row: its node's place
  slot_of_row.reserve(rows.size());
  std::vector<const folder_node*> chain;
  for (const folder_row& row : rows) {
    chain.clear();
    const folder_node* node = row.folder;
    while (node != nullptr && !index.contains(node)) {
      chain.push_back(node);
      node = node->parent;
    }
    std::uint32_t above = node == nullptr ? NONE : index.at(node);
    for (std::size_t k = chain.size(); k-- > 0;) {
      const auto at = static_cast<std::uint32_t>(parent.size());
      index.emplace(chain[k], at);
      parent.push_back(above);
      above = at;
    }
    // The row's own node: the last one added (or, were it seen before, the
    // one found).
    slot_of_row.push_back(above);
  }
  std::vector<folder_result> sums(parent.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const folder_row& row = rows[i];
    folder_result& sum = sums[slot_of_row[i]];
    sum.file_count += row.result.file_count;
    sum.total_size += row.result.total_size;
  }
  // Children before parents: the order above, backwards.
  for (std::size_t at = parent.size(); at-- > 0;) {
    if (parent[at] == NONE) continue;
    folder_result& up = sums[parent[at]];
    up.file_count += sums[at].file_count;
    up.total_size += sums[at].total_size;
  }
  std::vector<folder_result> totals;
  totals.reserve(rows.size());
  for (const std::uint32_t slot : slot_of_row) totals.push_back(sums[slot]);
  return totals;
}
