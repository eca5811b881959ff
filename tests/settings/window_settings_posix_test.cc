// The settings file among POSIX file-system features: links, permission
// bits, owners, FIFOs, devices, sparse files, and processes killed while
// saving.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "settings/file_io.h"
#include "settings/window_settings.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

constexpr char PREVIOUS[] = R"({"width": 640, "height": 480, "x": 1, "y": 2})";
constexpr char SAVED[] = R"({"width": 1024, "height": 768, "x": 10, "y": 20})";
constexpr window_geometry SAVED_GEOMETRY{1024, 768, 10, 20};
constexpr uid_t NOBODY = 65534;

std::string save_output() {
  fake_window window;
  window.current = {SAVED_GEOMETRY, {}};
  std::ostringstream out;
  save_window_settings(window.port(), out);
  return out.str();
}

// What a load printed and requested, as one text.
std::string load_outcome() {
  fake_window window;
  std::ostringstream out;
  load_window_settings(window.port(), out);
  std::string text = out.str();
  for (const std::string& request : window.requests) text += "request " + request + "\n";
  return text;
}

struct stat status_of(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path.string());
  return status;
}

std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The name of a temporary file that the save of a process that has ended
// left behind.
std::string leftover_of_an_ended_process() {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  if (ended < 0 || ::waitpid(ended, nullptr, 0) != ended) throw std::runtime_error("fork");
  return std::string(SETTINGS_FILE) + ".folder-analyzer-save-" + std::to_string(ended) + "-0";
}

void write_previous(const std::string& name) {
  write_file(name, PREVIOUS);
}

// Runs body in a child with the rights of this process and a time limit,
// and fails the test unless the child passes.
void expect_passes_in_time(const std::function<child_report()>& body, unsigned seconds) {
  const child_report outcome = run_in_child(body, child_rights::as_started, seconds);
  EXPECT_EQ(outcome.result, child_report::kind::passed) << outcome.text;
}

TEST(load_window_settings, reads_only_a_regular_file_of_bounded_size) {
  const struct {
    const char* name;
    std::function<void()> make;
    std::string message;
  } cases[] = {
      {"FIFO without a writer", [] { ASSERT_EQ(::mkfifo(SETTINGS_FILE, 0644), 0); },
       "gui_settings.json is not a regular file"},
      {"link to an endless device", [] { fs::create_symlink("/dev/zero", SETTINGS_FILE); },
       "gui_settings.json is not a regular file"},
      {"link to a pseudo-file that says 0 bytes and goes on",
       [] { fs::create_symlink("/proc/self/pagemap", SETTINGS_FILE); },
       "gui_settings.json is larger than 1048576 bytes"},
      {"sparse file of 1 TB",
       [] {
         write_file(SETTINGS_FILE, "{}");
         fs::resize_file(SETTINGS_FILE, std::uintmax_t{1} << 40);
       },
       "gui_settings.json is larger than 1048576 bytes"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    scoped_temp_cwd scratch;
    test.make();
    // Reading any of these whole would block or run out of memory; the
    // child fails if it has not finished in time.
    const child_report outcome = run_in_child(
        [] {
          return child_report{child_report::kind::passed, load_outcome()};
        },
        child_rights::as_started, 20);
    ASSERT_EQ(outcome.result, child_report::kind::passed) << outcome.text;
    EXPECT_EQ(outcome.text,
              "Error loading window settings: " + test.message + "\nrequest 800x600\n");
  }
}

// A FIFO swapped in for the file at any moment of a load must not block it:
// what is read is what was opened and examined.
TEST(load_window_settings, file_swapped_for_a_fifo_never_blocks) {
  scoped_temp_cwd scratch;
  expect_passes_in_time(
      [] {
        std::atomic<bool> done{false};
        std::thread swapper([&] {
          for (unsigned round = 0; !done; ++round) {
            if (round % 2 == 0) {
              write_file("next", R"({"width": 640})");
            } else {
              (void)::mkfifo("next", 0644);
            }
            std::error_code ignored;
            fs::rename("next", SETTINGS_FILE, ignored);
          }
        });
        std::string unexpected;
        for (int load = 0; load < 300 && unexpected.empty(); ++load) {
          const std::string outcome = load_outcome();
          if (outcome != "request 640x600+100+100\n" &&
              outcome !=
                  "Error loading window settings: gui_settings.json is not a regular file\n"
                  "request 800x600\n" &&
              !outcome.empty()) {
            unexpected = outcome;
          }
        }
        done = true;
        swapper.join();
        return child_report{
            unexpected.empty() ? child_report::kind::passed : child_report::kind::failed,
            unexpected};
      },
      30);
}

// With PREVIOUS as the settings file, whose lock a child takes and never
// gives up (as a saver stopped in the middle would), runs action in that
// child and fails the test unless it gives expected within 10 s.
void expect_with_the_lock_never_given_up(const std::function<std::string()>& action,
                                         const std::string& expected) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, PREVIOUS);
  expect_passes_in_time(
      [&] {
        const int holder = ::open(SETTINGS_FILE, O_RDONLY | O_CLOEXEC);
        if (holder < 0 || ::flock(holder, LOCK_EX) != 0) {
          return child_report{child_report::kind::failed, "cannot hold the lock"};
        }
        const std::string outcome = action();
        return child_report{
            outcome == expected ? child_report::kind::passed : child_report::kind::failed, outcome};
      },
      10);
}

// A lock that is never given up delays a load by a bounded time, after
// which the file is read anyway.
TEST(load_window_settings, a_lock_never_given_up_delays_the_load_only_briefly) {
  expect_with_the_lock_never_given_up(load_outcome, "request 640x480+1+2\n");
}

// A save that cannot take the lock within the bounded wait leaves the file
// as it was and says why in words a person can act on, instead of waiting
// for ever on close.
TEST(save_window_settings, a_lock_never_given_up_fails_the_save_and_keeps_the_file) {
  expect_with_the_lock_never_given_up([] { return save_output() + read_file(SETTINGS_FILE); },
                                      "Error saving window settings: cannot write " +
                                          std::string(SETTINGS_FILE) +
                                          ": the file is locked by another program\n" + PREVIOUS);
}

