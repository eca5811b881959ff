/*
 * Keeps a walker's way down as a vector of frames plus two positions, so that neither closing a
 * folder nor finding work to hand over searches from the bottom each time. close_shallowest moves
 * the closing position up as it gives up handles; reopening a frame or shrinking the stack moves
 * it back down. A frame closed early with subfolders left records its folder's identity, and
 * reopen_top compares that before it accepts a new handle. Successful changes to the frames end in
 * check_invariants, which does nothing under NDEBUG.
 */
#include "analysis/frame_stack.h"

#include <cassert>
#include <cstdio>

void frame_stack::start() {
  frames_.clear();
  shallowest_open_ = 1;
  shallowest_pending_ = 0;
}

void frame_stack::push(walk_frame frame) {
  frames_.push_back(std::move(frame));
  // With three frames and nothing left to walk, shallowest_pending_ is 3, which is the index the
  // new frame gets.
  shallowest_pending_ = std::min(shallowest_pending_, frames_.size() - 1);
  check_invariants();
}

void frame_stack::shrunk() {
  // Both positions may now point past the end, so they are pulled back to the new size; on an
  // empty stack closing still starts at 1.
  opened_at(frames_.size());
  shallowest_pending_ = std::min(shallowest_pending_, frames_.size());
  check_invariants();
}

void frame_stack::skip_top() {
  frames_.pop_back();
  shrunk();
}

std::optional<std::size_t> frame_stack::open_below(std::size_t index) const {
  for (std::size_t i = index; i-- > 0;) {
    if (frames_[i].handle.is_open()) {
      return i;
    }
  }
  return std::nullopt;
}

bool frame_stack::reopen_top(folder_handle& handle, bool unknown_ok) {
  walk_frame& top = frames_.back();
  folder_identity identity;
  // A recorded identity must be read again and match, whatever unknown_ok says; unknown_ok decides
  // only when there is nothing to compare.
  const bool same = top.record == identity_record::recorded
                        ? read_folder_identity(handle, &identity) && identity == top.identity
                        : unknown_ok;
  if (!same) {
    return false;
  }
  top.handle = std::move(handle);
  // Closing has to start no higher than this frame again, or its open handle would be overlooked.
  opened_at(frames_.size() - 1);
  check_invariants();
  return true;
}

bool frame_stack::close_shallowest(opening_from opening, kept_for_hand_over kept_frame,
                                   bottom_frame bottom) {
  const std::size_t source = opening.index;
  const std::size_t kept = kept_frame.index;
  const bool bottom_too = bottom == bottom_frame::may_close;
  if (frames_.size() < (bottom_too ? 2 : 3)) {
    return false;  // the walker's own folder, and mostly the bottom frame, stay open
  }
  const std::size_t top = frames_.size() - 1;
  std::size_t i = std::max<std::size_t>(shallowest_open_, 1);
  if (bottom_too && source != 0 && kept != 0 && frames_[0].handle.is_open()) {
    i = 0;
  }
  // Passed-over frames are marked because the closing position moves beyond them while they are
  // open. With frames 0 to 4 open, source 1 and no kept frame, frame 1 is marked, frame 2 is
  // closed and closing next starts at 2.
  while (i < top && (i == source || i == kept || !frames_[i].handle.is_open())) {
    if (frames_[i].handle.is_open()) {
      frames_[i].passed_open = true;
    }
    ++i;
  }
  shallowest_open_ = i;
  if (i >= top) {
    // Nothing else is left to close, so the kept frame goes, unless it is the top, the source,
    // already closed, or a bottom frame that must stay open. NO_FRAME fails the kept >= top test.
    if ((kept == 0 && !bottom_too) || kept >= top || kept == source ||
        !frames_[kept].handle.is_open()) {
      return false;
    }
    i = kept;
  }
  walk_frame& closing = frames_[i];
  if (i == 0) {
    shallowest_open_ = 1;
  }
  // The identity is read through the handle, so this must come before the close. One recorded at
  // an earlier close is kept.
  if (closing.has_pending() && closing.record != identity_record::recorded) {
    closing.record = read_folder_identity(closing.handle, &closing.identity)
                         ? identity_record::recorded
                         : identity_record::unreadable;
  }
  closing.handle.close();
  check_invariants();
  return true;
}

