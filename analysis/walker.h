// One walker: walks a piece of the tree depth-first on its own thread, with
// a stack of frames (frame_stack.h: the folders on its way down that still
// have subfolders to walk), keeps to its share of the open-folder budget,
// finds closed folders again when it climbs back, and hands work over to
// idle walkers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/dir_reader.h"
#include "analysis/folder_names.h"
#include "analysis/frame_stack.h"
#include "analysis/walk_budget.h"
#include "analysis/walk_hooks.h"
#include "analysis/walk_pool.h"
#include "analysis/walk_results.h"
#include "analysis/walk_sizing.h"

// Thrown by a walker that stops because another failed; the pool keeps the
// first failure, which the scan throws, so this one is never seen outside.
class walk_stopped : public std::exception {
 public:
  const char* what() const noexcept override { return "walk stopped after another walker failed"; }
};

class walker {
 public:
  // pool is null for a scan of one walker.
  // The walker counts what it walks into counts, and stops, throwing
  // scan_cancelled, at the next folder after *cancel (if given) is set, and,
  // throwing walk_stopped, at the next folder after another walker failed.
  walker(work_pool* pool, folder_budget& budget, folder_names& names,
         scan_progress::walker_counters& counts, const std::atomic<bool>* cancel)
      : pool_(pool), budget_(budget), names_(names), counts_(counts), cancel_(cancel) {}

  // Visits the top folder and walks everything below it.
  // Its rows, and what it leaves out, go to segment.
  void walk_top(const std::string& folder_path, walk_segment* segment);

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
  void leave_out_folder(const folder_node* folder);
  void leave_out_files(const folder_node* folder, const unsized_files& files);
  byte_sum size_files(const folder_handle& folder, std::uint64_t file_count,
                      unsized_files& unsized);
  folder_error list(const folder_handle& folder, const folder_node* node);
  void climb();
  bool find_again(folder_handle& route, std::size_t route_index);
  bool climb_by_parents(folder_handle& route, std::size_t route_index, folder_error& error);
  bool open_by_names(std::size_t anchor, folder_error& error);
  void close_finished_kept_frames();
  // The frame kept open to hand work over from, when there is a pool.
  frame_stack::kept_for_hand_over kept_frame() const {
    return frame_stack::kept_for_hand_over(pool_ == nullptr ? NO_FRAME
                                                            : frames_.shallowest_pending());
  }
  // The descriptors this walker holds against its share of the budget: its
  // open frames, its spare and what it is opening or climbing with.
  bool holds_all_it_may() const { return held_ >= held_limit_; }
  void opened() { ++held_; }
  void closed(std::size_t count = 1) { held_ -= count; }
  bool hand_over_due() const { return walk_now() >= next_hand_over_; }
  void report_hand_over();
  void offer_work();
  bool split_off(walk_task& task);

  // Constant after construction.
  work_pool* const pool_;
  folder_budget& budget_;
  folder_names& names_;
  scan_progress::walker_counters& counts_;
  const std::atomic<bool>* const cancel_;

  walk_segment* segment_ = nullptr;  // where this piece's rows go
  segment_list::iterator rows_segment_;
  frame_stack frames_;
  folder_handle spare_;  // a descriptor to give up when the process has none left
  std::size_t held_ = 0;
  std::size_t held_limit_ = WALKER_FOLDER_LIMIT;  // fewer after the process ran out
  // No work is handed over before this; the top of the tree is handed over
  // from at once.
  std::chrono::steady_clock::time_point next_hand_over_;
  std::optional<std::chrono::steady_clock::time_point> handed_at_;  // in this piece of work
  folder_listing listing_;
  scan_totals totals_;
};
