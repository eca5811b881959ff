// Test helper: runs part of a test in a child process, optionally as an
// unprivileged user so that permission bits apply even when the tests run as
// root, and with a time limit so that a blocked body fails instead of hanging
// the suite.
#pragma once

#include <functional>
#include <string>

// What a child process reports back.
struct child_report {
  enum class kind { passed, failed, skipped };
  kind result = kind::passed;
  std::string text;  // what the body returned, or why it was skipped or failed
};

// Whose rights the child runs with.
enum class child_rights {
  unprivileged,  // uid and gid 65534 when started as root, the current user otherwise
  as_started,    // those of the test process
};

// Runs body in a child process and returns its report. The body reports a
// precondition it cannot meet (say, a file is still readable) by returning
// kind::skipped with the reason. With child_rights::unprivileged, a child
// that cannot drop root's rights reports kind::skipped and says why. A child
// that does not finish within timeout_seconds is killed and reported as
// failed, as is one that throws or dies. Where there is no such child
// (child_process_win32.cc) the report is kind::skipped.
child_report run_in_child(const std::function<child_report()>& body,
                          child_rights rights = child_rights::unprivileged,
                          unsigned timeout_seconds = 60);
