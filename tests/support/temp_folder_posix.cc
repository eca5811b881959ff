// Removal of a test tree with POSIX calls: relative to open descriptors, so
// that paths beyond PATH_MAX are no obstacle, climbing back through ".."
// rather than keeping every level open, and making folders accessible before
// entering them, for trees that tests made unreadable.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Removes everything below the folder open as fd, then closes fd. Any depth
// needs two descriptors.
bool empty_and_close(int fd) {
  std::vector<std::string> names;  // the path from the top down to fd
  bool removed_all = true;
  while (fd >= 0) {
    DIR* const listing = ::fdopendir(::dup(fd));
    if (listing == nullptr) {
      ::close(fd);
      return false;
    }
    std::string subfolder;
    std::vector<std::string> files;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      struct stat status {};
      if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(status.st_mode)) {
        subfolder = name;
        break;
      }
      files.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : files) {
      removed_all = ::unlinkat(fd, name.c_str(), 0) == 0 && removed_all;
    }
    if (!subfolder.empty()) {
      ::fchmodat(fd, subfolder.c_str(), 0700, 0);
      const int child = ::openat(fd, subfolder.c_str(), FOLDER_FLAGS);
      if (child >= 0) {
        ::close(fd);
        fd = child;
        names.push_back(subfolder);
        continue;
      }
      removed_all = false;  // and give up on this level below
    }
    if (names.empty()) {
      ::close(fd);
      return removed_all;
    }
    const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = parent;
    if (fd < 0 || ::unlinkat(fd, names.back().c_str(), AT_REMOVEDIR) != 0) {
      if (fd >= 0) {
        ::close(fd);
      }
      return false;
    }
    names.pop_back();
  }
  return false;
}

}  // namespace

bool remove_tree(const std::filesystem::path& path) {
  ::chmod(path.c_str(), 0700);
  const int fd = ::open(path.c_str(), FOLDER_FLAGS);
  if (fd < 0) return errno == ENOENT;  // a test may remove its folder itself
  return empty_and_close(fd) && ::rmdir(path.c_str()) == 0;
}
