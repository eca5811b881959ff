// A Browse in a process whose event loop never ran, under a low descriptor
// limit. Each test runs in a child process of a parent that never started
// Tcl, so that Tcl's notifier is not yet running there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tcl.h>
#include <tk.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/tcl_objects.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

// The descriptors the walk has taken, as a walk of many folders does.
std::vector<int> taken_descriptors;
std::atomic<bool> window_served{false};

// The sanitizers' runtime opens a pipe of its own to check memory (UBSan's
// check of dynamic types) and reports false errors without one; there the
// walk leaves it two descriptors, which also shows the Browse working but
// not the abort it prevents.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t SANITIZER_DESCRIPTORS = 2;
#else
constexpr std::size_t SANITIZER_DESCRIPTORS = 0;
#endif

void take_every_descriptor() {
  for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
       fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
    taken_descriptors.push_back(fd);
  }
  for (std::size_t i = 0; i < SANITIZER_DESCRIPTORS && !taken_descriptors.empty(); ++i) {
    ::close(taken_descriptors.back());
    taken_descriptors.pop_back();
  }
}

int served_command(ClientData, Tcl_Interp*, int, Tcl_Obj* const*) {
  window_served = true;
  return TCL_OK;
}

child_report browse_with_every_descriptor_taken() {
  const temp_folder cwd;
  if (::chdir(cwd.path().c_str()) != 0) return {child_report::kind::failed, "chdir"};
  Tcl_FindExecutable(nullptr);
  Tcl_Interp* interp = Tcl_CreateInterp();
  if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK)
    return {child_report::kind::failed, Tcl_GetStringResult(interp)};
  main_window* window = build_main_window(interp);
  if (window == nullptr) return {child_report::kind::failed, Tcl_GetStringResult(interp)};
  Tcl_CreateObjCommand(interp, "test_served", served_command, nullptr, nullptr);
  if (Tcl_Eval(interp, "proc tk_chooseDirectory {args} {after 10 test_served; return /}") != TCL_OK)
    return {child_report::kind::failed, Tcl_GetStringResult(interp)};

  // A low limit, all of it taken just as the walk's thread starts; the walk
  // gives the descriptors back once the window thread has served a timer.
  const rlimit limit{64, 64};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return {child_report::kind::failed, "setrlimit"};
  walk_thread_starting = take_every_descriptor;
  window->browse.scan = [](const std::string&, folder_row_list& results,
                           const scan_options&) -> scan_totals {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!window_served && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const int fd : taken_descriptors) ::close(fd);
    results.add("/held", {1, 5});
    return {1, 5};
  };
  if (eval_texts(interp, {window->browse_button, "invoke"}) != TCL_OK)
    return {child_report::kind::failed, Tcl_GetStringResult(interp)};
  if (!window_served) return {child_report::kind::failed, "the window was not served"};
  if (eval_texts(interp, {window->total_file_count_label, "cget", "-text"}) != TCL_OK)
    return {child_report::kind::failed, Tcl_GetStringResult(interp)};
  return {child_report::kind::passed, result_text(interp)};
}

}  // namespace

TEST(walk_start, a_browse_before_the_event_loop_ran_survives_a_walk_that_takes_every_descriptor) {
  const child_report report =
      run_in_child(browse_with_every_descriptor_taken, child_rights::as_started, 60);
  ASSERT_EQ(report.result, child_report::kind::passed) << report.text;
  EXPECT_EQ(report.text, "Total file count: 1");
}
