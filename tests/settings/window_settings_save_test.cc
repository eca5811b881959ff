// Saving the geometry: the exact bytes, the round trip through a load, and
// that no failure loses the previous file or leaves a temporary one behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "settings/file_io.h"
#include "settings/window_settings.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

// The failure tests either build the whole expected message from this prefix or check that the
// output starts with it.
constexpr char SAVE_PREFIX[] = "Error saving window settings: ";
// Matches no geometry the tests save, so reading these exact bytes back proves that a failed save
// left the old file alone.
constexpr char PREVIOUS[] = R"({"width": 640, "height": 480, "x": 1, "y": 2})";

// The full output expected of a failed save: prefix, reason and a single newline.
std::string save_message(const std::string& text) {
  return SAVE_PREFIX + text + "\n";
}

// Saves the geometry through a fake window that reports it without an error, and returns what was
// printed; an empty result means success. The file lands in the current directory, so a caller
// needs a scoped_temp_cwd in place first.
std::string save(const window_geometry& geometry) {
  fake_window window;
  window.current = {geometry, {}};
  std::ostringstream out;
  save_window_settings(window.port(), out);
  return out.str();
}

TEST(save_window_settings, writes_one_exact_line) {
  const struct {
    window_geometry geometry;
    const char* bytes;
  } cases[] = {
      {{1024, 768, 10, 20}, R"({"width": 1024, "height": 768, "x": 10, "y": 20})"},
      {{800, 600, -5, -30}, R"({"width": 800, "height": 600, "x": -5, "y": -30})"},
      {{1, 1, 0, 0}, R"({"width": 1, "height": 1, "x": 0, "y": 0})"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.bytes);
    scoped_temp_cwd scratch;
    EXPECT_EQ(save(test.geometry), "");
    EXPECT_EQ(read_file(SETTINGS_FILE), test.bytes);
    // The settings file must be the sole entry, so a temporary file left by the save would fail
    // here.
    EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
  }
}

TEST(save_window_settings, replaces_a_longer_previous_file_whole) {
  scoped_temp_cwd scratch;
  // The old content is over 4096 bytes and the new one far shorter, so writing over it without
  // cutting the rest would leave a tail that the byte comparison catches.
  write_file(SETTINGS_FILE, std::string(4096, ' ') + PREVIOUS);

  EXPECT_EQ(save({2, 3, 4, 5}), "");

  EXPECT_EQ(read_file(SETTINGS_FILE), R"({"width": 2, "height": 3, "x": 4, "y": 5})");
  EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
}

TEST(save_window_settings, load_restores_what_was_saved) {
  const window_geometry cases[] = {
      {1024, 768, 10, 20}, {800, 600, -5, -30}, {300, 200, 0, 0}, {3840, 2160, -3840, 2160}};
  for (const window_geometry& geometry : cases) {
    // The plus signs are fixed separators and a negative offset keeps its own minus: 800, 600, -5,
    // -30 becomes "800x600+-5+-30".
    const std::string expected = std::to_string(geometry.width) + "x" +
                                 std::to_string(geometry.height) + "+" +
                                 std::to_string(geometry.x) + "+" + std::to_string(geometry.y);
    SCOPED_TRACE(expected);
    scoped_temp_cwd scratch;
    ASSERT_EQ(save(geometry), "");

    // A fresh window, so its requests can come from the load alone.
    fake_window window;
    std::ostringstream out;
    load_window_settings(window.port(), out);

    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(window.requests, strings{expected});
  }
}

TEST(save_window_settings, follows_the_current_directory) {
  scoped_temp_cwd first;
  ASSERT_EQ(save({1024, 768, 10, 20}), "");
  {
    // A nested empty directory: with no settings file there, a load requests nothing and prints
    // nothing. The block must close before the last load, which counts on being back in the first
    // directory.
    scoped_temp_cwd second;
    fake_window window;
    std::ostringstream out;
    load_window_settings(window.port(), out);
    EXPECT_EQ(window.requests, strings{});
    EXPECT_EQ(out.str(), "");
  }
  fake_window window;
  std::ostringstream out;
  load_window_settings(window.port(), out);
  EXPECT_EQ(window.requests, strings{"1024x768+10+20"});
}