// How long another saver holds the lock in the tests below: well within the
// wait of a load or a save, so both must outlast it.
constexpr std::chrono::milliseconds BRIEF_HOLD{300};

// With during_hold as the settings file, holds its save lock (as another
// process saving in place does) from before action until BRIEF_HOLD later,
// then calls before_release, still holding it, and gives the lock up.
// Returns what action returned.
std::string with_the_lock_held_briefly(const std::string& during_hold,
                                       const std::function<void()>& before_release,
                                       const std::function<std::string()>& action) {
  write_file(SETTINGS_FILE, during_hold);
  const int holder = ::open(SETTINGS_FILE, O_RDWR | O_CLOEXEC);
  if (holder < 0 || ::flock(holder, LOCK_EX) != 0) {
    ADD_FAILURE() << "cannot hold the lock: " << std::strerror(errno);
    if (holder >= 0) ::close(holder);
    return {};
  }
  std::thread releaser([&] {
    std::this_thread::sleep_for(BRIEF_HOLD);
    before_release();
    ::close(holder);
  });
  std::string outcome = action();
  releaser.join();
  return outcome;
}

// A load that finds the file locked by a save in place waits until the save
// is done and reads the whole new text, not the half-written one.
TEST(load_window_settings, waits_for_a_save_that_holds_the_lock_briefly) {
  scoped_temp_cwd scratch;
  const std::string half_written = std::string(SAVED).substr(0, 20);
  const std::string outcome = with_the_lock_held_briefly(
      half_written, [] { write_file(SETTINGS_FILE, SAVED); }, load_outcome);
  EXPECT_EQ(outcome, "request 1024x768+10+20\n");
}

// A save that finds the file locked by another save waits for it and then
// saves; it writes nothing while the other one holds the lock.
TEST(save_window_settings, waits_for_another_save_that_holds_the_lock_briefly) {
  scoped_temp_cwd scratch;
  std::string under_the_lock;
  const std::string printed = with_the_lock_held_briefly(
      PREVIOUS, [&] { under_the_lock = read_file(SETTINGS_FILE); }, save_output);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(under_the_lock, PREVIOUS) << "the save wrote while another one held the lock";
  EXPECT_EQ(read_file(SETTINGS_FILE), SAVED);
}

// A load started by a save standing at its padded step, and whether it had
// finished before the save went on.
struct load_during_save {
  std::thread loader;
  std::atomic<bool> finished{false};
  std::string outcome;
  bool finished_under_the_lock = false;
};
load_during_save* during_save = nullptr;

