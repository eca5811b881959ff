// The window's walk: its thread, the event source that wakes the window
// thread, and the input dropped meanwhile.
#include "app/window_walk.h"

#include <atomic>
#include <exception>
#include <thread>

#ifndef _WIN32
#include <X11/keysym.h>
#endif

#include "analysis/size_text.h"
#include "analysis/subtree_totals.h"
#include "app/free_memory.h"
#include "app/results_table.h"
#include "app/tcl_boundary.h"

namespace {

constexpr char FAILED_SCAN[] = "The scan failed, the previous results stay";

// Input made during a walk (keys, clicks, the wheel, a menu) must not act
// on the new rows afterwards (a second chooser, an unasked sort, a selection
// or a copy of a row nobody saw). From lock_input until the event loop has
// handled everything queued behind the walk and gone idle (unlock_input, an
// idle callback), every input event is discarded as it comes; the window
// still handles everything else (exposure, size, moves, the close request).
// The button is disabled and the headings have no command meanwhile, also
// against a script that invokes them. Escape is discarded too, but first
// sets the walk's cancel flag, which the walkers read at every folder.

// Whether a key event is Escape.
bool is_escape(XEvent* event) {
#ifdef _WIN32
  // Tk on Windows gives a key's virtual-key code as its keycode.
  constexpr unsigned VIRTUAL_KEY_ESCAPE = 0x1B;
  return event->xkey.keycode == VIRTUAL_KEY_ESCAPE;
#else
  return XLookupKeysym(&event->xkey, 0) == XK_Escape;
#endif
}

Tk_RestrictAction drop_input(ClientData data, XEvent* event) {
  switch (event->type) {
    case KeyPress:
      if (is_escape(event)) static_cast<window_walk*>(data)->cancel.store(true);
      return TK_DISCARD_EVENT;
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case MouseWheelEvent:
      return TK_DISCARD_EVENT;
    default:
      return TK_PROCESS_EVENT;
  }
}

void unlock_input(window_walk& walk) {
  if (!walk.input_locked) return;
  walk.input_locked = false;
  Tk_RestrictEvents(walk.kept_restrict, walk.kept_restrict_data, &walk.kept_restrict_data);
  walk.kept_restrict = nullptr;
  walk.kept_restrict_data = nullptr;
  Tcl_Interp* interp = walk.widgets.interp;
  eval_texts(interp, {walk.widgets.browse_button, "state", "!disabled"});
  std::size_t index = 0;
  for (const char* column : COLUMN_IDS) {
    if (index < walk.heading_commands.size()) {
      eval_words(interp, {text_obj(walk.widgets.treeview), text_obj("heading"), text_obj(column),
                          text_obj("-command"), walk.heading_commands[index].get()});
    }
    ++index;
  }
  walk.heading_commands.clear();
}

constexpr auto unlock_input_when_idle = callback_entry<window_walk, unlock_input>;

void lock_input(window_walk& walk) {
  Tcl_CancelIdleCall(unlock_input_when_idle, &walk);
  if (walk.input_locked) return;  // still locked from the walk before
  walk.input_locked = true;
  walk.kept_restrict = Tk_RestrictEvents(drop_input, &walk, &walk.kept_restrict_data);
  Tcl_Interp* interp = walk.widgets.interp;
  eval_texts(interp, {walk.widgets.browse_button, "state", "disabled"});
  for (const char* column : COLUMN_IDS) {
    eval_texts(interp, {walk.widgets.treeview, "heading", column, "-command"});
    walk.heading_commands.emplace_back(Tcl_GetObjResult(interp));
    eval_texts(interp, {walk.widgets.treeview, "heading", column, "-command", ""});
  }
  Tcl_ResetResult(interp);
}

// A walk running on its own thread while the window thread serves the
// window system.
struct running_walk {
  const scan_function* scan = nullptr;
  std::string folder;
  scan_options options;
  walk_outcome outcome;
  std::atomic<bool> done{false};
  Tcl_ThreadId window_thread = Tcl_GetCurrentThread();
};

std::string failure_text(const std::string& what) {
  return std::string(FAILED_SCAN) + ": " + what;
}

// The failure line of the exception being handled.
std::string current_failure() {
  try {
    throw;
  } catch (const std::exception& error) {
    return failure_text(error.what());
  } catch (...) {
    return FAILED_SCAN;
  }
}

// The walk's thread: runs the scan and tells the window thread it is done.
void walk_on_thread(running_walk& job) {
  try {
    job.outcome.totals = (*job.scan)(job.folder, job.outcome.results, job.options);
    job.outcome.subtree = subtree_totals(job.outcome.results, &job.outcome.largest);
  } catch (const scan_cancelled&) {
    job.outcome.cancelled = true;
  } catch (...) {
    job.outcome.failure = current_failure();
  }
  job.done.store(true, std::memory_order_release);
  Tcl_ThreadAlert(job.window_thread);
}

// The event loop waits at most this long before it looks whether the walk
// is done (Tcl_ThreadAlert normally wakes it at once).
constexpr long WALK_POLL_MICROSECONDS = 10000;

void walk_setup(ClientData data, int) {
  const auto& job = *static_cast<const running_walk*>(data);
  Tcl_Time wait{0, job.done.load(std::memory_order_acquire) ? 0 : WALK_POLL_MICROSECONDS};
  Tcl_SetMaxBlockTime(&wait);
}

int walk_done_event(Tcl_Event*, int) {
  return 1;
}

// Queues an event once the walk is done, so that Tcl_DoOneEvent returns.
void walk_check(ClientData data, int) {
  const auto& job = *static_cast<const running_walk*>(data);
  if (!job.done.load(std::memory_order_acquire)) return;
  auto* event = static_cast<Tcl_Event*>(static_cast<void*>(Tcl_Alloc(sizeof(Tcl_Event))));
  event->proc = walk_done_event;
  Tcl_QueueEvent(event, TCL_QUEUE_TAIL);
}

// Tcl starts its notifier, a thread with a pipe of its own, the first time
// the event loop waits. The walk may take every free descriptor (under a
// low limit), and Tcl aborts when that pipe cannot be made; so a Browse
// before the event loop ever ran starts the notifier before the walk does.
void start_notifier() {
  const Tcl_Time no_wait{0, 0};
  Tcl_WaitForEvent(&no_wait);
}

// Starts the walk's thread and serves the window until the walk is done.
void serve_walk(running_walk& job) {
  start_notifier();
  keep_little_free_memory();
  std::thread walker;
  try {
    if (walk_thread_starting != nullptr) walk_thread_starting();
    walker = std::thread(walk_on_thread, std::ref(job));
  } catch (const std::exception& error) {
    job.outcome.failure = failure_text(std::string("no thread for the walk: ") + error.what());
    return;
  }
  while (!job.done.load(std::memory_order_acquire)) {
    Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_FILE_EVENTS | TCL_TIMER_EVENTS | TCL_IDLE_EVENTS);
  }
  walker.join();
}

