#include "analysis/walker.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

#include "analysis/walk_hooks.h"
#include "analysis/walk_sizing.h"

void walker::walk_top(const std::string& folder_path, walk_segment* segment) {
  stop_if_cancelled();
  [[maybe_unused]] const bool reserved = budget_.try_reserve();
  assert(reserved && "the budget holds at least one walker's share, and the top walker is first");
  const budget_share share(budget_);
  segment_ = segment;
  if (pool_ != nullptr) {
    rows_segment_ = pool_->first_segment();
  }
  handed_at_.reset();
  frames_.start();
  held_limit_ = budget_.per_walker();
  held_ = 0;
  const folder_node* top_node = names_.add(nullptr, folder_path);
  folder_error error;
  folder_handle top = open_making_room(
      walk_step::open_top, "", NO_FRAME, top_node, error,
      [&](folder_error* failure) { return open_top_folder(folder_path, failure); });
  if (!top.is_open()) {
    fail_scan("cannot open folder", top_node, error.reason);
  }
  spare_ = duplicate_folder(top);
  if (spare_.is_open()) {
    opened();
  }
  visit(std::move(top), top_node, true);
  walk_stack();
  spare_.close();
  report_hand_over();
}

void walker::walk_handed(walk_task task) {
  const budget_share share(budget_);
  rows_segment_ = task.segment;
  segment_ = &*rows_segment_;
  frames_.start();
  frames_.push(std::move(task.first));
  spare_ = std::move(task.spare);
  held_limit_ = budget_.per_walker();
  held_ = 2;  // the task's folder and its spare
  handed_at_.reset();
  next_hand_over_ = walk_now() + pool_->hand_over_interval();
  walk_stack();
  spare_.close();
  report_hand_over();
}

void walker::walk_stack() {
  while (!frames_.empty()) {
    assert(held_ == frames_.open_count() + (spare_.is_open() ? 1 : 0) &&
           "a walker holds its open frames and its spare, no other descriptor, between folders");
    stop_if_cancelled();
    if (pool_ != nullptr && pool_->has_idle_walker() && hand_over_due()) {
      offer_work();
    }
    if (!frames_.top_has_pending()) {
      climb();
      continue;
    }
    assert(frames_.top_is_open() && "a frame is found again before the walk goes on from it");
    const folder_node* child = frames_.take_next();
    folder_error error;
    folder_handle handle =
        open_making_room(walk_step::open_subfolder, child->name.data(), frames_.size() - 1, child,
                         error, [&](folder_error* failure) {
                           return open_subfolder(frames_.top_handle(), child->name.data(), failure);
                         });
    if (handle.is_open()) {
      visit(std::move(handle), child, false);
    } else {
      leave_out_folder(child);
    }
  }
}

// Throws scan_cancelled when the scan's cancel flag is set, and
// walk_stopped when another walker failed, whose failure the scan throws
// (walk_pool.h). Both flags are read at every folder, and written once at
// most, so their cache lines stay shared by every core until then.
void walker::stop_if_cancelled() const {
  if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
    throw scan_cancelled();
  }
  if (pool_ != nullptr && pool_->stopped()) {
    throw walk_stopped();
  }
}

// Opens folder with open(error), from the frame at source (or from none),
// making room first when this walker holds all the folders it may. Running
// out of descriptors is not a reason to skip a folder: the walk closes its
// own shallower folders, or waits for other walkers to close theirs, and
// tries again; when none of that frees one, the scan fails, naming the
// folder. Gives an empty handle, and the reason in error, when the folder
// cannot be opened.
template <typename opener>
folder_handle walker::open_making_room(walk_step step, const char* name, std::size_t source,
                                       const folder_node* folder, folder_error& error,
                                       opener&& open) {
  if (holds_all_it_may()) {
    close_finished_kept_frames();
    if (frames_.close_shallowest(frame_stack::opening_from(source), kept_frame(),
                                 frame_stack::bottom_frame::stays_open)) {
      closed();
    } else if (spare_.is_open()) {
      spare_.close();  // rather than go beyond this walker's share
      closed();
    }
  }
  for (;;) {
    observe(step, name);
    error = {};
    folder_handle opened = open(&error);
    if (opened.is_open()) {
      this->opened();
      return opened;
    }
    if (error.failure != folder_failure::exhausted) {
      return {};
    }
    if (!make_room(source)) {
      fail_scan("cannot open folder", folder, error.reason);
    }
  }
}