void start_a_load_at_the_padded_step(save_step step) {
  if (step != save_step::padded) return;
  load_during_save& load = *during_save;
  load.loader = std::thread([&load] {
    load.outcome = load_outcome();
    load.finished = true;
  });
  // The save stands here for BRIEF_HOLD, well within the load's wait for
  // the lock: a load that waits cannot be done before the save goes on, one
  // that does not wait is done long before.
  const auto until = std::chrono::steady_clock::now() + BRIEF_HOLD;
  while (!load.finished && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  load.finished_under_the_lock = load.finished;
}

// A load started while a save in place stands between its padded text and
// the cut waits for the save and reads the file it leaves.
TEST(load_window_settings, a_load_during_a_save_in_place_waits_for_it) {
  scoped_temp_cwd scratch;
  write_file("other_name.json", R"({"width": 640, "height": 480, "x": 1, "y": 2, "c": "older"})");
  fs::create_hard_link("other_name.json", SETTINGS_FILE);
  load_during_save load;
  during_save = &load;
  save_step_reached = start_a_load_at_the_padded_step;
  const std::string printed = save_output();
  save_step_reached = nullptr;
  ASSERT_TRUE(load.loader.joinable()) << "the save was not written in place";
  load.loader.join();
  during_save = nullptr;

  EXPECT_EQ(printed, "");
  EXPECT_FALSE(load.finished_under_the_lock) << "the load read the file while a save held its lock";
  EXPECT_EQ(load.outcome, "request 1024x768+10+20\n");
}

TEST(save_window_settings, writes_the_file_a_link_names) {
  const struct {
    const char* name;
    strings links;  // each link in the scratch folder and what it points to
    const char* target;
    bool target_exists;
  } cases[] = {
      {"relative link to a file elsewhere",
       {SETTINGS_FILE, "dotfiles/settings.json"},
       "dotfiles/settings.json",
       true},
      {"chain of two links",
       {SETTINGS_FILE, "middle", "middle", "dotfiles/settings.json"},
       "dotfiles/settings.json",
       true},
      {"dangling link: its target is created",
       {SETTINGS_FILE, "dotfiles/settings.json"},
       "dotfiles/settings.json",
       false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    scoped_temp_cwd scratch;
    fs::create_directory("dotfiles");
    if (test.target_exists) write_file(test.target, PREVIOUS);
    for (std::size_t at = 0; at + 1 < test.links.size(); at += 2) {
      fs::create_symlink(test.links[at + 1], test.links[at]);
    }

    EXPECT_EQ(save_output(), "");

    EXPECT_EQ(read_file(test.target), SAVED);
    for (std::size_t at = 0; at + 1 < test.links.size(); at += 2) {
      EXPECT_TRUE(fs::is_symlink(test.links[at])) << test.links[at];
      EXPECT_EQ(fs::read_symlink(test.links[at]), test.links[at + 1]);
    }
    EXPECT_EQ(entries_of("dotfiles"), strings{"settings.json"});
  }
  // An absolute link, to a folder outside the scratch folder.
  scoped_temp_cwd elsewhere;
  write_file("settings.json", PREVIOUS);
  scoped_temp_cwd scratch;
  fs::create_symlink(elsewhere.path() / "settings.json", SETTINGS_FILE);
  EXPECT_EQ(save_output(), "");
  EXPECT_EQ(read_file(elsewhere.path() / "settings.json"), SAVED);
  EXPECT_TRUE(fs::is_symlink(SETTINGS_FILE));
  EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
  EXPECT_EQ(entries_of(elsewhere.path()), strings{"settings.json"});
}

// In a sticky folder that everyone may write, such as /tmp, another user's
// link could aim the save at any file of this user. The save follows a link
// there only as Linux does where fs.protected_symlinks is set (the link is
// this user's or the folder owner's), whatever this machine sets it to; a
// link elsewhere, or one the rule allows, is followed as before.
TEST(save_window_settings, follows_no_other_users_link_in_a_shared_folder) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to set up";
  const uid_t me = ::geteuid();
  const std::string refused =
      "Error saving window settings: cannot follow the link gui_settings.json: Permission "
      "denied\n";
  const struct {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool link_on_the_way;  // the settings name is this user's link through the other link
    std::string printed;
  } cases[] = {
      {"another user's link in a sticky folder everyone may write", 01777, me, NOBODY, false,
       refused},
      {"another user's folder link on the way", 01777, me, NOBODY, true,
       "Error saving window settings: cannot follow the link shared: Permission denied\n"},
      {"this user's own link there", 01777, me, me, false, ""},
      {"the link of the folder's owner", 01777, NOBODY, NOBODY, false, ""},
      {"another user's link in a folder that is not sticky", 0777, me, NOBODY, false, ""},
      {"another user's link in a sticky folder only its owner may write", 01755, me, NOBODY, false,
       ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    scoped_temp_cwd victim;
    write_file("settings.json", PREVIOUS);
    scoped_temp_cwd scratch;
    if (test.link_on_the_way) {
      fs::create_directory_symlink(victim.path(), "shared");
      ASSERT_EQ(::lchown("shared", test.link_owner, test.link_owner), 0);
      fs::create_symlink("shared/settings.json", SETTINGS_FILE);
    } else {
      fs::create_symlink(victim.path() / "settings.json", SETTINGS_FILE);
      ASSERT_EQ(::lchown(SETTINGS_FILE, test.link_owner, test.link_owner), 0);
    }
    ASSERT_EQ(::chown(".", test.folder_owner, test.folder_owner), 0);
    ASSERT_EQ(::chmod(".", test.folder_mode), 0);
    const strings before = current_entries();

    EXPECT_EQ(save_output(), test.printed);

    EXPECT_EQ(read_file(victim.path() / "settings.json"), test.printed.empty() ? SAVED : PREVIOUS);
    EXPECT_EQ(current_entries(), before);
    EXPECT_EQ(entries_of(victim.path()), strings{"settings.json"});
    EXPECT_TRUE(fs::is_symlink(SETTINGS_FILE));
  }
}

// The load follows a link in a shared folder by the same rule as a save,
// whatever fs.protected_symlinks says: another user's link there is not
// followed, so that it cannot show this user's window where that user
// chooses, nor learn through the window what a file of this user holds.
TEST(load_window_settings, follows_no_other_users_link_in_a_shared_folder) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to set up";
  const struct {
    const char* name;
    uid_t link_owner;
    std::string outcome;
  } cases[] = {
      {"another user's link", NOBODY,
       "Error loading window settings: cannot follow the link gui_settings.json: Permission "
       "denied\nrequest 800x600\n"},
      {"this user's own link", ::geteuid(), "request 640x480+1+2\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    scoped_temp_cwd victim;
    write_file("settings.json", PREVIOUS);
    scoped_temp_cwd scratch;
    fs::create_symlink(victim.path() / "settings.json", SETTINGS_FILE);
    ASSERT_EQ(::lchown(SETTINGS_FILE, test.link_owner, test.link_owner), 0);
    ASSERT_EQ(::chmod(".", 01777), 0);

    EXPECT_EQ(load_outcome(), test.outcome);
    EXPECT_EQ(read_file(victim.path() / "settings.json"), PREVIOUS);
  }
}

// In a sticky folder that everyone may write, a file of another user (not
// the folder's owner) is not written, whatever fs.protected_regular says:
// that user chose its place and may read what is written there, or have
// made it to catch this user's save. The save says so and changes nothing.
// The file of the folder's owner, or one in a folder without the rule, is
// written as before.
TEST(save_window_settings, writes_no_other_users_file_in_a_shared_folder) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to set up";
  const uid_t me = ::geteuid();
  const std::string refused =
      "Error saving window settings: cannot write gui_settings.json: Permission denied\n";
  const struct {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t file_owner;
    std::string printed;
  } cases[] = {
      {"another user's file in a sticky folder everyone may write", 01777, me, NOBODY, refused},
      {"this user's own file there", 01777, me, me, ""},
      {"the file of the folder's owner", 01777, NOBODY, NOBODY, ""},
      {"another user's file in a folder that is not sticky", 0777, me, NOBODY, ""},
      {"another user's file in a sticky folder only its owner may write", 01755, me, NOBODY, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    scoped_temp_cwd scratch;
    write_file(SETTINGS_FILE, PREVIOUS);
    ASSERT_EQ(::chmod(SETTINGS_FILE, 0666), 0);
    ASSERT_EQ(::chown(SETTINGS_FILE, test.file_owner, test.file_owner), 0);
    ASSERT_EQ(::chown(".", test.folder_owner, test.folder_owner), 0);
    ASSERT_EQ(::chmod(".", test.folder_mode), 0);
    const struct stat before = status_of(SETTINGS_FILE);

    EXPECT_EQ(save_output(), test.printed);

    EXPECT_EQ(read_file(SETTINGS_FILE), test.printed.empty() ? SAVED : PREVIOUS);
    EXPECT_EQ(status_of(SETTINGS_FILE).st_uid, test.file_owner);
    if (!test.printed.empty()) {
      EXPECT_EQ(status_of(SETTINGS_FILE).st_ino, before.st_ino);
      EXPECT_EQ(status_of(SETTINGS_FILE).st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
  }
  // Reached through a link of this user's own, from a folder of its own.
  scoped_temp_cwd shared;
  write_file("settings.json", PREVIOUS);
  ASSERT_EQ(::chown("settings.json", NOBODY, NOBODY), 0);
  ASSERT_EQ(::chmod("settings.json", 0666), 0);
  ASSERT_EQ(::chmod(".", 01777), 0);
  scoped_temp_cwd scratch;
  fs::create_symlink(shared.path() / "settings.json", SETTINGS_FILE);
  EXPECT_EQ(save_output(), "Error saving window settings: cannot write " +
                               (shared.path() / "settings.json").string() +
                               ": Permission denied\n");
  EXPECT_EQ(read_file(shared.path() / "settings.json"), PREVIOUS);
  EXPECT_EQ(entries_of(shared.path()), strings{"settings.json"});
}

// Starts a process of uid 65534 in the current folder that runs prepare
// once and then swap over and over, until the test ends it (end_swapper),
// and waits (bounded) until ready_name exists.
pid_t start_swapper(void (*prepare)(const fs::path& victim), void (*swap)(), const fs::path& victim,
                    const char* ready_name) {
  const pid_t swapper = ::fork();
  if (swapper < 0) throw std::runtime_error("fork");
  if (swapper == 0) {
    ::alarm(120);  // a bound should the test never end it
    if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) {
      ::_exit(2);
    }
    prepare(victim);
    for (;;) swap();
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat ready {};
  while (::lstat(ready_name, &ready) != 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return swapper;
}

// Ends the swapper and says whether it was still swapping.
bool end_swapper(pid_t swapper) {
  ::kill(swapper, SIGKILL);
  int status = 0;
  return ::waitpid(swapper, &status, 0) == swapper && WIFSIGNALED(status);
}

// Saves thousands of times, and more until each of wanted has been printed
// (bounded), so that the swaps fell between saves of every kind. Returns
// how many saves printed each text.
std::map<std::string, int> save_until_each_is_met(const strings& wanted) {
  constexpr int SAVES = 4000;
  constexpr int MOST_SAVES = 200000;
  std::map<std::string, int> printed;
  for (int save = 0; save < MOST_SAVES; ++save) {
    ++printed[save_output()];
    if (save >= SAVES && std::all_of(wanted.begin(), wanted.end(), [&](const std::string& text) {
          return printed.count(text) != 0;
        })) {
      break;
    }
  }
  return printed;
}

// The victim's file is as it was: the same file, never written.
void expect_untouched(const fs::path& victim_file, const struct stat& before) {
  EXPECT_EQ(read_file(victim_file), PREVIOUS);
  const struct stat after = status_of(victim_file);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(entries_of(victim_file.parent_path()), strings{"settings.json"});
}

// Another user who keeps swapping the settings name in a shared folder
// between a file of its own and its own link to a file of this user must
// not get that file written, however the swaps fall between the steps of a
// save: what the save examines is what it uses. The other user is a child
// process with uid 65534, swapping as fast as it can while this one saves
// thousands of times.
TEST(save_window_settings, a_name_swapped_by_another_user_never_reaches_this_users_file) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user needs root to set up";
  scoped_temp_cwd victim;
  write_file("settings.json", PREVIOUS);
  const fs::path victim_file = victim.path() / "settings.json";
  const struct stat victim_before = status_of(victim_file);
  scoped_temp_cwd scratch;
  ASSERT_EQ(::chmod(".", 01777), 0);

  static fs::path link_target;
  link_target = victim_file;
  // Saves start once the other user's name is there: a save into an empty
  // folder would make the name this user's, which the other cannot replace.
  const pid_t swapper = start_swapper(
      [](const fs::path&) {},
      [] {
        (void)::unlink("link.next");
        if (::symlink(link_target.c_str(), "link.next") == 0) {
          (void)::rename("link.next", SETTINGS_FILE);
        }
        const int fd = ::open("file.next", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0) {
          (void)::write(fd, PREVIOUS, std::strlen(PREVIOUS));
          ::close(fd);
          (void)::rename("file.next", SETTINGS_FILE);
        }
      },
      victim_file, SETTINGS_FILE);
  const strings refusals = {
      "Error saving window settings: cannot follow the link gui_settings.json: Permission "
      "denied\n",
      "Error saving window settings: cannot write gui_settings.json: Permission denied\n",
      "Error saving window settings: cannot write gui_settings.json: Too many levels of symbolic "
      "links\n"};
  const std::map<std::string, int> printed = save_until_each_is_met({refusals[0], refusals[1]});
  ASSERT_TRUE(end_swapper(swapper)) << "the other user's process could not start";

  expect_untouched(victim_file, victim_before);
  for (const auto& [text, count] : printed) {
    EXPECT_NE(std::find(refusals.begin(), refusals.end(), text), refusals.end())
        << count << " saves printed: " << text;
  }
  EXPECT_EQ(printed.count(refusals[0]), 1U) << "the save never met the other user's link";
  EXPECT_EQ(printed.count(refusals[1]), 1U) << "the save never met the other user's file";
}

// The same for a folder on the way: this user's settings name is a link of
// its own into a folder that another user keeps exchanging with that
// user's link to a folder of this user. A save may write the other user's
// file in the other user's folder, where this user's link leads, but never
// reaches this user's folder.
TEST(save_window_settings, a_folder_swapped_by_another_user_never_leads_to_this_users_file) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user needs root to set up";
  scoped_temp_cwd victim;
  write_file("settings.json", PREVIOUS);
  const fs::path victim_file = victim.path() / "settings.json";
  const struct stat victim_before = status_of(victim_file);
  scoped_temp_cwd scratch;
  ASSERT_EQ(::chmod(".", 01777), 0);
  fs::create_symlink("shared/settings.json", SETTINGS_FILE);
  // Whether this system exchanges two names at once.
  fs::create_directory("probe_a");
  fs::create_symlink("probe_a", "probe_b");
  if (::renameat2(AT_FDCWD, "probe_a", AT_FDCWD, "probe_b", RENAME_EXCHANGE) != 0) {
    GTEST_SKIP() << "no RENAME_EXCHANGE here: " << std::strerror(errno);
  }
  fs::remove("probe_a");
  fs::remove("probe_b");

  const pid_t swapper = start_swapper(
      [](const fs::path& target) {
        (void)::mkdir("folder.next", 0755);
        write_file("folder.next/settings.json", PREVIOUS);
        (void)::symlink(target.parent_path().c_str(), "link.next");
        (void)::rename("folder.next", "shared");
      },
      [] { (void)::renameat2(AT_FDCWD, "shared", AT_FDCWD, "link.next", RENAME_EXCHANGE); },
      victim_file, "shared");
  const std::string refused =
      "Error saving window settings: cannot follow the link shared: Permission denied\n";
  const std::map<std::string, int> printed = save_until_each_is_met({refused, ""});
  ASSERT_TRUE(end_swapper(swapper)) << "the other user's process could not start";

  expect_untouched(victim_file, victim_before);
  for (const auto& [text, count] : printed) {
    EXPECT_TRUE(text == refused || text.empty()) << count << " saves printed: " << text;
  }
  EXPECT_EQ(printed.count(refused), 1U) << "the save never met the other user's link";
  EXPECT_EQ(printed.count(""), 1U) << "the save never met the other user's folder";
}

// Another user who makes, in a shared folder, the temporary names that the
// next saves would pick cannot stop them: the names are not predictable.
// The names are learnt from a save of the child's own, then the next few
// hundred by the old counting scheme are made by uid 65534.
TEST(save_window_settings, temporary_names_made_in_advance_do_not_block_a_save) {
  scoped_temp_cwd scratch;
  ASSERT_EQ(::chmod(".", 01777), 0);
  write_file(SETTINGS_FILE, PREVIOUS);
  const child_report outcome = run_in_child(
      [] {
        static std::string temporary;
        save_step_reached = [](save_step step) {
          if (step != save_step::named) return;
          for (const std::string& name : current_entries()) {
            if (name.rfind(std::string(SETTINGS_FILE) + ".", 0) == 0) temporary = name;
          }
        };
        std::string printed = save_output();
        save_step_reached = nullptr;
        const std::size_t dash = temporary.rfind('-');
        if (!printed.empty() || dash == std::string::npos) {
          return child_report{child_report::kind::failed, "first save: " + printed + temporary};
        }
        const unsigned long last = std::stoul(temporary.substr(dash + 1));
        strings made;
        for (unsigned long next = last + 1; next <= last + 500; ++next) {
          made.push_back(temporary.substr(0, dash + 1) + std::to_string(next));
          write_file(made.back(), "");
          if (::geteuid() == 0 && ::chown(made.back().c_str(), NOBODY, NOBODY) != 0) {
            return child_report{child_report::kind::failed, "chown"};
          }
        }
        printed = save_output();
        if (read_file(SETTINGS_FILE) != SAVED) printed += "not saved";
        for (const std::string& name : made) {
          if (!fs::exists(name) || fs::file_size(name) != 0) printed += name + " changed";
        }
        return child_report{child_report::kind::passed, printed};
      },
      child_rights::as_started, 60);
  ASSERT_EQ(outcome.result, child_report::kind::passed) << outcome.text;
  EXPECT_EQ(outcome.text, "");
}

// A rename would give the settings name a new file and leave every other
// name of the old one with the old text; written in place, all names share
// the new text.
TEST(save_window_settings, keeps_a_hard_link_whole) {
  scoped_temp_cwd scratch;
  fs::create_directory("dotfiles");
  write_file("dotfiles/settings.json", PREVIOUS);
  fs::create_hard_link("dotfiles/settings.json", SETTINGS_FILE);

  EXPECT_EQ(save_output(), "");

  EXPECT_EQ(read_file("dotfiles/settings.json"), SAVED);
  EXPECT_TRUE(fs::equivalent("dotfiles/settings.json", SETTINGS_FILE));
  EXPECT_EQ(fs::hard_link_count(SETTINGS_FILE), 2u);
  EXPECT_EQ(current_entries(), (strings{"dotfiles", SETTINGS_FILE}));
}

TEST(save_window_settings, keeps_the_mode_and_owner) {
  for (const mode_t mode : {0600u, 0640u, 0664u, 0604u}) {
    SCOPED_TRACE(mode);
    scoped_temp_cwd scratch;
    write_file(SETTINGS_FILE, PREVIOUS);
    ASSERT_EQ(::chmod(SETTINGS_FILE, mode), 0);

    EXPECT_EQ(save_output(), "");

    EXPECT_EQ(read_file(SETTINGS_FILE), SAVED);
    EXPECT_EQ(status_of(SETTINGS_FILE).st_mode & 07777, mode);
  }
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  // Root may write anyone's file; the file stays theirs.
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, PREVIOUS);
  ASSERT_EQ(::chown(SETTINGS_FILE, NOBODY, NOBODY), 0);
  EXPECT_EQ(save_output(), "");
  EXPECT_EQ(read_file(SETTINGS_FILE), SAVED);
  EXPECT_EQ(status_of(SETTINGS_FILE).st_uid, NOBODY);
  EXPECT_EQ(status_of(SETTINGS_FILE).st_gid, NOBODY);
}

TEST(save_window_settings, leaves_a_file_it_may_not_write_alone) {
  const struct {
    const char* name;
    mode_t mode;
    bool owned_by_the_child;
  } cases[] = {
      {"read-only file", 0444, true},
      {"file of another user", 0644, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    scoped_temp_cwd scratch;
    // The folder is the child's, so that only the file's own bits decide.
    write_file(SETTINGS_FILE, PREVIOUS);
    ASSERT_EQ(::chmod(SETTINGS_FILE, test.mode), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown(".", NOBODY, NOBODY), 0);
      if (test.owned_by_the_child) {
        ASSERT_EQ(::chown(SETTINGS_FILE, NOBODY, NOBODY), 0);
      }
    } else if (!test.owned_by_the_child) {
      GTEST_SKIP() << "a file of another user needs root to set up";
    }
    const struct stat before = status_of(SETTINGS_FILE);

    const child_report outcome = run_in_child([] {
      return child_report{child_report::kind::passed, save_output()};
    });

    if (outcome.result == child_report::kind::skipped) GTEST_SKIP() << outcome.text;
    ASSERT_EQ(outcome.result, child_report::kind::passed) << outcome.text;
    EXPECT_EQ(outcome.text,
              "Error saving window settings: cannot write gui_settings.json: Permission denied\n");
    EXPECT_EQ(read_file(SETTINGS_FILE), PREVIOUS);
    const struct stat after = status_of(SETTINGS_FILE);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
  }
}

TEST(save_window_settings, writes_in_place_in_a_read_only_folder) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, std::string(100, ' ') + PREVIOUS);
  ASSERT_EQ(::chmod(SETTINGS_FILE, 0640), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(SETTINGS_FILE, NOBODY, NOBODY), 0);
  }
  ASSERT_EQ(::chmod(".", 0555), 0);

  const child_report outcome = run_in_child([] {
    if (can_create_here()) {
      return child_report{child_report::kind::skipped,
                          "this user can write to a folder without write permission"};
    }
    return child_report{child_report::kind::passed, save_output()};
  });

  if (outcome.result == child_report::kind::skipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.result, child_report::kind::passed) << outcome.text;
  EXPECT_EQ(outcome.text, "");
  EXPECT_EQ(read_file(SETTINGS_FILE), SAVED);
  EXPECT_EQ(status_of(SETTINGS_FILE).st_mode & 07777, 0640u);
  EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
}

