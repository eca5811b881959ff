// Test helper: a fresh folder under the system's temporary folder, removed
// with everything below it when the helper goes out of scope, however deep
// the tree and whatever its permissions or names.
#pragma once

#include <filesystem>
#include <string>

class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  // The folder itself; empty when it could not be made (the test has failed).
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Removes the folder at path and everything below it (a folder already gone
// counts as removed). Returns false when something was left behind.
bool remove_tree(const std::filesystem::path& path);

// Makes a fresh, world-searchable directory the current directory for its
// lifetime; returns to the previous one and removes the tree afterwards.
class scoped_temp_cwd {
 public:
  scoped_temp_cwd();
  ~scoped_temp_cwd();
  scoped_temp_cwd(const scoped_temp_cwd&) = delete;
  scoped_temp_cwd& operator=(const scoped_temp_cwd&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  std::filesystem::path previous_;
  temp_folder folder_;
};
