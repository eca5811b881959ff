// One walker's frames: the folders on its way down that still have
// subfolders to walk, which of them are open, how a closed one is known
// again, and the positions the walker closes from and hands work over from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/dir_reader.h"
#include "analysis/folder_names.h"

inline constexpr std::size_t NO_FRAME = SIZE_MAX;

// What a frame knows of its folder's identity, which is read when its
// handle is closed with subfolders left.
enum class identity_record : std::uint8_t {
  not_read,    // the handle was never closed with subfolders left
  recorded,    // in walk_frame::identity
  unreadable,  // the platform could not tell it
};

// A folder on a walker's way down whose subfolders are still being walked.
struct walk_frame {
  folder_handle handle;  // may be closed to keep within the budget
  const folder_node* folder = nullptr;
  std::vector<const folder_node*> subfolders;  // in listing order
  std::size_t next = 0;                        // index of the next subfolder to walk
  folder_identity identity;                    // recorded when the handle is closed early
  identity_record record = identity_record::not_read;
  // Passed over, open, by close_shallowest as the frame a folder was being
  // opened from or the one kept to hand work over from: one of the open
  // frames that may lie below where closing starts.
  bool passed_open = false;

  bool has_pending() const { return next < subfolders.size(); }
  std::size_t pending() const { return subfolders.size() - next; }
};

// The frames of one walker's piece of work, the bottom one (index 0) the
// folder the work started from, the top one the folder it walks now.
//
// Invariants (check_invariants() asserts them wherever assertions are on:
// debug builds and the sanitized one):
// - Each frame above the bottom is the folder of the subfolder its frame
//   below took last: frames[i + 1].folder == frames[i].subfolders[next - 1].
// - No frame shallower than shallowest_pending() has subfolders left to
//   walk: the shallowest that has is the one work is handed over from.
// - Closing starts looking at shallowest_open_, at least 1 and at most the
//   number of frames (when there are any): the frames from 1 to below it,
//   the top one left out, are closed, but those closing passed over while
//   they were open, as the frame kept to hand work over from or the one a
//   folder was being opened from (marked passed_open). (The bottom frame stays open
//   unless the process runs out of descriptors, so that a closed frame can
//   be found again from an open one; of the others, the deepest are open.)
// - A frame closed while it still had subfolders to walk read its identity
//   first (recorded, or unreadable when the platform could not tell it), so
//   that the folder found again is checked against it.
// The walker counts the descriptors it holds; every operation that closes
// a frame says how many it closed.
class frame_stack {
 public:
  bool empty() const { return frames_.empty(); }
  std::size_t size() const { return frames_.size(); }

  // A new piece of work: no frame yet.
  void start();

  // Puts a folder just listed, with subfolders, on top.
  void push(walk_frame frame);

  // The top frame: whether it has subfolders left, its handle, and the next
  // subfolder to walk, taken from it.
  bool top_has_pending() const { return frames_.back().has_pending(); }
  bool top_is_open() const { return frames_.back().handle.is_open(); }
  const folder_handle& top_handle() const { return frames_.back().handle; }
  const folder_node* take_next() {
    walk_frame& top = frames_.back();
    return top.subfolders[top.next++];
  }

  // Of the frame at index: its folder, its handle, whether it is open, and
  // how many subfolders it has left.
  const folder_node* folder_at(std::size_t index) const { return frames_[index].folder; }
  const folder_handle& handle_at(std::size_t index) const { return frames_[index].handle; }
  bool is_open(std::size_t index) const { return frames_[index].handle.is_open(); }
  std::size_t pending_at(std::size_t index) const { return frames_[index].pending(); }

  // The frames whose handles are open; counts them all (for assertions).
  std::size_t open_count() const {
    return static_cast<std::size_t>(std::count_if(
        frames_.begin(), frames_.end(), [](const walk_frame& f) { return f.handle.is_open(); }));
  }

  // Leaves the frames on top that have no subfolders left. The handle of the
  // shallowest of them that was open becomes route, with its index in
  // route_index (the way back up through ".."); drop(handle) gets every
  // other handle given up, route's earlier one included.
  template <typename dropper>
  void leave_finished(folder_handle& route, std::size_t& route_index, dropper&& drop) {
    while (!frames_.empty() && !frames_.back().has_pending()) {
      walk_frame& finished = frames_.back();
      if (finished.handle.is_open()) {
        drop(std::exchange(route, std::move(finished.handle)));
        route_index = frames_.size() - 1;
      }
      frames_.pop_back();
    }
    shrunk();
  }

  // The subfolders the top frame has left to walk.
  std::span<const folder_node* const> top_pending() const {
    const walk_frame& top = frames_.back();
    return std::span<const folder_node* const>(top.subfolders).subspan(top.next);
  }

  // Leaves the top frame, closed, with the subfolders it has left: its
  // folder cannot be found again.
  void skip_top();

  // The nearest open frame below index, if any: where the folder at index
  // is found again from by its names.
  std::optional<std::size_t> open_below(std::size_t index) const;

  // Puts handle, the top frame's folder opened again, in the top frame when
  // it is the folder closed there (or, with unknown_ok, when that could not
  // be told), and returns true; else leaves handle as it is.
  bool reopen_top(folder_handle& handle, bool unknown_ok);

  // The frame a folder is being opened from, which must stay open, or
  // NO_FRAME.
  struct opening_from {
    explicit opening_from(std::size_t frame) : index(frame) {}
    std::size_t index;
  };
  // The frame kept open to hand work over from, closed only as the last
  // choice, or NO_FRAME.
  struct kept_for_hand_over {
    explicit kept_for_hand_over(std::size_t frame) : index(frame) {}
    std::size_t index;
  };
  // Whether the bottom frame may be closed: only when the process is out of
  // descriptors.
  enum class bottom_frame : std::uint8_t { stays_open, may_close };

  // Closes the shallowest open frame other than the bottom one (unless
  // bottom is may_close), the top one, the frame opening is from and
  // kept_frame (kept_frame only when it is the last choice), recording its
  // identity when it has subfolders left. False when there is none to close.
  bool close_shallowest(opening_from opening, kept_for_hand_over kept_frame, bottom_frame bottom);

  // The frame work is handed over from: the shallowest with subfolders
  // left, or size() when none has.
  std::size_t shallowest_pending() const { return shallowest_pending_; }

  // Moves shallowest_pending() past the frames with no subfolders left,
  // closing those (when close_kept) that were open only to hand work over
  // from, so that they hold no descriptor until the walk climbs back to
  // them. Returns how many it closed.
  std::size_t pass_finished(bool close_kept);

  // Moves into task, a frame for another walker (its handle the caller's to
  // set), the subfolders the frame at index hands over: all it has left,
  // or, from the top frame, which must have two or more, the second half
  // (the first half is what this walker opens next).
  void split_off(std::size_t index, walk_frame& task);

  // Asserts the invariants above (when assertions are on), printing
  // describe() first when one is broken.
  void check_invariants() const;

  // Empty when the invariants above hold; else which one is broken, and
  // where. Checked in every build (for the tests), not only where
  // assertions are on.
  std::string broken_invariant() const;

  // The frames, one line each from the bottom, and the positions closing
  // and handing over start from: what a failed check prints.
  std::string describe() const;

 private:
  // The stack shrank, or a frame was opened again.
  void shrunk();
  void opened_at(std::size_t index) {
    shallowest_open_ = std::max<std::size_t>(1, std::min(shallowest_open_, index));
  }

  std::vector<walk_frame> frames_;
  std::size_t shallowest_open_ = 1;
  std::size_t shallowest_pending_ = 0;
};
