// One walker: walks a piece of the tree depth-first on its own thread, with
// a stack of frames (the folders on its way down that still have subfolders
// to walk), keeps its share of the open-folder budget, finds closed folders
// again when it climbs back, and hands work over to idle walkers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/dir_reader.h"
#include "analysis/folder_names.h"
#include "analysis/folder_scan.h"
#include "analysis/walk_budget.h"
#include "analysis/walk_pool.h"

using frame_stack = std::vector<walk_frame>;

inline constexpr std::size_t NO_FRAME = SIZE_MAX;

// The folders one walker holds open: its open frames, its spare descriptor
// and whatever it is opening. The frame its work started from (the bottom
// of the stack) stays open unless the process runs out of descriptors, so
// that a closed frame can be found again from an open one; of the others, the deepest are open, and
// perhaps one kept open to hand work over from. Closing the shallowest other one makes room.
class held_folders {
 public:
  // A new piece of work, with limit folders open at most and open already.
  void reset(std::size_t limit, std::size_t open) {
    limit_ = limit;
    open_ = open;
    shallowest_open_ = 1;
  }
  bool full() const { return open_ >= limit_; }
  void opened() { ++open_; }
  void closed() { --open_; }
  // The frame at index is open again, or the stack shrank to index.
  void note_open_at(std::size_t index) {
    shallowest_open_ = std::max<std::size_t>(1, std::min(shallowest_open_, index));
  }
  std::size_t shallowest_open() const { return shallowest_open_; }
  // The process ran out of descriptors: make do with those open now.
  void shrink() { limit_ = std::max(WALKER_FOLDER_FLOOR, open_); }

  // Closes the shallowest open frame other than the bottom one (unless
  // bottom_too: the process is out of descriptors), the top one, source and
  // kept (kept only when it is the last choice). A frame with pending
  // subfolders records its identity first, so that the folder found again
  // later can be checked. False when there is none to close.
  bool close_one(frame_stack& stack, std::size_t source, std::size_t kept, bool bottom_too);

 private:
  std::size_t limit_ = WALKER_FOLDER_LIMIT;
  std::size_t open_ = 0;
  std::size_t shallowest_open_ = 1;  // no frame from 1 to this is open, but perhaps the kept one
};

class walker {
 public:
  // pool is null for a scan of one walker.
  // The walker counts what it walks into counts, and stops, throwing
  // scan_cancelled, at the next folder after *cancel (if given) is set.
  walker(work_pool* pool, folder_budget& budget, folder_names& names,
         scan_progress::walker_counters& counts, const std::atomic<bool>* cancel)
      : pool_(pool), budget_(budget), names_(names), counts_(counts), cancel_(cancel) {}

  // Visits the top folder and walks everything below it.
  void walk_top(const std::string& folder_path, std::vector<folder_row>* rows);

  // Walks the subtrees of a task handed over by another walker.
  void walk_handed(walk_task task);

  const scan_totals& totals() const { return totals_; }

 private:
  void walk_stack();
  void stop_if_cancelled() const;
  template <typename opener>
  folder_handle open_making_room(walk_step step, const char* name, std::size_t source,
                                 const folder_node* folder, folder_error& error, opener&& open);
  [[noreturn]] void fail_scan(const char* what, const folder_node* folder,
                              const std::error_code& reason) const;
  bool make_room(std::size_t source);
  void close_or_keep_as_spare(folder_handle handle);
  void visit(folder_handle folder, const folder_node* node, bool is_top);
  byte_sum size_files(const folder_handle& folder, std::uint64_t file_count);
  folder_error list(const folder_handle& folder, const folder_node* node);
  void climb();
  void find_again(folder_handle& route, std::size_t route_index);
  bool climb_by_parents(folder_handle& route, std::size_t route_index, folder_error& error);
  bool open_by_names(std::size_t anchor, folder_error& error);
  void close_finished_kept_frames();
  std::size_t hand_over_frame() const { return pool_ == nullptr ? NO_FRAME : shallowest_pending_; }
  void close_kept_frame(std::size_t index);
  bool hand_over_due() const { return walk_now() >= next_hand_over_; }
  void report_hand_over();
  void offer_work();
  bool split_off(walk_task& task);

  work_pool* pool_;
  folder_budget& budget_;
  folder_names& names_;
  scan_progress::walker_counters& counts_;
  const std::atomic<bool>* cancel_;
  std::vector<folder_row>* rows_ = nullptr;
  segment_list::iterator rows_segment_;
  frame_stack stack_;
  folder_handle spare_;  // a descriptor to give up when the process has none left
  held_folders held_;
  std::size_t shallowest_pending_ = 0;  // frames below this have no pending subfolders
  // No work is handed over before this; the top of the tree is handed over
  // from at once.
  std::chrono::steady_clock::time_point next_hand_over_;
  std::optional<std::chrono::steady_clock::time_point> handed_at_;  // in this piece of work
  folder_listing listing_;
  scan_totals totals_;
};