void walker::fail_scan(const char* what, const folder_node* folder,
                       const std::error_code& reason) const {
  std::string message = std::string(what) + " \"";
  append_path_text(folder, message);
  message += '"';
  throw std::system_error(reason, message);
}

// After the process ran out of descriptors: closes one of this walker's
// folders and keeps to fewer from now on, or gives up its spare descriptor,
// or else waits for other walkers to close some. False when none of that can
// free one.
bool walker::make_room(std::size_t source) {
  close_finished_kept_frames();
  if (frames_.close_shallowest(frame_stack::opening_from(source), kept_frame(),
                               frame_stack::bottom_frame::stays_open) ||
      frames_.close_shallowest(frame_stack::opening_from(source), kept_frame(),
                               frame_stack::bottom_frame::may_close)) {
    closed();
    held_limit_ = std::max(WALKER_FOLDER_FLOOR, held_);  // make do with those open now
    return true;
  }
  if (spare_.is_open()) {
    spare_.close();
    closed();
    return true;
  }
  return budget_.wait_for_release();
}

// Closes a handle this walker no longer needs, or keeps it as its spare
// descriptor when it gave that up.
void walker::close_or_keep_as_spare(folder_handle handle) {
  if (!handle.is_open()) {
    return;
  }
  if (spare_.is_open()) {
    handle.close();
    closed();
  } else {
    spare_ = std::move(handle);
  }
}

// Lists folder, records its row and, when it has subfolders, pushes its
// frame. The top folder must be listed; any other that cannot be is skipped
// together with its subtree.
void walker::visit(folder_handle folder, const folder_node* node, bool is_top) {
  const folder_error error = list(folder, node);
  if (error.failure != folder_failure::none) {
    if (is_top) {
      fail_scan("cannot list folder", node, error.reason);
    }
    close_or_keep_as_spare(std::move(folder));
    leave_out_folder(node);
    return;
  }
  counts_.add_folder();
  std::uint64_t file_count = 0;
  std::vector<const folder_node*> subfolders;
  for (const listed_entry& entry : listing_.entries) {
    switch (entry.kind) {
      case entry_kind::folder:
        subfolders.push_back(names_.add(node, listing_.name(entry)));
        break;
      case entry_kind::linked_folder:
        break;
      case entry_kind::file:
        ++file_count;
        break;
    }
  }
  if (file_count > 0) {
    counts_.add_files(file_count);
    unsized_files unsized;
    const byte_sum total_size = size_files(folder, file_count, unsized);
    segment_->rows.push_back(folder_row{node, folder_result{file_count, total_size}});
    if (unsized.count > 0) {
      leave_out_files(node, unsized);
    }
    totals_.total_file_count += file_count;
    totals_.total_size += total_size;
  }
  if (subfolders.empty()) {
    close_or_keep_as_spare(std::move(folder));
    return;
  }
  walk_frame pushed;
  pushed.handle = std::move(folder);
  pushed.folder = node;
  pushed.subfolders = std::move(subfolders);
  frames_.push(std::move(pushed));
}

// Counts folder, which could not be listed or entered, as left out with
// its subtree, keeping its path when it is among the first.
void walker::leave_out_folder(const folder_node* folder) {
  left_out_list& left_out = segment_->left_out;
  ++left_out.folder_count;
  if (left_out.folder_paths.size() < LEFT_OUT_PATHS) {
    append_path_text(folder, left_out.folder_paths.emplace_back());
  }
}

// Counts the files of folder (listed in listing_) whose sizes could not be
// read, keeping the paths of the first.
void walker::leave_out_files(const folder_node* folder, const unsized_files& files) {
  left_out_list& left_out = segment_->left_out;
  left_out.file_count += files.count;
  for (const std::size_t index : files.first) {
    if (left_out.file_paths.size() >= LEFT_OUT_PATHS) {
      break;
    }
    std::string& path = left_out.file_paths.emplace_back();
    append_path_text(folder, path);
    if (!path.empty() && !is_path_separator(path.back())) {
      path += PATH_SEPARATOR;
    }
    path += listing_.name(listing_.entries[index]);
  }
}

