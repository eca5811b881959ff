// One walker's frames on their own: which frame closing picks, how the
// position work is handed over from moves past finished frames, and what a
// hand-over takes, each followed by a check of the stack's invariants
// (frame_stack::broken_invariant, which every build has).
#include "analysis/frame_stack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "analysis/dir_reader.h"
#include "analysis/folder_names.h"
#include "tests/support/temp_tree.h"

namespace {

using opening_from = frame_stack::opening_from;
using kept_for_hand_over = frame_stack::kept_for_hand_over;
using bottom_frame = frame_stack::bottom_frame;

// close_shallowest(source, kept, bottom), which returns closes.
struct close_op {
  // Index of the frame a folder is being opened from. It has to stay open, so a call that finds no
  // other frame to close returns false.
  std::size_t source;
  // Index of the frame to spare while another can be closed, or NONE. It is a preference only:
  // with source 3, kept 1 and frame 2 already closed, frame 1 is closed after all.
  std::size_t kept;
  // Whether frame 0 is a candidate too. Even with may_close it stays open when it is the source.
  bottom_frame bottom;
  bool closes;
};
// pass_finished(close_kept), which returns closed.
struct pass_op {
  // With true, a finished frame that closing had spared is closed once the position moves past it;
  // with false it stays open.
  bool close_kept;
  // Number of frames the call is expected to close, not the number it moves past.
  std::size_t closed;
};
// split_off(index, task), which hands over handed subfolders.
struct split_op {
  std::size_t index;
  // A frame below the top gives all it has left, so 3 pending hand over 3. The top frame keeps the
  // first half, so 5 pending hand over 3 and leave 2.
  std::size_t handed;
};
using stack_op = std::variant<close_op, pass_op, split_op>;

struct stack_case {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  // One letter per frame from the bottom: O open, c closed (its identity
  // recorded first, as closing does).
  std::string handles;
  // Subfolders each frame has left to walk (beside, below the top, the one
  // its frame above is the folder of).
  std::vector<std::size_t> pending;
  // Run in order on one stack, so each operation starts from the state the one before it left.
  std::vector<stack_op> ops;
  // After the operations: the frames' handles as above, and where work is
  // handed over from.
  std::string handles_after;
  // Index of the lowest frame with subfolders left, or the number of frames when none has any:
  // three finished frames give 3, one past the top's index 2.
  std::size_t shallowest_pending_after;
};

constexpr std::size_t NONE = NO_FRAME;

// For example, OOOO with pending 0, 1, 1, 1, source 3 and kept 1: closing spares frame 1 and takes
// frame 2, giving OOcO. Splitting frame 1 hands over its one subfolder and finishes it.
// pass_finished(true) then moves past frames 0 and 1, closes the spared frame 1 and returns 1,
// which leaves OccO with frame 2 as the lowest that has work.
const stack_case CASES[] = {
    {"closes_the_shallowest_open_frame_above_the_bottom",
     "OOOO",
     {1, 1, 1, 1},
     {close_op{3, NONE, bottom_frame::stays_open, true}},
     "OcOO",
     0},
    {"skips_closed_frames_and_the_frame_opened_from",
     "OcOOO",
     {1, 1, 1, 1, 1},
     {close_op{2, NONE, bottom_frame::stays_open, true}},
     "OcOcO",
     0},
    {"passes_over_the_kept_frame_while_another_is_open",
     "OOOO",
     {0, 1, 1, 1},
     {close_op{3, 1, bottom_frame::stays_open, true}},
     "OOcO",
     0},
    {"closes_the_kept_frame_only_as_the_last_choice",
     "OOcO",
     {0, 1, 1, 1},
     {close_op{3, 1, bottom_frame::stays_open, true},
      close_op{3, 1, bottom_frame::stays_open, false}},
     "OccO",
     0},
    {"never_closes_the_frame_opened_from",
     "OOcO",
     {1, 1, 1, 1},
     {close_op{1, NONE, bottom_frame::stays_open, false}},
     "OOcO",
     0},
    {"keeps_the_bottom_and_the_top_of_two_frames",
     "OO",
     {1, 1},
     {close_op{1, NONE, bottom_frame::stays_open, false}},
     "OO",
     0},
    {"closes_the_bottom_when_it_may",
     "OOO",
     {1, 1, 1},
     {close_op{2, NONE, bottom_frame::may_close, true}},
     "cOO",
     0},
    {"keeps_the_bottom_when_it_is_opened_from",
     "OcO",
     {1, 1, 1},
     {close_op{0, NONE, bottom_frame::may_close, false}},
     "OcO",
     0},
    {"moves_past_finished_frames_and_keeps_open_ones_above_where_closing_starts",
     "OOOO",
     {0, 0, 2, 1},
     {pass_op{true, 0}},
     "OOOO",
     2},
    {"closes_a_finished_kept_frame_below_where_closing_starts",
     "OOOO",
     {0, 1, 1, 1},
     {close_op{3, 1, bottom_frame::stays_open, true}, split_op{1, 1}, pass_op{true, 1}},
     "OccO",
     2},
    {"leaves_a_finished_kept_frame_open_without_a_pool",
     "OOOO",
     {0, 1, 1, 1},
     {close_op{3, 1, bottom_frame::stays_open, true}, split_op{1, 1}, pass_op{false, 0}},
     "OOcO",
     2},
    {"hands_over_all_that_a_lower_frame_has_left",
     "OOO",
     {3, 1, 2},
     {split_op{0, 3}, pass_op{true, 0}},
     "OOO",
     1},
    {"hands_over_the_second_half_of_the_top_frame",
     "OO",
     {0, 5},
     {pass_op{true, 0}, split_op{1, 3}},
     "OO",
     1},
    {"stops_at_the_top_frame_when_nothing_is_left", "OOO", {0, 0, 0}, {pass_op{true, 0}}, "OOO", 3},
};

class frame_stack_cases : public testing::TestWithParam<stack_case> {};

// Writes the handles in the notation of stack_case, so that a mismatch shows which frame differs.
std::string handle_letters(const frame_stack& frames) {
  std::string letters;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    letters += frames.is_open(i) ? 'O' : 'c';
  }
  return letters;
}