// The step at which the save in a child process kills itself.
save_step kill_at = save_step::created;

bool nameless_files_work_here() {
#ifdef O_TMPFILE
  const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return ::access("/proc/self/fd", X_OK) == 0;
#else
  return false;
#endif
}

// Killed at any step, a save leaves the previous file or the new one, whole;
// what else it leaves is a temporary file of the dead process, which the
// next save removes. Until the temporary file has a name there is none.
TEST(save_window_settings, killed_save_leaves_nothing_the_next_save_keeps) {
  for (const save_step step : {save_step::created, save_step::written, save_step::flushed,
                               save_step::named, save_step::replaced}) {
    SCOPED_TRACE(static_cast<int>(step));
    scoped_temp_cwd scratch;
    write_file(SETTINGS_FILE, PREVIOUS);
    kill_at = step;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      save_step_reached = [](save_step reached) {
        if (reached == kill_at) ::raise(SIGKILL);
      };
      (void)save_output();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    EXPECT_EQ(read_file(SETTINGS_FILE), step == save_step::replaced ? SAVED : PREVIOUS);
    const std::string leftover =
        std::string(SETTINGS_FILE) + ".folder-analyzer-save-" + std::to_string(child) + "-";
    for (const std::string& name : current_entries()) {
      if (name == SETTINGS_FILE) continue;
      EXPECT_EQ(name.rfind(leftover, 0), 0u) << name;
      EXPECT_EQ(read_file(name), SAVED);
      EXPECT_TRUE(step == save_step::named || !nameless_files_work_here()) << name;
    }

    EXPECT_EQ(save_output(), "");
    EXPECT_EQ(read_file(SETTINGS_FILE), SAVED);
    EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
  }
}

