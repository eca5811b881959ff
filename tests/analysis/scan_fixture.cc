#include "tests/analysis/scan_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

namespace {

std::string error_text() { return std::strerror(errno); }

// Removes everything below the folder open as fd, then closes fd. Climbs
// back through ".." rather than keeping every level open, so that any depth
// needs two descriptors; folders are made accessible before they are opened,
// for a run as an ordinary user.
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
      const int child = ::openat(fd, subfolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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

temp_tree::temp_tree() {
  const char* const base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/folder_scan_test.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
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
  if (fd < 0 || !empty_and_close(fd) || ::rmdir(root_.c_str()) != 0) {
    ADD_FAILURE() << "could not remove " << root_;
  }
}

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

scan_outcome scan(const std::string& folder, unsigned threads) {
  scan_outcome outcome;
  outcome.totals = scan_folder(folder, outcome.rows, threads);
  return outcome;
}

namespace {

void reference_visit(const std::string& path, scan_outcome& outcome) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(path, error);
  if (error) {
    return;
  }
  folder_result result;
  std::vector<std::string> subfolders;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    std::string child = path;
    if (child.empty() || child.back() != '/') {
      child += '/';
    }
    child += name;
    std::error_code kind_error;
    const bool is_folder = fs::is_directory(fs::status(child, kind_error));
    if (is_folder) {
      if (!fs::is_symlink(fs::symlink_status(child, kind_error))) {
        subfolders.push_back(child);
      }
      continue;
    }
    ++result.file_count;
    struct stat status {};
    if (::stat(child.c_str(), &status) == 0) {
      result.total_size += static_cast<std::uint64_t>(status.st_size);
    }
  }
  if (result.file_count > 0) {
    outcome.rows.push_back({path, result});
    outcome.totals.total_file_count += result.file_count;
    outcome.totals.total_size += result.total_size;
  }
  for (const std::string& subfolder : subfolders) {
    reference_visit(subfolder, outcome);
  }
}

}  // namespace

scan_outcome reference_scan(const std::string& folder) {
  scan_outcome outcome;
  reference_visit(folder, outcome);
  return outcome;
}

std::string describe(const scan_outcome& outcome) {
  std::ostringstream text;
  text << "totals " << outcome.totals.total_file_count << " files, " << outcome.totals.total_size
       << " bytes; rows:\n";
  for (const directory_entry& row : outcome.rows) {
    text << "  " << row.result.file_count << "\t" << row.result.total_size << "\t" << row.path
         << "\n";
  }
  return text.str();
}

bool operator==(const scan_outcome& a, const scan_outcome& b) {
  if (a.totals.total_file_count != b.totals.total_file_count ||
      a.totals.total_size != b.totals.total_size || a.rows.size() != b.rows.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    if (a.rows[i].path != b.rows[i].path ||
        a.rows[i].result.file_count != b.rows[i].result.file_count ||
        a.rows[i].result.total_size != b.rows[i].result.total_size) {
      return false;
    }
  }
  return true;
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

namespace {

constexpr int SKIP_STATUS = 77;
constexpr gid_t NOBODY_ID = 65534;

[[noreturn]] void finish_child(int pipe_fd, int status, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(pipe_fd, text.data() + done, text.size() - done);
    if (written <= 0) {
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  ::_exit(status);
}

}  // namespace

child_report run_in_child(const std::function<child_report()>& body, bool unprivileged,
                          unsigned timeout_seconds) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return {child_report::kind::failed, "pipe: " + error_text()};
  }
  const pid_t child = ::fork();
  if (child < 0) {
    return {child_report::kind::failed, "fork: " + error_text()};
  }
  if (child == 0) {
    ::close(fds[0]);
    ::alarm(timeout_seconds);
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY_ID) != 0 || ::setuid(NOBODY_ID) != 0)) {
      finish_child(fds[1], SKIP_STATUS,
                   "cannot drop root privileges to uid/gid 65534: " + error_text());
    }
    child_report report;
    try {
      report = body();
    } catch (const std::exception& error) {
      report = {child_report::kind::failed, std::string("exception: ") + error.what()};
    }
    const int status = report.result == child_report::kind::passed    ? 0
                       : report.result == child_report::kind::skipped ? SKIP_STATUS
                                                                      : 1;
    finish_child(fds[1], status, report.text);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(fds[0], buffer, sizeof buffer)) != 0) {
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    return {child_report::kind::failed,
            signal_number == SIGALRM ? "the child did not finish in time (blocked?)"
                                     : "the child died of signal " + std::to_string(signal_number)};
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  if (code == SKIP_STATUS) {
    return {child_report::kind::skipped, text};
  }
  return {code == 0 ? child_report::kind::passed : child_report::kind::failed, text};
}