TEST_P(frame_stack_cases, keep_their_invariants) {
  const stack_case& test = GetParam();
  // The loop below indexes pending by the positions in handles, so a shorter list would be read
  // past its end.
  ASSERT_EQ(test.handles.size(), test.pending.size());
  const temp_tree tree;
  const std::string top = text_of(tree.root());
  // Owns the nodes the frames point to, so it is declared before the stack and outlives it.
  folder_names names;
  frame_stack frames;
  frames.start();
  const folder_node* folder = names.add(nullptr, top);
  for (std::size_t i = 0; i < test.handles.size(); ++i) {
    const bool is_top = i + 1 == test.handles.size();
    walk_frame frame;
    frame.folder = folder;
    // Every frame opens the same real folder. The operations need real handles, but the folders
    // named "below" and "beside" exist only as nodes.
    frame.handle = open_top_folder(top);
    ASSERT_TRUE(frame.handle.is_open());
    const folder_node* next_folder = nullptr;
    if (!is_top) {
      next_folder = names.add(folder, "below " + std::to_string(i));
      frame.subfolders.push_back(next_folder);
      // The folder of the frame above counts as already taken, so a pending count of 2 gives three
      // subfolders with next at 1.
      frame.next = 1;
    }
    for (std::size_t k = 0; k < test.pending[i]; ++k) {
      frame.subfolders.push_back(names.add(folder, "beside " + std::to_string(k)));
    }
    if (test.handles[i] == 'c') {
      // The identity is read through the open handle, so this must come before close().
      ASSERT_TRUE(read_folder_identity(frame.handle, &frame.identity));
      frame.record = identity_record::recorded;
      frame.handle.close();
    }
    frames.push(std::move(frame));
    // The next frame stands for the subfolder just marked as taken, which links the frames into
    // one path.
    folder = next_folder;
  }
  // Checked before any operation, so that a failure here points to the case's setup and not to the
  // stack's operations.
  ASSERT_EQ(frames.broken_invariant(), "") << frames.describe();
  for (std::size_t step = 0; step < test.ops.size(); ++step) {
    const stack_op& op = test.ops[step];
    if (const auto* close = std::get_if<close_op>(&op)) {
      EXPECT_EQ(frames.close_shallowest(opening_from(close->source),
                                        kept_for_hand_over(close->kept), close->bottom),
                close->closes)
          << "step " << step << "\n"
          << frames.describe();
    } else if (const auto* pass = std::get_if<pass_op>(&op)) {
      EXPECT_EQ(frames.pass_finished(pass->close_kept), pass->closed) << "step " << step << "\n"
                                                                      << frames.describe();
    } else if (const auto* split = std::get_if<split_op>(&op)) {
      // A fresh task for each split, so its size counts only what this call handed over.
      walk_frame task;
      frames.split_off(split->index, task);
      EXPECT_EQ(task.subfolders.size(), split->handed) << "step " << step;
      EXPECT_EQ(task.folder, frames.folder_at(split->index)) << "step " << step;
      // Nothing in the task has been taken yet, so whoever walks it starts at its first subfolder.
      EXPECT_EQ(task.next, 0U) << "step " << step;
    }
    // Stops at the first broken step, since later steps would run on a stack that is already
    // wrong.
    ASSERT_EQ(frames.broken_invariant(), "") << "step " << step << "\n" << frames.describe();
  }
  EXPECT_EQ(handle_letters(frames), test.handles_after) << frames.describe();
  EXPECT_EQ(frames.shallowest_pending(), test.shallowest_pending_after) << frames.describe();
}

