// Test helpers for the folder scan on POSIX systems: real temporary folder
// trees with every kind of entry, and a count of open descriptors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/temp_folder.h"

// A temporary folder (searchable by every user, removed with everything
// below it) to make a tree of entries of every kind in.
class temp_tree {
 public:
  temp_tree() : root_(folder_.path().string()) {}

  // The tree's own path, and the path of relative inside it.
  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // Each creates one entry (parents must exist) and fails the test on error.
  void folder(const std::string& relative, unsigned mode = 0755) const;
  void file(const std::string& relative, std::uint64_t size = 0) const;  // sparse, by truncate
  void link(const std::string& relative, const std::string& target) const;
  void fifo(const std::string& relative) const;
  void socket(const std::string& relative) const;
  void set_mode(const std::string& relative, unsigned mode) const;

  // Makes a chain of depth nested folders called name below relative (which
  // must exist), whatever the length of the resulting paths, and returns the
  // relative path of the deepest one. With every_level, calls it for each
  // new folder with its depth (1 = just below relative) and its descriptor,
  // to add entries beside the chain.
  std::string chain(const std::string& relative, const std::string& name, int depth,
                    const std::function<void(int depth, int folder_fd)>& every_level = {}) const;

 private:
  temp_folder folder_;
  std::string root_;
};

// The number of descriptors this process has open.
int open_descriptor_count();
