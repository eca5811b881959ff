/*
 * Runs a test body in a forked child that first gives up root if it has it, since root bypasses
 * file permission checks. The child sends its text through a pipe and its result as the exit
 * status: 0 for ran, 77 for skipped, anything else for failed. The parent turns both back into a
 * child_outcome.
 */
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/settings/settings_fixture.h"

namespace {

constexpr int SKIP_STATUS = 77;
constexpr gid_t NOBODY_ID = 65534;

// One write may take only part of the text, hence the loop. _exit leaves out the exit handlers and
// stdio buffers inherited from the parent, which would otherwise take effect twice.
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
    // The user goes last: once setuid has given up root, setgroups and setgid would be refused.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY_ID) != 0 || ::setuid(NOBODY_ID) != 0)) {
      finish_child(
          fds[1], SKIP_STATUS,
          std::string("cannot drop root privileges to uid/gid 65534: ") + std::strerror(errno));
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
  // Drained before waitpid, because a child whose text overfills the pipe blocks until someone
  // reads, and waiting first would deadlock.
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
