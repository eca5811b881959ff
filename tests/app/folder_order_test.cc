// The Folder order over the tree of names against a sort of the rows' whole
// texts.
#include "app/folder_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/folder_names.h"
#include "app/path_cells.h"

namespace {

std::vector<std::uint32_t> by_whole_texts(const std::vector<const folder_node*>& folders) {
  std::vector<std::pair<std::string, std::uint32_t>> keyed;
  keyed.reserve(folders.size());
  for (std::size_t row = 0; row < folders.size(); ++row)
    keyed.emplace_back(folder_display_text(folders[row]), static_cast<std::uint32_t>(row));
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::uint32_t> order;
  order.reserve(keyed.size());
  for (const auto& entry : keyed) order.push_back(entry.second);
  return order;
}

// Pieces of names whose texts order against the separator and against each
// other in every way: bytes below and above the separator, escapes (an
// invalid byte, a control character, a backslash before "xHH"; on Windows,
// where no name holds a backslash, the separator before "xHH"), prefixes of
// each other, and characters of two and three bytes.
constexpr std::string_view NAME_PIECES[] = {
    "a",    "b",        "-",        " ",    ".",
    "0",    "~",        "\xFF",     "\x01", "\t",
    "x41",  "x4",       "\xC3\xA9", "\xC3", "\xE2\x82\xAC",
    "\x7F", "\xC2\x85", "ab",       "a.b",  "[",
    "]",
#ifndef _WIN32
    "\\",   "\\x41",
#endif
};

std::string random_name(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> piece(0, std::size(NAME_PIECES) - 1);
  std::uniform_int_distribution<int> pieces(1, 3);
  std::string name;
  for (int i = pieces(random); i > 0; --i) name += NAME_PIECES[piece(random)];
  return name;
}

}  // namespace

// Trees under tops of each form (a plain path, one that ends with a
// separator, the root alone), siblings whose names are prefixes of each
// other, folders without a row of their own, rows in walk order and
// shuffled.
TEST(folder_order, equals_a_sort_of_the_whole_texts) {
  for (const std::string_view top : {"/t", "/t/", "/", "/t\\", "/t\xC3"}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(std::string(top) + " seed " + std::to_string(seed));
      std::mt19937 random(seed);
      folder_names names;
      std::vector<const folder_node*> nodes{names.add(nullptr, top)};
      for (int i = 0; i < 300; ++i) {
        // Mostly below recent folders, for depth; sometimes anywhere.
        std::uniform_int_distribution<std::size_t> recent(
            nodes.size() > 8 && random() % 3 != 0 ? nodes.size() - 8 : 0, nodes.size() - 1);
        nodes.push_back(names.add(nodes[recent(random)], random_name(random)));
      }
      std::vector<const folder_node*> folders;
      for (const folder_node* node : nodes) {
        if (random() % 4 != 0) folders.push_back(node);
      }
      if (seed % 2 == 0) std::shuffle(folders.begin(), folders.end(), random);
      EXPECT_EQ(folder_text_order(folders), by_whole_texts(folders));
    }
  }
}

// Rows that are tops of their own (added by path text): some are prefixes
// of others, two are the same path (the index breaks the tie), some end
// with a separator; and a top with subfolders among them.
TEST(folder_order, orders_tops_of_their_own_and_breaks_ties_by_index) {
  folder_names names;
  const folder_node* with_subfolders = names.add(nullptr, "/a");
  std::vector<const folder_node*> folders;
  for (const std::string_view path :
       {"/a b", "/a/", "/a/b", "/a", "/a-", "/a", "/", "/a\xFF", "/a\\x41", "/a/\x01", "", "/a/b/"})
    folders.push_back(names.add(nullptr, path));
  folders.push_back(names.add(with_subfolders, "b"));
  folders.push_back(names.add(with_subfolders, "-"));
  folders.push_back(with_subfolders);
  folders.push_back(names.add(names.add(with_subfolders, "b"), "c"));
  EXPECT_EQ(folder_text_order(folders), by_whole_texts(folders));
}

// A chain of 20,000 folders, each a row: ordered without a text per row
// (the texts would hold 200 million bytes), deepest last.
TEST(folder_order, orders_a_deep_chain_by_depth) {
  folder_names names;
  std::vector<const folder_node*> folders{names.add(nullptr, "/top")};
  for (int depth = 1; depth < 20000; ++depth) folders.push_back(names.add(folders.back(), "level"));
  std::reverse(folders.begin(), folders.end());
  const std::vector<std::uint32_t> order = folder_text_order(folders);
  ASSERT_EQ(order.size(), folders.size());
  for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], folders.size() - 1 - i) << i;
}
