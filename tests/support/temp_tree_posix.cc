#include "tests/analysis/scan_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string error_text() {
  return std::strerror(errno);
}

}  // namespace

void temp_tree::folder(const std::string& relative, unsigned mode) const {
  ASSERT_EQ(::mkdir(path(relative).c_str(), 0700), 0) << relative << ": " << error_text();
  set_mode(relative, mode);
}

void temp_tree::file(const std::string& relative, std::uint64_t size) const {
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
  ASSERT_LT(full.size(), sizeof address.sun_path) << "socket path too long: " << full;
  std::memcpy(address.sun_path, full.c_str(), full.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0) << error_text();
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
    if (entry->d_name[0] != '.') {
      ++count;
    }
  }
  ::closedir(folder);
  return count - 1;  // the listing's own descriptor
}