INSTANTIATE_TEST_SUITE_P(frame_stack, frame_stack_cases, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<stack_case>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A frame closed with subfolders left has read its identity; one closed with
// none left needs none.
TEST(frame_stack, a_frame_closed_with_subfolders_left_records_its_identity) {
  const temp_tree tree;
  const std::string top = text_of(tree.root());
  folder_names names;
  frame_stack frames;
  frames.start();
  const folder_node* parent = names.add(nullptr, top);
  for (std::size_t i = 0; i < 4; ++i) {
    walk_frame frame;
    frame.folder = parent;
    frame.handle = open_top_folder(top);
    const folder_node* below = names.add(parent, "below");
    // The top frame lists no subfolder; the node made for it in the last round goes unused.
    if (i + 1 < 4) {
      frame.subfolders.push_back(below);
      frame.next = 1;
    }
    // Only frame 2 has a subfolder left: it lists two and has taken one, while frames 0 and 1 have
    // taken their only one.
    if (i == 2) {
      frame.subfolders.push_back(names.add(parent, "beside"));
    }
    frames.push(std::move(frame));
    parent = below;
  }
  // Takes frame 1, the lowest above the bottom; the same call again takes frame 2, as frame 1 is
  // closed by then.
  ASSERT_TRUE(frames.close_shallowest(opening_from(3), kept_for_hand_over(NO_FRAME),
                                      bottom_frame::stays_open));
  ASSERT_TRUE(frames.close_shallowest(opening_from(3), kept_for_hand_over(NO_FRAME),
                                      bottom_frame::stays_open));
  EXPECT_EQ(handle_letters(frames), "OccO");
  EXPECT_EQ(frames.broken_invariant(), "") << frames.describe();
  const std::string described = frames.describe();
  EXPECT_NE(described.find("2 closed 1/2 subfolders taken, identity recorded"), std::string::npos)
      << described;
  // This would also pass if describe() changed its wording; the check above, which needs the same
  // wording to be present, guards against that.
  EXPECT_EQ(described.find("1 closed 1/1 subfolders taken, identity"), std::string::npos)
      << described;
}

}  // namespace