// Shows the walk's counts so far in the progress label, and again every
// WALK_PROGRESS_MS while the walk runs.
void show_progress(window_walk& walk) {
  walk.progress_timer = nullptr;
  if (!walk.walking) return;
  eval_texts(walk.widgets.interp, {walk.widgets.total_size_label, "configure", "-text",
                                   walk_progress_text(walk.progress.read())});
  Tcl_ResetResult(walk.widgets.interp);
  walk.progress_timer =
      Tcl_CreateTimerHandler(WALK_PROGRESS_MS, callback_entry<window_walk, show_progress>, &walk);
}

// The one guard of a walk: takes the input lock, the event source and the
// walking mark, serves the walk, and gives all of them back on every way
// out of it; anything serving throws becomes the walk's failure. (A
// function, not a destructor, since giving them back calls Tcl.)
void hold_window_during(window_walk& walk, running_walk& job) noexcept {
  lock_input(walk);
  Tcl_CreateEventSource(walk_setup, walk_check, &job);
  walk.walking = true;
  walk.cancel.store(false);
  walk.progress.reset();
  show_progress(walk);
  try {
    serve_walk(job);
  } catch (...) {
    job.outcome.failure = current_failure();
  }
  walk.walking = false;
  if (walk.progress_timer != nullptr) Tcl_DeleteTimerHandler(walk.progress_timer);
  walk.progress_timer = nullptr;
  Tcl_DeleteEventSource(walk_setup, walk_check, &job);
  Tcl_DoWhenIdle(unlock_input_when_idle, &walk);
}

}  // namespace

walk_outcome run_walk(window_walk& walk, const scan_function& scan, const std::string& folder) {
  running_walk job;
  job.scan = &scan;
  job.folder = folder;
  job.options.progress = &walk.progress;
  job.options.cancel = &walk.cancel;
  hold_window_during(walk, job);
  return std::move(job.outcome);
}

std::string walk_progress_text(const scan_progress_counts& counts) {
  const auto counted = [](std::uint64_t count, const char* one, const char* many) {
    return decimal_text(count) + (count == 1 ? one : many);
  };
  return counted(counts.folders, " folder, ", " folders, ") +
         counted(counts.files, " file, ", " files, ") + format_size(counts.bytes) +
         " so far. Esc to cancel";
}

void cancel_walk_calls(window_walk& walk) {
  Tcl_CancelIdleCall(unlock_input_when_idle, &walk);
  if (walk.progress_timer != nullptr) Tcl_DeleteTimerHandler(walk.progress_timer);
  walk.progress_timer = nullptr;
  if (walk.input_locked) {
    Tk_RestrictEvents(walk.kept_restrict, walk.kept_restrict_data, &walk.kept_restrict_data);
    walk.input_locked = false;
  }
}