// The sum of the sizes of the file_count files in listing_, the listing of
// folder. Where a file's size is learnt: on Windows while listing, from
// the listing's own record (listed_entry::size_known), so that
// size_of_entry only reads it back; on POSIX systems here, one fstatat per
// file, since the listing gives kinds but no sizes (only an entry the reader
// had to stat to learn its kind, a link or a file system that gives no
// kinds, comes with its size). The sizes of a huge folder's files are
// queried by idle walkers too. The bytes are counted batch by batch, so that the count moves during
// a huge folder as well.
byte_sum walker::size_files(const folder_handle& folder, std::uint64_t file_count,
                            unsized_files& unsized) {
  if (pool_ != nullptr && file_count >= SHARED_SIZING_MIN && pool_->has_idle_walker()) {
    const auto job = std::make_shared<sizing_job>(folder, listing_);
    if (pool_->share(job)) {
      observe(walk_step::share_sizing);
      job->work(counts_);
      pool_->withdraw(job);
      return job->total(unsized);
    }
  }
  byte_sum sum = 0;
  const std::size_t end = listing_.entries.size();
  for (std::size_t first = 0; first < end; first += SIZING_BATCH) {
    const byte_sum part =
        size_listed_files(folder, listing_, first, std::min(first + SIZING_BATCH, end), unsized);
    counts_.add_bytes(part);
    sum += part;
  }
  return sum;
}

// Lists folder into listing_, trying again when the process is short of
// descriptors or memory (a reader may need one to list); the scan fails when
// no room can be made. Returns why the folder cannot be listed, or no
// failure.
folder_error walker::list(const folder_handle& folder, const folder_node* node) {
  for (;;) {
    folder_error error;
    if (list_folder(folder, &listing_, &error)) {
      return {};
    }
    if (error.failure != folder_failure::exhausted) {
      return error;
    }
    if (!make_room(NO_FRAME)) {
      fail_scan("cannot list folder", node, error.reason);
    }
  }
}

// Leaves the top frame, whose subtrees are all walked, and the frames above
// it that have nothing left either. The frame left on top, if any, has
// subfolders still to walk; when its handle was closed, it is found again,
// or else left with them, and the climb goes on.
void walker::climb() {
  folder_handle route;
  std::size_t route_index = NO_FRAME;
  for (;;) {
    frames_.leave_finished(route, route_index, [this](folder_handle handle) {
      close_or_keep_as_spare(std::move(handle));
    });
    if (frames_.empty() || frames_.top_is_open()) {
      close_or_keep_as_spare(std::move(route));
      return;
    }
    if (find_again(route, route_index)) {
      return;
    }
    for (const folder_node* skipped : frames_.top_pending()) {
      leave_out_folder(skipped);
    }
    frames_.skip_top();  // as a folder is skipped that vanished before it was opened
  }
}

// Opens the top frame's folder again, which was closed to keep within the
// budget, by the cheaper of two ways: from the nearest open frame below it,
// by the names of the folders between (one open per level), or from route,
// the folder of the frame at route_index that the walk just left, through
// ".." (one open per level climbed; on a deep chain whose every level still
// has a subfolder to walk, that is one open where the names would take one
// per level from the nearest open frame). A folder reached through ".." is
// taken only when it is the folder that was closed; one reached by names
// also when that could not be told. Closes route either way. False when
// neither way finds it: it was moved, removed or made unsearchable, or
// another folder took its place, while the walk was below it; its
// subfolders still to walk are then skipped, as the subtree of a folder
// that vanished before it was opened is. Running out of descriptors or
// memory still fails the scan (open_making_room).
bool walker::find_again(folder_handle& route, std::size_t route_index) {
  const std::size_t target = frames_.size() - 1;
  const std::optional<std::size_t> anchor = frames_.open_below(target);
  const std::size_t by_names = anchor ? target - *anchor : SIZE_MAX;
  const std::size_t by_parents = route.is_open() ? route_index - target : SIZE_MAX;
  folder_error error;
  bool found = false;
  if (route.is_open() && (!anchor || by_names > by_parents)) {
    found = climb_by_parents(route, route_index, error);
  }
  close_or_keep_as_spare(std::exchange(route, folder_handle()));
  if (!found && anchor) {
    found = open_by_names(*anchor, error);
  }
  return found;
}

