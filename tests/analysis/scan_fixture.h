// Test helpers for the folder scan on POSIX systems: real temporary folder
// trees, a reference walk to compare against, and child processes that run
// with fewer rights or fewer descriptors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "analysis/folder_scan.h"

// A fresh folder under the system's temporary folder, searchable by every
// user, removed with everything below it (however deep or unreadable) when
// the helper goes out of scope.
class temp_tree {
 public:
  temp_tree();
  ~temp_tree();
  temp_tree(const temp_tree&) = delete;
  temp_tree& operator=(const temp_tree&) = delete;

  // The tree's own path, and the path of relative inside it.
  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // Each creates one entry (parents must exist) and fails the test on error.
  void folder(const std::string& relative, unsigned mode = 0755) const;
  void file(const std::string& relative, std::uint64_t size = 0) const;  // sparse, by truncate
  void link(const std::string& relative, const std::string& target) const;
  void fifo(const std::string& relative) const;
  void socket(const std::string& relative) const;
  void set_mode(const std::string& relative, unsigned mode) const;

  // Makes a chain of depth nested folders called name below relative (which
  // must exist), whatever the length of the resulting paths, and returns the
  // relative path of the deepest one. With every_level, calls it for each
  // new folder with its depth (1 = just below relative) and its descriptor,
  // to add entries beside the chain.
  std::string chain(const std::string& relative, const std::string& name, int depth,
                    const std::function<void(int depth, int folder_fd)>& every_level = {}) const;

 private:
  std::string root_;
};

// The rows and totals of one scan.
struct scan_outcome {
  directory_result_list rows;
  scan_totals totals;
};

scan_outcome scan(const std::string& folder, unsigned threads = 1);

// The walk done the obvious way with std::filesystem, recursively, in the
// order the listing gives: what the scan must produce on trees of moderate
// depth.
scan_outcome reference_scan(const std::string& folder);

// Text of a whole outcome, one row per line, for failure messages.
std::string describe(const scan_outcome& outcome);

bool operator==(const scan_outcome& a, const scan_outcome& b);

// The number of descriptors this process has open.
int open_descriptor_count();

// What a child process reports back.
struct child_report {
  enum class kind { passed, failed, skipped };
  kind result = kind::passed;
  std::string text;
};

// Runs body in a forked child and returns its report. With unprivileged, the
// child first drops to uid and gid 65534 when it runs as root, and reports
// kind::skipped when it cannot. A child that does not finish within
// timeout_seconds is killed and reported as failed.
child_report run_in_child(const std::function<child_report()>& body, bool unprivileged,
                          unsigned timeout_seconds = 60);
