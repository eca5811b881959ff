#include "tests/settings/settings_fixture.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

scoped_temp_cwd::scoped_temp_cwd() : previous_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "settings_test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  path_ = pattern;
  // The unprivileged child must be able to look inside.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::current_path(path_);
}

scoped_temp_cwd::~scoped_temp_cwd() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  // Tests take permissions away; give them back so that the tree can go.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

window_port fake_window::port() {
  window_port port;
  port.request_geometry = [this](const std::string& geometry) {
    requests.push_back(geometry);
    return judge(geometry);
  };
  port.current_geometry = [this] { return current; };
  return port;
}

std::optional<std::string> fake_window::tk_judge(const std::string& geometry) {
  std::size_t at = 0;
  auto number = [&](bool signed_number) {
    if (signed_number && at < geometry.size() && geometry[at] == '-') ++at;
    const std::size_t start = at;
    while (at < geometry.size() && geometry[at] >= '0' && geometry[at] <= '9') ++at;
    return at > start;
  };
  auto literal = [&](char c) { return at < geometry.size() && geometry[at++] == c; };
  bool valid = number(false) && literal('x') && number(false);
  if (valid && at < geometry.size()) {
    valid = literal('+') && number(true) && literal('+') && number(true) && at == geometry.size();
  }
  if (valid) return std::nullopt;
  return "bad geometry specifier \"" + geometry + "\"";
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> current_entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

constexpr int SKIP_STATUS = 77;
constexpr gid_t NOBODY_ID = 65534;

[[noreturn]] void finish_child(int pipe_fd, int status, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(pipe_fd, text.data() + done, text.size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  ::_exit(status);
}

}  // namespace

child_outcome run_unprivileged(const std::function<child_outcome()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {child_outcome::kind::failed, "pipe failed"};
  const pid_t child = ::fork();
  if (child < 0) return {child_outcome::kind::failed, "fork failed"};
  if (child == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY_ID) != 0 || ::setuid(NOBODY_ID) != 0)) {
      finish_child(fds[1], SKIP_STATUS,
                   std::string("cannot drop root privileges to uid/gid 65534: ") +
                       std::strerror(errno));
    }
    child_outcome outcome;
    try {
      outcome = body();
    } catch (const std::exception& error) {
      outcome = {child_outcome::kind::failed, error.what()};
    }
    const int status = outcome.result == child_outcome::kind::ran       ? 0
                       : outcome.result == child_outcome::kind::skipped ? SKIP_STATUS
                                                                        : 1;
    finish_child(fds[1], status, outcome.text);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[1024];
  ssize_t count = 0;
  while ((count = ::read(fds[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return {child_outcome::kind::failed, "child died: " + text};
  if (WEXITSTATUS(status) == SKIP_STATUS) return {child_outcome::kind::skipped, text};
  if (WEXITSTATUS(status) != 0) return {child_outcome::kind::failed, text};
  return {child_outcome::kind::ran, text};
}
