// The folders a scan visits, as a tree of names: each folder is a node that
// holds its parent and its own name, so that memory grows with the number of
// folders, not with their depth, and a folder's path text is made from the
// names only when it is asked for.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct folder_node {
  const folder_node* parent = nullptr;  // none for the top folder
  // The folder's own name; for the top folder, the whole path text the scan
  // was given. Followed by a NUL, so that name.data() is a C string.
  std::string_view name;
};

// Appends to out the path text of folder: its parent's path text, the
// platform's separator unless that text already ends with one, and its name.
void append_path_text(const folder_node* folder, std::string& out);

// The nodes of the folders one walker adds: the folders it lists, and their
// subfolders. Only that walker adds to its store, but other walkers read its
// nodes too: the subfolders it hands over, and the parents above them, which
// their rows' path texts and their own nodes' parent chains lead to. That is
// safe without a lock of the store's own because a node and its name never
// change once add() has returned them, nor move, and a node reaches another
// walker only in work handed over through the pool, under the pool's lock,
// which orders the add before every read. A node lives as long as its store;
// a store must outlive every row whose path leads through its nodes, of
// whichever walker (folder_row_list keeps the stores of a scan).
class folder_names {
 public:
  folder_names() = default;
  folder_names(const folder_names&) = delete;
  folder_names& operator=(const folder_names&) = delete;

  // A new node for the folder called name below parent (none for a top).
  const folder_node* add(const folder_node* parent, std::string_view name);

 private:
  std::deque<folder_node> nodes_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // the names, each with its NUL
  char* free_ = nullptr;
  std::size_t left_ = 0;
};