// Climbs from route, the folder of the frame at route_index, to the top
// frame's folder through "..", and puts it in the top frame when it is the
// folder that was closed there.
bool walker::climb_by_parents(folder_handle& route, std::size_t route_index, folder_error& error) {
  const std::size_t target = frames_.size() - 1;
  for (std::size_t level = route_index; level > target; --level) {
    folder_handle up =
        open_making_room(walk_step::open_parent, "..", NO_FRAME, frames_.folder_at(target), error,
                         [&](folder_error* failure) { return open_parent_folder(route, failure); });
    close_or_keep_as_spare(std::exchange(route, std::move(up)));
    if (!route.is_open()) {
      return false;
    }
  }
  return frames_.reopen_top(route, false);
}

// Opens the top frame's folder from the open frame at anchor by the names of
// the folders between, and puts it in the top frame unless it is known to be
// another folder than the one closed there.
bool walker::open_by_names(std::size_t anchor, folder_error& error) {
  const std::size_t target = frames_.size() - 1;
  folder_handle reached;
  for (std::size_t level = anchor + 1; level <= target; ++level) {
    const folder_handle& from = level == anchor + 1 ? frames_.handle_at(anchor) : reached;
    const folder_node* folder = frames_.folder_at(level);
    folder_handle next = open_making_room(
        walk_step::open_again, folder->name.data(), anchor, folder, error,
        [&](folder_error* failure) { return open_subfolder(from, folder->name.data(), failure); });
    close_or_keep_as_spare(std::exchange(reached, std::move(next)));
    if (!reached.is_open()) {
      return false;
    }
  }
  if (!frames_.reopen_top(reached, true)) {
    close_or_keep_as_spare(std::move(reached));
    return false;
  }
  return true;
}

// Moves the hand-over position past the frames with no subfolders left to
// walk, closing those that were kept open only to hand work over from, so
// that they hold no descriptor beyond the budget until the walk climbs back
// to them.
void walker::close_finished_kept_frames() {
  closed(frames_.pass_finished(pool_ != nullptr));
}

// At the end of a piece of work: tells the pool whether this walker's last
// hand-over in it only moved the walk to another walker.
void walker::report_hand_over() {
  if (handed_at_) {
    pool_->hand_over_ended(walk_now() - *handed_at_ < HAND_OVER_INTERVAL);
  }
}

// Hands part of this walker's pending subfolders to an idle walker: those
// of the shallowest frame that has any, which are the last this walker
// would walk and, near the top of the tree, the largest share of the work.
// Only a frame that is open is handed over, with a duplicate of its handle,
// so that the taker never has to find its folder again. The pool's lock is
// not taken when the only subfolder left is the one this walker opens next;
// otherwise, whether or not the pool took work (no walker may be idle any
// more, or no budget or descriptor left for a task), the next offer waits
// for the interval, so that a walker does not take the lock at every folder
// in vain.
void walker::offer_work() {
  close_finished_kept_frames();
  const std::size_t giver = frames_.shallowest_pending();
  if (giver >= frames_.size() || !frames_.is_open(giver)) {
    return;
  }
  if (giver + 1 == frames_.size() && frames_.pending_at(giver) < 2) {
    return;  // its one subfolder left is what this walker opens next
  }
  const bool handed =
      pool_->offer(rows_segment_, [this](walk_task& task) { return split_off(task); });
  const auto now = walk_now();
  if (handed) {
    handed_at_ = now;
  }
  next_hand_over_ = now + pool_->hand_over_interval();
}

// Moves the subfolders to hand over from the shallowest pending frame into
// task (frame_stack::split_off). Nothing is taken from the frame until the
// budget and the descriptors for the task are secured.
bool walker::split_off(walk_task& task) {
  const std::size_t index = frames_.shallowest_pending();
  if (!budget_.try_reserve()) {
    return false;
  }
  observe(walk_step::duplicate);
  const folder_handle& giver = frames_.handle_at(index);
  folder_handle handle = duplicate_folder(giver);
  folder_handle spare = handle.is_open() ? duplicate_folder(giver) : folder_handle();
  if (!spare.is_open()) {
    budget_.release();
    return false;
  }
  task.spare = std::move(spare);
  task.first.handle = std::move(handle);
  frames_.split_off(index, task.first);
  return true;
}
