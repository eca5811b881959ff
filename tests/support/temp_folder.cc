/*
 * Makes a randomly named folder and removes it at the end of its owner's life. A failure to make
 * or remove it is recorded as a test failure, not thrown, and an empty path_ then tells the
 * destructor that there is nothing to remove. scoped_temp_cwd builds on this but throws, since its
 * tests cannot run without the directory.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <system_error>

temp_folder::temp_folder() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    ADD_FAILURE() << "no temporary folder: " << error.message();
    return;
  }
  std::random_device seed;
  std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("analyzer-test-" + std::to_string(random()));
    // A name already taken gives false without an error, and the next round draws another.
    if (std::filesystem::create_directory(candidate, error)) {
      // A child that dropped its privileges must still reach the tree.
      std::filesystem::permissions(
          candidate,
          std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
              std::filesystem::perms::others_exec,
          error);
      path_ = std::move(candidate);
      return;
    }
  }
  ADD_FAILURE() << "cannot make a temporary folder in " << base << ": " << error.message();
}

temp_folder::~temp_folder() {
  if (!path_.empty() && !remove_tree(path_)) {
    ADD_FAILURE() << "could not remove " << path_;
  }
}

scoped_temp_cwd::scoped_temp_cwd() : previous_(std::filesystem::current_path()) {
  // temp_folder makes it searchable by an unprivileged child too.
  if (path().empty()) throw std::runtime_error("cannot create a scratch directory");
  std::filesystem::current_path(path());
}

// The folder itself goes with folder_, whatever the tests did to its
// permissions.
scoped_temp_cwd::~scoped_temp_cwd() {
  // The destructor body runs before folder_ is destroyed, so the process has left the tree by the
  // time it is removed. The error code keeps a vanished previous directory from throwing here.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}
