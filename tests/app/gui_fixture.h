// A fresh main window in the test process, driven and read through Tcl.
#pragma once

#include <gtest/gtest.h>
#include <tcl.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "tests/support/temp_tree.h"

// Builds the main window in a new interpreter, in a temporary current
// folder, on a display of 96 dpi (tk scaling 4/3), with tk_chooseDirectory
// replaced by a procedure that returns the text given to browse() and keeps
// its arguments in ::test_chooser_args and its number of calls in
// ::test_chooser_calls.
class gui_test : public ::testing::Test {
 protected:
  static constexpr double SCALING_96_DPI = 96.0 / 72.0;

  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Builds the window afresh, in a new interpreter, with the display's tk
  // scaling set to scaling (pixels per point) first.
  void rebuild_window(double scaling);

  // Runs one command of the given words and returns its result; a failing
  // command fails the test.
  std::string eval(std::initializer_list<std::string_view> words);
  // Same with the words given as objects.
  std::string eval_objects(std::initializer_list<Tcl_Obj*> words);

  // Presses "Browse Folder" with the chooser answering answer ("" cancels),
  // then lets the event loop go idle, as it does after a real click.
  void browse(std::string_view answer);
  void browse(const std::filesystem::path& answer) { browse(std::string_view(answer.native())); }
  // Runs the current command of a column heading, as a click does.
  void click_heading(std::string_view column);
  // The rows of the table in display order, each as its three cell texts.
  std::vector<std::vector<std::string>> rows();
  // The top-level row ids in display order.
  std::vector<std::string> row_ids();
  // Inserts a row with the given cells at the end; returns its id.
  std::string insert_row(std::string_view folder, std::string_view count, std::string_view size);
  std::string label_text(const std::string& label);
  // Makes the next walk wait, on its own thread, until the window thread
  // has run the Tcl script (from a timer, as the event loop serves the
  // window during the walk); the walk then scans as usual.
  void run_during_next_walk(const std::string& script);
  // Makes the next walk, once window->browse.scan (as set now) has returned, wait
  // on its own thread until the Tcl expression condition, which the window
  // thread checks every few milliseconds as the event loop serves the
  // window during the walk, is true, or 60 s have passed; the walk then
  // ends as usual. condition_met tells which.
  void hold_next_walk_until(const std::string& condition);

  std::atomic<bool> condition_met{false};

  Tcl_Interp* interp = nullptr;
  main_window* window = nullptr;
  std::filesystem::path previous_cwd;
  temp_tree cwd;  // the current folder during the test
  std::atomic<bool> script_ran{false};
};
