/*
 * Reports a body as skipped without ever calling it.
 */
#include "tests/settings/settings_fixture.h"

child_outcome run_unprivileged(const std::function<child_outcome()>&) {
  return {child_outcome::kind::skipped, "no unprivileged child process on Windows"};
}
