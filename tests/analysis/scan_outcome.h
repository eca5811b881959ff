// Test helpers shared by the folder scan tests of every platform: the rows
// and totals of one scan, and a reference walk to compare them with.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analysis/folder_scan.h"
#include "analysis/walk_hooks.h"

// The separator the walk puts between a folder and a name.
inline constexpr char SEPARATOR = static_cast<char>(std::filesystem::path::preferred_separator);

// Path texts are UTF-8 on Windows and the file system's own bytes elsewhere,
// which is what the UTF-8 forms of a path give on each: the text of path, and
// the path of text.
std::string text_of(const std::filesystem::path& path);
std::filesystem::path path_of(std::string_view text);

// The rows and totals of one scan.
struct scan_outcome {
  folder_row_list rows;
  scan_totals totals;

  friend bool operator==(const scan_outcome&, const scan_outcome&) = default;
};

scan_outcome scan(const std::string& folder, unsigned threads = 1);

// The default options with the given number of walkers.
scan_options with_threads(unsigned threads);

// The walk done the obvious way with std::filesystem, recursively, in the
// order the listing gives: what the scan must produce on trees of moderate
// depth. Takes and gives path texts as the scan does (UTF-8 on Windows).
// Links to folders are neither counted nor walked; a link to a file counts
// with its target's size; a folder that cannot be listed is skipped.
scan_outcome reference_scan(const std::string& folder);

// The rows from first on ordered by path text, those before first as they
// are.
folder_row_list sorted_by_path(const folder_row_list& rows, std::size_t first);

// Text of a whole outcome, one row per line, for failure messages.
std::string describe(const scan_outcome& outcome);

// A tree of random shape, as a plan to make with any tree maker: each folder
// below the top or below a random folder made before it ("d0/d5/d9"), each
// holding between least_files and most_files files ("d0/f0", ...) of up to
// largest bytes. The same seed gives the same plan.
struct random_tree_plan {
  struct file {
    std::string relative;
    std::uint64_t size = 0;
  };
  std::vector<std::string> folders;  // parents before their subfolders
  std::vector<file> files;
};
random_tree_plan plan_random_tree(std::uint32_t seed, int folder_count, int least_files,
                                  int most_files, std::uint64_t largest);

// While it lives, holds the walkers of every scan at known steps, so that a
// test sees what the walk decides rather than what the scheduler happens to
// do: the walker of the thread that made it (the one that starts at the top)
// at each folder it opens, until every other walker waits for work or is
// held; each other walker at each subfolder it opens, until the first one
// waits for work; a walker that shares a huge folder's sizing, until another
// walker has helped with a shared sizing. Every hand-over is due at once (the walk's clock
// jumps an hour at each reading). A walker held for 20 s is let go and the
// test fails, naming what it waited for. Waiting means: idle, with no task
// handed over for it.
class held_walkers {
 public:
  explicit held_walkers(unsigned walkers);
  ~held_walkers();
  held_walkers(const held_walkers&) = delete;
  held_walkers& operator=(const held_walkers&) = delete;

  // The walkers that have opened a folder or taken work so far.
  std::size_t busy_walkers() const;
  // Hand-overs of work by walkers that were handed their own work.
  int handed_on() const;
  // Batches of a shared sizing taken by walkers other than its owner.
  int helped() const;

 private:
  void on_step(walk_step step);
  bool may_go(std::thread::id self, walk_step step) const;
  void hold(std::thread::id self, walk_step step, std::unique_lock<std::mutex>& lock);

  const std::thread::id top_;
  const unsigned walkers_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::thread::id> waiting_;
  std::set<std::thread::id> held_;
  std::set<std::thread::id> busy_;
  int handed_on_ = 0;
  int unclaimed_ = 0;  // tasks handed over and not yet taken
  int helpers_ = 0;    // times walkers took batches of a shared sizing
  bool gave_up_ = false;
  walk_observer observer_;
  walk_clock clock_;
  std::chrono::steady_clock::time_point clock_time_;
};
