// The window's walk: the scan of a chosen folder on a thread of its own,
// the event source that wakes the window thread when it ends, and the lock
// that drops the input made meanwhile, all held and given back together.
#pragma once

#include <tcl.h>
#include <tk.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "analysis/folder_scan.h"
#include "analysis/subtree_totals.h"
#include "app/tcl_objects.h"
#include "app/window_widgets.h"

// How the Browse action walks a folder (with the walk's progress and cancel
// flag in options); tests put a failing or held walk in its place.
using scan_function =
    std::function<scan_totals(const std::string& folder_path, folder_row_list& directory_results,
                              const scan_options& options)>;

// How often the walk's line shows the walk's progress.
inline constexpr int WALK_PROGRESS_MS = 250;

// What a walk takes from the window while it runs.
struct window_walk {
  // What the walkers have counted so far (first: it is aligned to cache
  // lines), and the timer that shows it.
  scan_progress progress;
  Tcl_TimerToken progress_timer = nullptr;
  explicit window_walk(const window_widgets& window) : widgets(window) {}

  // The window: the input lock takes away the commands of its button and
  // its headings meanwhile, and its total size label shows the walk's
  // progress.
  const window_widgets& widgets;
  // While the input of a walk is being dropped: the heading commands and
  // the event filter to restore.
  std::vector<tcl_ref> heading_commands;
  Tk_RestrictProc* kept_restrict = nullptr;
  ClientData kept_restrict_data = nullptr;
  bool input_locked = false;
  // While a walk runs on its own thread.
  bool walking = false;
  // Set by Escape during a walk; the walkers stop at their next folder.
  std::atomic<bool> cancel{false};
};

// How a walk ended.
struct walk_outcome {
  folder_row_list results;
  scan_totals totals;
  // Why the scan failed (it threw) or could not start (no thread for it),
  // as one line; empty when it succeeded or was cancelled.
  std::string failure;
  // Whether Escape stopped it.
  bool cancelled = false;
  // By row: each row's folder with all below it (subtree_totals), made on
  // the walk's thread after the scan, with the largest subfolders of the
  // top and of each row's folder.
  std::vector<folder_result> subtree;
  largest_subfolders largest;
};

// The walk's progress as the walk's line shows it, with how to cancel.
std::string walk_progress_text(const scan_progress_counts& counts);

// Runs scan on folder on a thread of its own and serves the window until
// the scan ends: the window repaints, moves, resizes, answers the window
// system and takes a close request; timers and idle callbacks run as in any
// event loop. Every WALK_PROGRESS_MS walk.widgets.total_size_label shows
// walk_progress_text. Escape cancels the walk (the scan's cancel flag);
// every other input event (keys, clicks, the wheel) is dropped, the
// Browse button is disabled and the headings have no command, from the
// start until the event loop is idle again after the walk. Whatever happens
// (the scan returns or throws, or no thread can be started), the event
// source goes, walk.walking is false again and the input lock is let go
// when idle. Never throws.
walk_outcome run_walk(window_walk& walk, const scan_function& scan, const std::string& folder);

// Gives back at once what a walk still holds (the input lock and its idle
// call), for a window that goes away.
void cancel_walk_calls(window_walk& walk);

// Called on the window thread just before a walk's thread is started; what
// it throws is taken as the thread's start failing. Only tests set it.
inline void (*walk_thread_starting)() = nullptr;
