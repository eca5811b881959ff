/*
 * Runs nothing: the body is ignored, and the report is a skip whose reason depends on the rights
 * asked for.
 */
#include "tests/support/child_process.h"

child_report run_in_child(const std::function<child_report()>& /*body*/, child_rights rights,
                          unsigned /*timeout_seconds*/) {
  return {child_report::kind::skipped, rights == child_rights::unprivileged
                                           ? "no unprivileged child on this platform"
                                           : "no child process on this platform"};
}
