// The tree's entries that only POSIX systems have.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/temp_tree.h"

namespace {

std::string error_text() {
  return std::strerror(errno);
}

}  // namespace

void temp_tree::fifo(std::string_view relative) const {
  ASSERT_EQ(::mkfifo(path(relative).c_str(), 0644), 0) << relative << ": " << error_text();
}

void temp_tree::socket(std::string_view relative) const {
  const std::string full = path(relative).native();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, to leave room for the terminating zero that memcpy copies along.
  ASSERT_LT(full.size(), sizeof address.sun_path) << "socket path too long: " << full;
  std::memcpy(address.sun_path, full.c_str(), full.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0) << error_text();
  // bind creates the entry in the file system, and it stays there after the descriptor is closed.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  ASSERT_EQ(bound, 0) << relative << ": " << error_text();
}

// chmod sets the bits exactly, whatever the umask, and follows a link to its target.
void temp_tree::set_mode(std::string_view relative, unsigned mode) const {
  ASSERT_EQ(::chmod(path(relative).c_str(), static_cast<mode_t>(mode)), 0)
      << relative << ": " << error_text();
}

std::string temp_tree::chain(std::string_view relative, const std::string& name, int depth,
                             const std::function<void(int, int)>& every_level) const {
  int fd = ::open(path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // EXPECT, because ASSERT cannot be used in a function that returns a value; the loop's own test
  // of fd handles the failure.
  EXPECT_GE(fd, 0) << relative << ": " << error_text();
  std::string deepest(relative);
  // Each level is made relative to its parent's descriptor, so no call sees the whole path. Depth
  // 3 with name "d" below "r" returns "r/d/d/d"; if mkdirat fails, the result stops at the last
  // folder made.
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
      // The descriptor is only lent: the next round works from it and closes it, so the callback
      // must leave it open.
      every_level(level, fd);
    }
  }
  if (fd >= 0) {
    ::close(fd);
  }
  return deepest;
}