// Only what a save of this program could have left is removed: a file of
// this user with one name, named as this program names its temporary files,
// whose process has ended. A person's backup, another user's file, a second
// name of some file, or a name of another form stays, however close.
TEST(save_window_settings, removes_only_leftovers_of_processes_that_ended) {
  scoped_temp_cwd scratch;
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string dead = std::to_string(ended);
  const std::string ours = std::string(SETTINGS_FILE) + ".folder-analyzer-save-";
  const std::string running = std::to_string(::getppid());
  const bool root = ::geteuid() == 0;
  const struct {
    const char* why;
    std::string name;
    std::function<void(const std::string& name)> make;
  } kept[] = {
      {"a person's dated backup", "gui_settings.json.tmp-2024-12", write_previous},
      {"the former temporary form", "gui_settings.json.tmp-" + dead + "-0", write_previous},
      {"a save of a running process", ours + running + "-0", write_previous},
      {"no count", ours + dead, write_previous},
      {"not a count", ours + dead + "-x", write_previous},
      {"no process id", ours + "-0", write_previous},
      {"a leading zero", ours + "0" + dead + "-0", write_previous},
      {"a count with a leading zero", ours + dead + "-00", write_previous},
      {"more after the count", ours + dead + "-0.bak", write_previous},
      {"a sign", ours + "+" + dead + "-0", write_previous},
      {"a process id beyond any", ours + "99999999999999999999999-0", write_previous},
      {"another file's", "other.json.folder-analyzer-save-" + dead + "-0", write_previous},
      {"a folder", ours + dead + "-1", [](const std::string& name) { fs::create_directory(name); }},
      {"a link to a file", ours + dead + "-2",
       [](const std::string& name) {
         write_file("linked.json", PREVIOUS);
         fs::create_symlink("linked.json", name);
       }},
      {"a second name of a file", ours + dead + "-3",
       [](const std::string& name) {
         write_file("backup.json", PREVIOUS);
         fs::create_hard_link("backup.json", name);
       }},
      {"another user's file", ours + dead + "-4",
       [root](const std::string& name) {
         write_previous(name);
         if (root) {
           ASSERT_EQ(::chown(name.c_str(), NOBODY, NOBODY), 0);
         }
       }},
  };
  strings expected = {SETTINGS_FILE};
  for (const auto& test : kept) {
    SCOPED_TRACE(test.why);
    if (!root && test.name == ours + dead + "-4") continue;
    test.make(test.name);
    expected.push_back(test.name);
  }
  expected.insert(expected.end(), {"linked.json", "backup.json"});
  write_previous(ours + dead + "-0");
  write_previous(ours + dead + "-17");

  EXPECT_EQ(save_output(), "");

  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(current_entries(), expected);
  EXPECT_EQ(read_file("backup.json"), PREVIOUS);
  EXPECT_EQ(read_file("linked.json"), PREVIOUS);
}

