/*
 * Forks a child that runs the body and sends its text back through a pipe, while its exit status
 * carries the verdict. The parent reads the pipe to its end before it waits, so a text larger than
 * the pipe's buffer cannot leave the two waiting for each other. The time limit is an alarm inside
 * the child; when it strikes, the child's death closes its end of the pipe and so releases the
 * parent as well.
 */
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "tests/support/child_process.h"

namespace {

// Exit status of a child that skipped, as test harnesses use it.
constexpr int SKIP_STATUS = 77;
// The conventional "nobody" user and group.
constexpr gid_t NOBODY_ID = 65534;

std::string error_text() {
  return std::strerror(errno);
}

// Hands text to the parent and ends the child without running the parent's
// exit handlers or flushing its copies of the parent's buffers.
[[noreturn]] void finish_child(int pipe_fd, int status, const std::string& text) {
  // A write may take only part of the text, so each round goes on from done. After an error the
  // text stays cut short, but the exit status still gives the verdict.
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

[[noreturn]] void run_child(const std::function<child_report()>& body, child_rights rights,
                            unsigned timeout_seconds, int pipe_fd) {
  // SIGALRM's default action ends a child blocked anywhere.
  ::alarm(timeout_seconds);
  // Groups go before the user: after setuid the process would no longer have the right to change
  // them.
  if (rights == child_rights::unprivileged && ::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY_ID) != 0 || ::setuid(NOBODY_ID) != 0)) {
    finish_child(pipe_fd, SKIP_STATUS,
                 "cannot drop root privileges to uid/gid 65534: " + error_text());
  }
  child_report report;
  // An exception let through here would unwind into the child's copy of the test runner.
  try {
    report = body();
  } catch (const std::exception& error) {
    report = {child_report::kind::failed, std::string("exception: ") + error.what()};
  } catch (...) {
    report = {child_report::kind::failed, "unknown exception"};
  }
  const int status = report.result == child_report::kind::passed    ? 0
                     : report.result == child_report::kind::skipped ? SKIP_STATUS
                                                                    : 1;
  finish_child(pipe_fd, status, report.text);
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

}  // namespace

child_report run_in_child(const std::function<child_report()>& body, child_rights rights,
                          unsigned timeout_seconds) {
  int fds[2];
  // Close-on-exec keeps a program started by the body from holding the write end open, which would
  // keep read_all waiting.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return {child_report::kind::failed, "pipe: " + error_text()};
  }
  const pid_t child = ::fork();
  if (child < 0) {
    // Taken before the calls to close, which may change errno.
    const std::string reason = "fork: " + error_text();
    ::close(fds[0]);
    ::close(fds[1]);
    return {child_report::kind::failed, reason};
  }
  if (child == 0) {
    ::close(fds[0]);
    run_child(body, rights, timeout_seconds, fds[1]);
  }
  ::close(fds[1]);
  // The end of the pipe shows only because the parent has closed its own write end.
  const std::string text = read_all(fds[0]);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return {child_report::kind::failed, "waitpid: " + error_text() + "\n" + text};
    }
  }
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    return {
        child_report::kind::failed,
        (signal_number == SIGALRM ? "the child did not finish within " +
                                        std::to_string(timeout_seconds) + " s (blocked?)"
                                  : "the child died of signal " + std::to_string(signal_number)) +
            (text.empty() ? "" : "\n" + text)};
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  // A body that ends the process itself is judged by its status too: 77 is a skip, 3 a failure.
  if (code == SKIP_STATUS) {
    return {child_report::kind::skipped, text};
  }
  return {code == 0 ? child_report::kind::passed : child_report::kind::failed, text};
}
