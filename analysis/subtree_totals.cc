// Subtree totals from the rows' tree of names.
#include "analysis/subtree_totals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory_resource>
#include <unordered_map>

namespace {

constexpr std::uint32_t NONE = UINT32_MAX;

// The largest subfolders of one folder so far, by node place, largest first.
struct ranking {
  std::uint32_t count = 0;
  std::array<std::uint32_t, LARGEST_OF_TOP> places{};
};

// Ranks below parent the node at place, with totals sums[place]. Places
// come in walk order, so a tie goes to the one already ranked.
void offer(ranking& ranked, std::uint32_t place, const std::vector<folder_result>& sums) {
  const byte_sum size = sums[place].total_size;
  std::uint32_t at = ranked.count;
  while (at > 0 && sums[ranked.places[at - 1]].total_size < size) {
    --at;
  }
  if (at >= LARGEST_OF_TOP) {
    return;
  }
  const std::uint32_t end = std::min<std::uint32_t>(ranked.count, LARGEST_OF_TOP - 1);
  for (std::uint32_t k = end; k > at; --k) {
    ranked.places[k] = ranked.places[k - 1];
  }
  ranked.places[at] = place;
  ranked.count = std::min<std::uint32_t>(ranked.count + 1, LARGEST_OF_TOP);
}

}  // namespace

// Ranks the subfolders of the top (when the rows have one) and of each
// row's folder, from the places of the tree subtree_totals made: index (a
// node's place), parent (a place's parent place), sums (a place's totals)
// and slot_of_row (a row's place). Kept to a bit per place beside them, so
// that ranking adds little to the memory subtree totals take: the places
// to rank are marked in a bitmap, the rankings kept only for folders that
// have subfolders, and the nodes looked up only for the places ranked.
void rank_subfolders(const std::pmr::unordered_map<const folder_node*, std::uint32_t>& index,
                     const std::vector<std::uint32_t>& parent,
                     const std::vector<folder_result>& sums,
                     const std::vector<std::uint32_t>& slot_of_row, largest_subfolders& largest) {
  largest = {};
  // The folders ranked: the top (when there is one) and the rows'. Places
  // come in walk order, each after its parent, so each parent's subfolders
  // are offered to it in walk order.
  std::vector<bool> ranks(parent.size(), false);
  const bool one_top = !parent.empty() && std::count(parent.begin(), parent.end(), NONE) == 1;
  if (one_top) ranks[0] = true;
  for (const std::uint32_t slot : slot_of_row) ranks[slot] = true;
  std::vector<ranking> rankings;
  std::unordered_map<std::uint32_t, std::uint32_t> ranking_of;  // by the place ranked
  std::vector<bool> has_ranking(parent.size(), false);
  std::uint32_t last_up = NONE;  // siblings mostly come one after the other
  std::uint32_t last_ranking = 0;
  for (std::uint32_t at = 0; at < parent.size(); ++at) {
    const std::uint32_t up = parent[at];
    if (up == NONE || !ranks[up]) continue;
    if (up != last_up) {
      const auto [found, added] =
          ranking_of.try_emplace(up, static_cast<std::uint32_t>(rankings.size()));
      if (added) {
        rankings.emplace_back();
        has_ranking[up] = true;
      }
      last_up = up;
      last_ranking = found->second;
    }
    offer(rankings[last_ranking], at, sums);
  }
  // The nodes of the places ranked.
  std::vector<bool> wanted(parent.size(), false);
  std::size_t wanted_count = 0;
  for (const ranking& ranked : rankings) {
    for (std::uint32_t k = 0; k < ranked.count; ++k) {
      wanted[ranked.places[k]] = true;
      ++wanted_count;
    }
  }
  std::unordered_map<std::uint32_t, const folder_node*> node_of;
  node_of.reserve(wanted_count);
  for (const auto& [node, place] : index) {
    if (wanted[place]) node_of.emplace(place, node);
  }
  const auto take = [&](std::uint32_t slot, std::size_t most, std::vector<ranked_subfolder>& into) {
    if (!has_ranking[slot]) return false;
    const ranking& ranked = rankings[ranking_of.at(slot)];
    for (std::uint32_t k = 0; k < std::min<std::size_t>(ranked.count, most); ++k) {
      into.push_back({node_of.at(ranked.places[k]), sums[ranked.places[k]]});
    }
    return true;
  };
  if (one_top) take(0, LARGEST_OF_TOP, largest.top_);
  for (std::size_t i = 0; i < slot_of_row.size(); ++i) {
    const auto first = static_cast<std::uint32_t>(largest.ranked_.size());
    if (take(slot_of_row[i], LARGEST_OF_ROW, largest.ranked_)) {
      largest.rows_.push_back(static_cast<std::uint32_t>(i));
      largest.first_.push_back(first);
    }
  }
  largest.first_.push_back(static_cast<std::uint32_t>(largest.ranked_.size()));
}

std::span<const ranked_subfolder> largest_subfolders::of_row(std::size_t row) const {
  const auto found = std::lower_bound(rows_.begin(), rows_.end(), row);
  if (found == rows_.end() || *found != row) {
    return {};
  }
  const auto k = static_cast<std::size_t>(found - rows_.begin());
  return std::span<const ranked_subfolder>(ranked_).subspan(first_[k], first_[k + 1] - first_[k]);
}

std::vector<folder_result> subtree_totals(const folder_row_list& rows,
                                          largest_subfolders* largest) {
  // Every node from the rows up to their tops, each once, in an order where
  // a node comes after all its ancestors: each row's not yet seen ancestors
  // are added top-down, below the ancestor already seen.
  // The index's nodes come from blocks of their own, given back whole when
  // it goes: a node at a time from the heap, they would be freed a node at
  // a time and leave the thread's heap holding their memory whenever
  // anything made after them (the ranking kept for the window) outlives
  // them.
  std::pmr::monotonic_buffer_resource index_memory(rows.size() * 32 + 4096);
  std::pmr::unordered_map<const folder_node*, std::uint32_t> index(&index_memory);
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
  if (largest != nullptr) {
    rank_subfolders(index, parent, sums, slot_of_row, *largest);
  }
  std::vector<folder_result> totals;
  totals.reserve(rows.size());
  for (const std::uint32_t slot : slot_of_row) totals.push_back(sums[slot]);
  return totals;
}