// What a save in place shows at each of its steps, taken from inside the
// save: the bytes a reader (or the next start after a crash there) finds, and
// whether another process could take the save lock.
struct seen_at_step {
  save_step step;
  std::string bytes;
  bool lock_free;
};
std::vector<seen_at_step> seen;

void look_at_the_file(save_step step) {
  if (step != save_step::padded && step != save_step::cut) return;
  const int fd = ::open(SETTINGS_FILE, O_RDONLY | O_CLOEXEC);
  const bool lock_free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  seen.push_back({step, read_file(SETTINGS_FILE), lock_free});
}

// The file is written in place because it has a second name. Whether the
// old text is longer or shorter than the new one, every step leaves one whole
// object that loads as the old or the new geometry, and no other save can
// write in between.
TEST(save_window_settings, in_place_save_keeps_one_whole_object_at_each_step) {
  const std::string longer = R"({"width": 640, "height": 480, "x": 1, "y": 2, "comment": "older"})";
  const std::string padded = SAVED + std::string(longer.size() - std::strlen(SAVED), ' ');
  const struct {
    const char* name;
    std::string old_text;
    std::string after_padding;
  } cases[] = {
      {"old text longer", longer, padded},
      {"old text shorter", PREVIOUS, SAVED},
      {"old text empty", "", SAVED},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    scoped_temp_cwd scratch;
    write_file("other_name.json", test.old_text);
    fs::create_hard_link("other_name.json", SETTINGS_FILE);
    seen.clear();
    save_step_reached = look_at_the_file;
    const std::string printed = save_output();
    save_step_reached = nullptr;

    EXPECT_EQ(printed, "");
    EXPECT_EQ(read_file("other_name.json"), SAVED);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].step, save_step::padded);
    EXPECT_EQ(seen[0].bytes, test.after_padding);
    EXPECT_EQ(seen[1].step, save_step::cut);
    EXPECT_EQ(seen[1].bytes, SAVED);
    for (const seen_at_step& step : seen) {
      EXPECT_FALSE(step.lock_free) << static_cast<int>(step.step);
      scoped_temp_cwd reader;
      write_file(SETTINGS_FILE, step.bytes);
      EXPECT_EQ(load_outcome(), "request 1024x768+10+20\n") << static_cast<int>(step.step);
    }
  }
}