std::size_t frame_stack::pass_finished(bool close_kept) {
  std::size_t closed = 0;
  while (shallowest_pending_ < frames_.size() && !frames_[shallowest_pending_].has_pending()) {
    const std::size_t index = shallowest_pending_;
    walk_frame& passed = frames_[index];
    // An open frame below where closing starts was passed over earlier, and close_shallowest would
    // reach it only as the kept frame. Open frames from shallowest_open_ up are left to it.
    if (close_kept && index > 0 && index + 1 < frames_.size() && index < shallowest_open_ &&
        passed.handle.is_open()) {
      passed.handle.close();
      ++closed;
    }
    ++shallowest_pending_;
  }
  check_invariants();
  return closed;
}

void frame_stack::split_off(std::size_t index, walk_frame& task) {
  walk_frame& giver = frames_[index];
  std::size_t split = giver.next;
  if (index + 1 == frames_.size()) {
    assert(giver.pending() >= 2);
    // With five left, the giver keeps two and hands over three; with two, each side gets one.
    split += giver.pending() / 2;
  }
  task.folder = giver.folder;
  const auto from = giver.subfolders.begin() + static_cast<std::ptrdiff_t>(split);
  task.subfolders.assign(from, giver.subfolders.end());
  // Entries before next stay, since the frame above is checked against subfolders[next - 1].
  // shallowest_pending_ is not moved here; pass_finished does that.
  giver.subfolders.erase(from, giver.subfolders.end());
  check_invariants();
}

void frame_stack::check_invariants() const {
#ifndef NDEBUG
  const std::string broken = broken_invariant();
  if (!broken.empty()) {
    std::fprintf(stderr, "frame_stack: %s\n%s", broken.c_str(), describe().c_str());
  }
  assert(broken.empty() && "frame_stack's invariants (see frame_stack.h)");
#endif
}

std::string frame_stack::broken_invariant() const {
  const auto at = [](const char* what, std::size_t index) {
    return std::string(what) + " (frame " + std::to_string(index) + ")";
  };
  if (shallowest_open_ < 1 || shallowest_open_ > std::max<std::size_t>(frames_.size(), 1)) {
    return "closing starts outside the frames";
  }
  if (shallowest_pending_ > frames_.size()) {
    return "handing over starts outside the frames";
  }
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const walk_frame& frame = frames_[i];
    if (frame.next > frame.subfolders.size()) {
      return at("a frame walked past its subfolders", i);
    }
    // Testing next < 1 first keeps next - 1 from wrapping around.
    if (i + 1 < frames_.size() &&
        (frame.next < 1 || frames_[i + 1].folder != frame.subfolders[frame.next - 1])) {
      return at("a frame is not the folder its frame below took last", i + 1);
    }
    if (i < shallowest_pending_ && frame.has_pending()) {
      return at("a frame below where work is handed over from has subfolders left", i);
    }
    if (i >= 1 && i < shallowest_open_ && i + 1 < frames_.size() && frame.handle.is_open() &&
        !frame.passed_open) {
      return at("a frame below where closing starts is open, and was not passed over open", i);
    }
    if (!frame.handle.is_open() && frame.has_pending() &&
        frame.record == identity_record::not_read) {
      return at("a frame closed with subfolders left did not read its identity", i);
    }
  }
  return {};
}

std::string frame_stack::describe() const {
  std::string text = "frames: " + std::to_string(frames_.size()) + ", closing starts at " +
                     std::to_string(shallowest_open_) + ", work is handed over from " +
                     std::to_string(shallowest_pending_) + "\n";
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const walk_frame& frame = frames_[i];
    text += "  " + std::to_string(i) + (frame.handle.is_open() ? " open   " : " closed ");
    text += std::to_string(frame.next) + "/" + std::to_string(frame.subfolders.size()) +
            " subfolders taken";
    switch (frame.record) {
      case identity_record::not_read:
        break;
      case identity_record::recorded:
        text += ", identity recorded";
        break;
      case identity_record::unreadable:
        text += ", identity unreadable";
        break;
    }
    if (frame.passed_open) {
      text += ", passed over open";
    }
    if (frame.folder != nullptr) {
      text += ": ";
      text += frame.folder->name;
    }
    text += '\n';
  }
  return text;
}
