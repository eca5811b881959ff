// Test helper: a temporary folder tree made entry by entry, on every
// platform, with the verbs the scan's and the window's tests share; the
// entries only POSIX systems have (FIFOs, sockets, permission bits, chains
// deeper than any path) on those systems alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/temp_folder.h"

// The separator the walk puts between a folder and a name.
inline constexpr char SEPARATOR = static_cast<char>(std::filesystem::path::preferred_separator);

// Path texts are UTF-8 on Windows and the file system's own bytes elsewhere,
// which is what the UTF-8 forms of a path give on each: the text of path, and
// the path of text.
std::string text_of(const std::filesystem::path& path);
std::filesystem::path path_of(std::string_view text);

// A temporary folder (searchable by every user, removed with everything
// below it) to make a tree in. Relative paths use '/' on every platform.
// Each verb that makes an entry fails the test on error.
class temp_tree {
 public:
  // The tree's own folder, and the path of relative inside it.
  const std::filesystem::path& root() const { return folder_.path(); }
  std::filesystem::path path(std::string_view relative) const;

  // The text the walk builds for relative when it starts at the root's text.
  std::string text(std::string_view relative = {}) const;

  // Makes the folder relative and any missing folders above it; the last
  // one gets the permission bits mode (POSIX systems).
  void folder(std::string_view relative, unsigned mode = 0755) const;
  std::error_code try_folder(std::string_view relative) const;
  // Makes the file relative, of size bytes (sparse where the system can),
  // and any missing folders above it.
  void file(std::string_view relative, std::uint64_t size = 0) const;
  // Makes each file of a table of relative paths and sizes, as file() does.
  struct file_entry {
    std::string_view relative;
    std::uint64_t size;
  };
  void files(std::initializer_list<file_entry> table) const;
  // Makes a link called relative to target: the entry of that relative path
  // in the tree, or, when target is absolute, target itself. to_folder says
  // that the target is a folder, which Windows' links record.
  void link(std::string_view relative, std::string_view target, bool to_folder = false) const;
  std::error_code try_link(std::string_view relative, std::string_view target,
                           bool to_folder = false) const;

#ifndef _WIN32
  void fifo(std::string_view relative) const;
  void socket(std::string_view relative) const;
  void set_mode(std::string_view relative, unsigned mode) const;

  // Makes a chain of depth nested folders called name below relative (which
  // must exist), whatever the length of the resulting paths, and returns the
  // relative path of the deepest one. With every_level, calls it for each
  // new folder with its depth (1 = just below relative) and its descriptor,
  // to add entries beside the chain.
  std::string chain(std::string_view relative, const std::string& name, int depth,
                    const std::function<void(int depth, int folder_fd)>& every_level = {}) const;
#endif

 private:
  temp_folder folder_;
};