// The padded rewrite for every old length up to a little past the new text,
// with the shortest and the longest texts a save writes: after padding the
// file is the new text and spaces, never shorter than before, and then just
// the new text.
TEST(save_window_settings, padded_rewrite_for_every_old_length) {
  const window_geometry geometries[] = {{1, 1, 0, 0}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}};
  for (const window_geometry& geometry : geometries) {
    fake_window window;
    window.current = {geometry, {}};
    scoped_temp_cwd scratch;
    write_file("other_name.json", "");
    fs::create_hard_link("other_name.json", SETTINGS_FILE);
    std::ostringstream first;
    save_window_settings(window.port(), first);
    const std::string text = read_file(SETTINGS_FILE);
    for (std::size_t old_length = 0; old_length <= text.size() + 8; ++old_length) {
      SCOPED_TRACE(text + " over " + std::to_string(old_length) + " bytes");
      write_file("other_name.json", std::string(old_length, '9'));
      seen.clear();
      save_step_reached = look_at_the_file;
      std::ostringstream out;
      save_window_settings(window.port(), out);
      save_step_reached = nullptr;
      EXPECT_EQ(out.str(), "");
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[0].bytes,
                text + std::string(old_length > text.size() ? old_length - text.size() : 0, ' '));
      EXPECT_EQ(seen[1].bytes, text);
    }
  }
}

// Two processes save different geometries into one file that is written in
// place while this one loads it over and over: every load finds one of the
// geometries whole, and the file ends as one save wrote it.
TEST(save_window_settings, savers_racing_in_place_leave_one_whole_file) {
  scoped_temp_cwd scratch;
  write_file("other_name.json", PREVIOUS);
  fs::create_hard_link("other_name.json", SETTINGS_FILE);

  constexpr int SAVES = 200;
  std::vector<pid_t> savers;
  for (const window_geometry& geometry : {SAVED_GEOMETRY, window_geometry{1, 1, 0, 0}}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool quiet = true;
      for (int save = 0; save < SAVES && quiet; ++save) {
        fake_window window;
        window.current = {geometry, {}};
        std::ostringstream out;
        save_window_settings(window.port(), out);
        quiet = out.str().empty();
      }
      ::_exit(quiet ? 0 : 1);
    }
    savers.push_back(child);
  }
  const strings expected = {"request 640x480+1+2\n", "request 1024x768+10+20\n",
                            "request 1x1+0+0\n"};
  std::string unexpected;
  int loads = 0;
  for (bool running = true; running; ++loads) {
    const std::string outcome = load_outcome();
    if (unexpected.empty() &&
        std::find(expected.begin(), expected.end(), outcome) == expected.end()) {
      unexpected = outcome;
    }
    running = false;
    for (const pid_t saver : savers) running = running || ::waitpid(saver, nullptr, WNOHANG) == 0;
  }
  for (const pid_t saver : savers) {
    int status = 0;
    ::waitpid(saver, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(unexpected, "") << "after " << loads << " loads";
  const std::string last = read_file(SETTINGS_FILE);
  EXPECT_TRUE(last == SAVED || last == R"({"width": 1, "height": 1, "x": 0, "y": 0})") << last;
}

// Every extended attribute of the file by name, with its value.
std::map<std::string, std::string> attributes_of(const char* path) {
  std::map<std::string, std::string> attributes;
  std::string names(4096, '\0');
  const ssize_t length = ::listxattr(path, names.data(), names.size());
  if (length < 0) return attributes;
  names.resize(static_cast<std::size_t>(length));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(path, name.c_str(), value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    attributes[name] = value;
  }
  return attributes;
}

// A new file would carry none of the old one's extended attributes, and an
// access ACL's mask, shown as the group bits, would become the group's own
// right to write: the save keeps them all, and the mode.
TEST(save_window_settings, keeps_extended_attributes_and_who_may_write) {
  const struct {
    const char* name;
    std::function<std::string()> attach;  // says why it could not
  } cases[] = {
      {"an access ACL that lets another user write",
       [] {
         const int status = std::system("setfacl -m u:65534:rw gui_settings.json 2>/dev/null");
         return status == 0 ? std::string() : "setfacl is missing or the file system has no ACLs";
       }},
      {"a user. attribute",
       [] {
         const char value[] = "kept";
         return ::setxattr(SETTINGS_FILE, "user.origin", value, sizeof value - 1, 0) == 0
                    ? std::string()
                    : "the file system takes no user. attributes: " + std::string(strerror(errno));
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    scoped_temp_cwd scratch;
    write_file(SETTINGS_FILE, PREVIOUS);
    ASSERT_EQ(::chmod(SETTINGS_FILE, 0644), 0);
    if (const std::string why = test.attach(); !why.empty()) {
      std::cout << "[ SKIPPED  ] " << test.name << ": " << why << "\n";
      continue;
    }
    const auto attributes = attributes_of(SETTINGS_FILE);
    ASSERT_FALSE(attributes.empty());
    const mode_t mode = status_of(SETTINGS_FILE).st_mode;

    EXPECT_EQ(save_output(), "");

    EXPECT_EQ(read_file(SETTINGS_FILE), SAVED);
    EXPECT_EQ(attributes_of(SETTINGS_FILE), attributes);
    EXPECT_EQ(status_of(SETTINGS_FILE).st_mode, mode);
    EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
  }
}

// Which attributes keep a file from being replaced: those a new file would
// not get. A security module's label is given to every new file by its
// policy, so SELinux does not keep every save in place.
TEST(keeps_only_in_place, judges_the_names_of_a_files_attributes) {
  const struct {
    strings names;
    bool in_place;
  } cases[] = {
      {{}, false},
      {{"security.selinux"}, false},
      {{"security.selinux", "security.ima", "security.evm"}, false},
      {{"security.SMACK64"}, false},
      {{"user.origin"}, true},
      {{"security.selinux", "user.origin"}, true},
      {{"system.posix_acl_access"}, true},
      {{"system.posix_acl_default"}, true},
      {{"system.nfs4_acl"}, true},
      {{"trusted.overlay.opaque"}, true},
      {{"security.capability"}, true},
      {{"security.selinux.extra"}, true},
      {{"btrfs.compression"}, true},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& name : c.names) shown += name + " ";
    EXPECT_EQ(keeps_only_in_place(c.names), c.in_place) << shown;
  }
}

// A file whose only attribute is its SELinux label is replaced whole (the
// replacement gets its label from the policy), as far as this file system
// lets a label be set without SELinux.
TEST(save_window_settings, a_security_label_alone_does_not_keep_the_save_in_place) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, PREVIOUS);
  const char label[] = "system_u:object_r:user_home_t:s0";
  if (::setxattr(SETTINGS_FILE, "security.selinux", label, sizeof label - 1, 0) != 0)
    GTEST_SKIP() << "no security.selinux here: " << strerror(errno);
  const ino_t before = status_of(SETTINGS_FILE).st_ino;

  EXPECT_EQ(save_output(), "");

  EXPECT_EQ(read_file(SETTINGS_FILE), SAVED);
  EXPECT_NE(status_of(SETTINGS_FILE).st_ino, before) << "written in place";
  EXPECT_EQ(current_entries(), strings{SETTINGS_FILE});
}