// The message must stay on one line: in the second case the inner newline becomes a space and the
// trailing "\r\n" is dropped. An empty error text gets a general reason instead.
TEST(save_window_settings, window_error_keeps_the_previous_file) {
  const struct {
    const char* error;
    std::string output;
  } cases[] = {
      {"window is gone", save_message("window is gone")},
      {"bad window path name\n\".\"\r\n", save_message(R"(bad window path name ".")")},
      {"", save_message("cannot read the window geometry")},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.error);
    scoped_temp_cwd scratch;
    write_file(SETTINGS_FILE, PREVIOUS);
    fake_window window;
    window.current = {std::nullopt, test.error};
    std::ostringstream out;

    save_window_settings(window.port(), out);

    EXPECT_EQ(out.str(), test.output);
    EXPECT_EQ(read_file(SETTINGS_FILE), PREVIOUS);
    EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
  }
}

// A save killed before its rename leaves its temporary file; the next save
// removes it also when it writes the file in place (here: the file has a
// second name).
TEST(save_window_settings, a_save_in_place_removes_leftovers_of_ended_saves) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, PREVIOUS);
  // The hard link makes the write method visible: a rename over the first name would leave the
  // second one with the old content, while a write in place changes both.
  fs::create_hard_link(SETTINGS_FILE, "second name");
  // An id no process has: above Linux's largest, a multiple of 4 as on Windows.
  const std::string leftover = std::string(SETTINGS_FILE) + ".folder-analyzer-save-2147483000-0";
  write_file(leftover, PREVIOUS);

  EXPECT_EQ(save({1024, 768, 10, 20}), "");

  EXPECT_EQ(read_file("second name"), R"({"width": 1024, "height": 768, "x": 10, "y": 20})");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(current_entries(), (strings{SETTINGS_FILE, "second name"}));
}

// A save that cannot take the file's save lock, held elsewhere past the
// bounded wait, says so in words a person can act on, and keeps the file.
TEST(save_window_settings, a_file_locked_elsewhere_is_named_locked_and_kept) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, PREVIOUS);
  // Lives until the end of the test, so the lock is still held while the save tries to take it
  // through its own handle.
  native_file holder;
  ASSERT_FALSE(open_for_update(SETTINGS_FILE, holder));
  ASSERT_FALSE(lock_for_saving(holder));

  EXPECT_EQ(save({1024, 768, 10, 20}), save_message(std::string("cannot write ") + SETTINGS_FILE +
                                                    ": the file is locked by another program"));
  EXPECT_EQ(read_file(SETTINGS_FILE), PREVIOUS);
}

TEST(save_window_settings, folder_in_place_of_the_file_is_left_alone) {
  scoped_temp_cwd scratch;
  fs::create_directory(SETTINGS_FILE);
  write_file(fs::path(SETTINGS_FILE) / "inside", PREVIOUS);

  const std::string printed = save({1024, 768, 10, 20});

  // A result of 0 means the output starts with this text. The system's own reason follows and is
  // not compared, as its wording varies.
  EXPECT_EQ(printed.rfind(std::string(SAVE_PREFIX) + "cannot replace gui_settings.json: ", 0), 0u)
      << printed;
  // The first newline is also the last character, so exactly one line was printed. Empty output
  // would pass here, since both sides become npos, but it fails the prefix check above.
  EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
  EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
  EXPECT_EQ(read_file(fs::path(SETTINGS_FILE) / "inside"), PREVIOUS);
}

TEST(save_window_settings, unwritable_file_in_a_read_only_folder_is_left_alone) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, PREVIOUS);
  // Takes write permission from the folder, not from the file; on POSIX it is the folder's
  // permission that decides whether entries can be created or renamed.
  fs::permissions(".", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  // The child only probes and saves; its report carries the printed text back, and the parent does
  // the checking. Here "passed" means the save ran, not that its output was right.
  const child_report outcome = run_in_child([] {
    // Permission bits do not stop a user such as root, for whom the expected failure could not
    // occur.
    if (can_create_here()) {
      return child_report{child_report::kind::skipped,
                          "this user can write to a folder without write permission"};
    }
    return child_report{child_report::kind::passed, save({1024, 768, 10, 20})};
  });

  // Has to come before the assertion below, which would turn a skipped run into a failure.
  if (outcome.result == child_report::kind::skipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.result, child_report::kind::passed) << outcome.text;
  const std::string& printed = outcome.text;
  EXPECT_EQ(printed.rfind(SAVE_PREFIX, 0), 0u) << printed;
  EXPECT_NE(printed.find(": Permission denied\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
  EXPECT_EQ(read_file(SETTINGS_FILE), PREVIOUS);
  EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
}

}  // namespace
