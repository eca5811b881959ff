/*
 * Builds real folder trees in a fresh temporary folder and takes them down again when the
 * temp_tree goes. The constructor sets root_, and the maker methods join their relative paths to
 * it, reporting a failed call as a test failure. Very deep chains are made and removed from
 * descriptor to descriptor, one name at a time, because their full paths may be too long for a
 * system call.
 */
#include "tests/analysis/scan_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string error_text() {
  return std::strerror(errno);
}

// Removes everything below the folder open as fd, then closes fd. Climbs
// back through ".." rather than keeping every level open, so that any depth
// needs two descriptors; folders are made accessible before they are opened,
// for a run as an ordinary user.
bool empty_and_close(int fd) {
  std::vector<std::string> names;  // the path from the top down to fd
  bool removed_all = true;
  while (fd >= 0) {
    // closedir also closes the descriptor it lists, so the listing gets a duplicate and fd stays
    // usable below. The two share a read position, but each pass has a newly opened fd and so
    // starts at the first entry.
    DIR* const listing = ::fdopendir(::dup(fd));
    if (listing == nullptr) {
      ::close(fd);
      return false;
    }
    std::string subfolder;
    // Unlinked only after the listing is closed, since POSIX leaves open what readdir returns for
    // entries removed meanwhile.
    std::vector<std::string> files;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      struct stat status {};
      // Links are not followed, so a link to a folder is unlinked like a file and its target is
      // left alone.
      if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(status.st_mode)) {
        // One subfolder ends the pass. Once it is emptied and removed, the climb back lists this
        // level again and finds the rest.
        subfolder = name;
        break;
      }
      files.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : files) {
      // unlinkat stands first in the && so that it still runs after an earlier failure.
      removed_all = ::unlinkat(fd, name.c_str(), 0) == 0 && removed_all;
    }
    if (!subfolder.empty()) {
      ::fchmodat(fd, subfolder.c_str(), 0700, 0);
      const int child =
          ::openat(fd, subfolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) {
        ::close(fd);
        fd = child;
        names.push_back(subfolder);
        continue;
      }
      removed_all = false;  // and give up on this level below
    }
    // No name left means that fd is the top, whose own removal is the destructor's work.
    if (names.empty()) {
      ::close(fd);
      return removed_all;
    }
    // ".." is looked up from fd, so the parent must be opened before fd is closed.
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

temp_tree::temp_tree() {
  const char* const base = std::getenv("TMPDIR");
  // mkdtemp writes the name it chose over the X's, so this must be a writable string.
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/folder_scan_test.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    // root_ stays empty, which tells the destructor that there is nothing to remove.
    ADD_FAILURE() << "mkdtemp: " << error_text();
    return;
  }
  root_ = pattern;
  // An unprivileged child must be able to reach the tree.
  ::chmod(root_.c_str(), 0755);
}

temp_tree::~temp_tree() {
  if (root_.empty()) {
    return;
  }
  const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // empty_and_close closes fd whatever its result; rmdir is tried only on a tree that was emptied.
  if (fd < 0 || !empty_and_close(fd) || ::rmdir(root_.c_str()) != 0) {
    ADD_FAILURE() << "could not remove " << root_;
  }
}

void temp_tree::folder(const std::string& relative, unsigned mode) const {
  // mkdir's mode is cut by the umask, so the wanted mode is put on by a chmod, which the umask
  // does not touch.
  ASSERT_EQ(::mkdir(path(relative).c_str(), 0700), 0) << relative << ": " << error_text();
  set_mode(relative, mode);
}

void temp_tree::file(const std::string& relative, std::uint64_t size) const {
  // O_EXCL makes a name used twice a failure instead of reusing the first file.
  const int fd = ::open(path(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << relative << ": " << error_text();
  const int truncated = ::ftruncate(fd, static_cast<off_t>(size));
  ::close(fd);
  ASSERT_EQ(truncated, 0) << relative << ": " << error_text();
}

void temp_tree::link(const std::string& relative, const std::string& target) const {
  ASSERT_EQ(::symlink(target.c_str(), path(relative).c_str()), 0)
      << relative << ": " << error_text();
}

void temp_tree::fifo(const std::string& relative) const {
  ASSERT_EQ(::mkfifo(path(relative).c_str(), 0644), 0) << relative << ": " << error_text();
}

void temp_tree::socket(const std::string& relative) const {
  const std::string full = path(relative);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, because the copy below takes the closing NUL too.
  ASSERT_LT(full.size(), sizeof address.sun_path) << "socket path too long: " << full;
  std::memcpy(address.sun_path, full.c_str(), full.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0) << error_text();
  // bind creates the entry, which stays in the folder after the descriptor is closed.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  ASSERT_EQ(bound, 0) << relative << ": " << error_text();
}

void temp_tree::set_mode(const std::string& relative, unsigned mode) const {
  ASSERT_EQ(::chmod(path(relative).c_str(), static_cast<mode_t>(mode)), 0)
      << relative << ": " << error_text();
}

std::string temp_tree::chain(const std::string& relative, const std::string& name, int depth,
                             const std::function<void(int, int)>& every_level) const {
  // At most two levels are open at once. With relative "a", name "d" and depth 2, this makes a/d
  // and a/d/d and returns "a/d/d".
  int fd = ::open(path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << relative << ": " << error_text();
  std::string deepest = relative;
  for (int level = 1; level <= depth && fd >= 0; ++level) {
    if (::mkdirat(fd, name.c_str(), 0755) != 0) {
      ADD_FAILURE() << "mkdirat at depth " << level << ": " << error_text();
      break;
    }
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    EXPECT_GE(fd, 0) << "openat at depth " << level << ": " << error_text();
    deepest += "/" + name;
    if (fd >= 0 && every_level) {
      every_level(level, fd);
    }
  }
  if (fd >= 0) {
    ::close(fd);
  }
  return deepest;
}

int open_descriptor_count() {
  int count = 0;
  DIR* const folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) {
    return -1;
  }
  while (const dirent* entry = ::readdir(folder)) {
    // Leaves out "." and "..". With descriptors 0, 1 and 2 open, the listing adds its own, the
    // count is 4 and 3 is returned.
    if (entry->d_name[0] != '.') {
      ++count;
    }
  }
  ::closedir(folder);
  return count - 1;  // the listing's own descriptor
}
