#include "analysis/folder_names.h"

#include <algorithm>
#include <cstring>

#include "analysis/dir_reader.h"

namespace {

// Names are copied into blocks of this size, fewer allocations than one per
// name; a longer name gets a block of its own.
constexpr std::size_t NAME_BLOCK = std::size_t{64} * 1024;

}  // namespace

void append_path_text(const folder_node* folder, std::string& out) {
  // The names from the top down, found by climbing the parents once to
  // measure, and once more to copy each name to its place from the end.
  std::size_t length = 0;
  for (const folder_node* node = folder; node != nullptr; node = node->parent) {
    length += node->name.size();
    if (node->parent != nullptr && !node->parent->name.empty() &&
        !is_path_separator(node->parent->name.back())) {
      ++length;
    }
  }
  const std::size_t start = out.size();
  out.resize(start + length);
  char* end = out.data() + start + length;
  for (const folder_node* node = folder; node != nullptr; node = node->parent) {
    end -= node->name.size();
    std::memcpy(end, node->name.data(), node->name.size());
    if (node->parent != nullptr && !node->parent->name.empty() &&
        !is_path_separator(node->parent->name.back())) {
      *--end = PATH_SEPARATOR;
    }
  }
}

const folder_node* folder_names::add(const folder_node* parent, std::string_view name) {
  const std::size_t size = name.size() + 1;
  char* text = nullptr;
  if (size > NAME_BLOCK / 4) {
    text = blocks_.emplace_back(std::make_unique<char[]>(size)).get();
  } else {
    if (size > left_) {
      free_ = blocks_.emplace_back(std::make_unique<char[]>(NAME_BLOCK)).get();
      left_ = NAME_BLOCK;
    }
    text = free_;
    free_ += size;
    left_ -= size;
  }
  std::copy(name.begin(), name.end(), text);
  text[name.size()] = '\0';
  return &nodes_.emplace_back(folder_node{parent, std::string_view(text, name.size())});
}