// A folder whose default ACL lets another user write: the file that
// replaces the settings keeps the old file's state (no ACL, its mode), while
// a settings file made there for the first time gets the folder's default,
// as every new file there does.
TEST(save_window_settings, a_folders_default_acl_does_not_reach_a_replaced_file) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, PREVIOUS);
  ASSERT_EQ(::chmod(SETTINGS_FILE, 0644), 0);
  if (std::system("setfacl -d -m u:65534:rw . 2>/dev/null") != 0)
    GTEST_SKIP() << "setfacl is missing or the file system has no ACLs";
  ASSERT_TRUE(attributes_of(SETTINGS_FILE).empty());

  EXPECT_EQ(save_output(), "");

  EXPECT_EQ(read_file(SETTINGS_FILE), SAVED);
  EXPECT_TRUE(attributes_of(SETTINGS_FILE).empty());
  EXPECT_EQ(status_of(SETTINGS_FILE).st_mode & 07777, 0644U);

  fs::remove(SETTINGS_FILE);
  EXPECT_EQ(save_output(), "");
  EXPECT_EQ(attributes_of(SETTINGS_FILE).count("system.posix_acl_access"), 1U);
}

// Every way a save writes the file, replaced or in place, removes what a
// save of an ended process left behind.
TEST(save_window_settings, every_successful_save_removes_leftovers) {
  const struct {
    const char* way;
    std::function<void()> prepare;
  } cases[] = {
      {"replaced", [] {}},
      {"in place: a second name", [] { fs::create_hard_link(SETTINGS_FILE, "second name"); }},
      {"in place: a user. attribute",
       [] {
         const char value[] = "kept";
         ASSERT_EQ(::setxattr(SETTINGS_FILE, "user.origin", value, sizeof value - 1, 0), 0)
             << strerror(errno);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    scoped_temp_cwd scratch;
    write_file(SETTINGS_FILE, PREVIOUS);
    c.prepare();
    const strings before = current_entries();
    write_file(leftover_of_an_ended_process(), PREVIOUS);

    EXPECT_EQ(save_output(), "");

    EXPECT_EQ(read_file(SETTINGS_FILE), SAVED);
    EXPECT_EQ(current_entries(), before);
  }
}

// A file mounted over the settings name cannot be renamed onto: it is
// written in place, in a mount namespace of the child's own.
TEST(save_window_settings, writes_in_place_over_a_file_mounted_on_the_name) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, PREVIOUS);
  write_file("mounted.json", std::string(20, ' ') + PREVIOUS);
  // A save killed before its rename left this; the save in place removes it.
  write_file(leftover_of_an_ended_process(), PREVIOUS);

  const child_report outcome = run_in_child(
      [] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("mounted.json", SETTINGS_FILE, nullptr, MS_BIND, nullptr) != 0) {
          return child_report{child_report::kind::skipped,
                              std::string("cannot bind-mount a file here: ") + strerror(errno)};
        }
        std::string text = save_output();
        if (current_entries() != strings{SETTINGS_FILE, "mounted.json"}) text += "stray files";
        return child_report{child_report::kind::passed, text};
      },
      child_rights::as_started);

  if (outcome.result == child_report::kind::skipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.result, child_report::kind::passed) << outcome.text;
  EXPECT_EQ(outcome.text, "");
  EXPECT_EQ(read_file("mounted.json"), SAVED);
  EXPECT_EQ(read_file(SETTINGS_FILE), PREVIOUS);
}

}  // namespace
