#include "analysis/folder_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/dir_reader.h"

namespace {

// Open folder handles one walker keeps on its path from the top; deeper
// ancestors are closed and opened again when the walk climbs back to them.
// With at most MAX_THREADS walkers this keeps a scan far below the usual limit
// of 1024 descriptors whatever the depth of the tree.
constexpr std::size_t OPEN_FOLDER_LIMIT = 16;
constexpr unsigned MAX_THREADS = 16;

// A folder on a walker's path whose subfolders are still being walked.
struct frame {
  folder_handle handle;       // may be closed to bound the number of open handles
  std::size_t path_length = 0;  // its path text is the walker's path[0, path_length)
  std::size_t name_offset = 0;  // its name is path[name_offset, path_length)
  std::string child_names;      // subfolder names in listing order, each followed by NUL
  std::size_t next_child = 0;   // offset in child_names of the next subfolder to walk
  folder_identity identity;     // recorded when the handle is closed early
  bool identity_known = false;

  bool has_pending() const { return next_child < child_names.size(); }
};

// A run of sibling subtrees handed from one walker to another: the parent's
// frame with only the subfolders still to walk, and the rows they produce.
struct walk_task {
  std::string path;
  frame first;
  std::list<directory_result_list>::iterator segment;  // where its rows go
};

// What the walkers of one scan share. Each task's rows go to their own
// segment; a task split off from another is inserted right after the donor's
// segment, because the subfolders handed over are the last ones the donor
// would have walked. Joining the segments in list order so gives the order of
// a one-thread walk exactly.
struct shared_walk {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<walk_task> tasks;
  std::list<directory_result_list> segments;
  unsigned thread_count = 1;
  unsigned idle = 0;
  bool finished = false;
  std::exception_ptr failure;
  std::atomic<bool> hungry{false};  // a walker waits for work
};

void join_name(std::string& path, const char* name, std::size_t name_length) {
  if (!path.empty() && !is_path_separator(path.back())) {
    path += PATH_SEPARATOR;
  }
  path.append(name, name_length);
}

class walker {
 public:
  explicit walker(shared_walk* shared) : shared_(shared) {}

  // Visits the top folder and walks everything below it.
  void walk_top(const std::string& folder_path, directory_result_list* rows) {
    rows_ = rows;
    if (shared_ != nullptr) {
      rows_segment_ = shared_->segments.begin();
    }
    path_ = folder_path;
    folder_handle top = open_top_folder(path_);
    if (top.is_open()) {
      visit(std::move(top), path_.size());
      walk_stack();
    }
  }

  // Walks the subtrees of a task handed over by another walker.
  void walk_handed(walk_task task) {
    rows_segment_ = task.segment;
    rows_ = &*rows_segment_;
    path_ = std::move(task.path);
    stack_.push_back(std::move(task.first));
    open_count_ = 1;
    lowest_open_ = 1;
    lowest_pending_ = 0;
    walk_stack();
  }

  const scan_totals& totals() const { return totals_; }

 private:
  void walk_stack() {
    while (!stack_.empty()) {
      if (shared_ != nullptr && shared_->hungry.load(std::memory_order_relaxed)) {
        offer_work();
      }
      const std::size_t top_index = stack_.size() - 1;
      frame& top = stack_.back();
      if (!top.has_pending()) {
        climb();
        continue;
      }
      if (!top.handle.is_open() && !reopen(top_index)) {
        top.next_child = top.child_names.size();  // gone: its remaining subtrees are skipped
        continue;
      }
      const char* const name = top.child_names.data() + top.next_child;
      const std::size_t name_length = std::strlen(name);
      top.next_child += name_length + 1;
      path_.resize(top.path_length);
      join_name(path_, name, name_length);
      const std::size_t name_offset = path_.size() - name_length;
      folder_handle child = open_subfolder(top.handle, name, path_);
      if (child.is_open()) {
        visit(std::move(child), name_offset);  // may push, so top is stale from here
      }
    }
  }

  // Lists the folder whose path is path_, records its row and, when it has
  // subfolders, pushes its frame.
  void visit(folder_handle folder, std::size_t name_offset) {
    if (!list_folder(folder, &listing_)) {
      return;  // unreadable: skipped together with its subtree
    }
    std::uint64_t file_count = 0;
    std::uint64_t total_size = 0;
    std::string child_names;
    for (const listed_entry& entry : listing_.entries) {
      switch (entry.kind) {
        case entry_kind::folder:
          child_names.append(listing_.c_name(entry), entry.name_size + std::size_t{1});
          break;
        case entry_kind::linked_folder:
          break;
        case entry_kind::file:
          ++file_count;
          if (const auto size = size_of_entry(folder, listing_, entry)) {
            total_size += *size;
          }
          break;
      }
    }
    if (file_count > 0) {
      rows_->push_back(directory_entry{path_, folder_result{file_count, total_size}});
      totals_.total_file_count += file_count;
      totals_.total_size += total_size;
    }
    if (child_names.empty()) {
      return;
    }
    frame pushed;
    pushed.handle = std::move(folder);
    pushed.path_length = path_.size();
    pushed.name_offset = name_offset;
    pushed.child_names = std::move(child_names);
    stack_.push_back(std::move(pushed));
    ++open_count_;
    lowest_pending_ = std::min(lowest_pending_, stack_.size() - 1);
    limit_open_handles();
  }

  // Leaves the top frame, whose subtrees are all walked. When its parent
  // still has subfolders to walk but its handle was closed, the parent is
  // opened again through ".." of the child while that is still open.
  void climb() {
    frame finished = std::move(stack_.back());
    stack_.pop_back();
    if (finished.handle.is_open()) {
      --open_count_;
    }
    lowest_open_ = std::min(lowest_open_, stack_.size());
    lowest_pending_ = std::min(lowest_pending_, stack_.size());
    if (stack_.empty()) {
      return;
    }
    frame& parent = stack_.back();
    if (!parent.has_pending() || parent.handle.is_open() || !parent.identity_known ||
        !finished.handle.is_open()) {
      return;
    }
    folder_handle reopened =
        open_parent_folder(finished.handle, path_.substr(0, parent.path_length));
    folder_identity identity;
    if (reopened.is_open() && read_folder_identity(reopened, &identity) &&
        identity == parent.identity) {
      parent.handle = std::move(reopened);
      ++open_count_;
      lowest_open_ = std::min(lowest_open_, stack_.size() - 1);
      limit_open_handles();
    }
    // Otherwise the folder moved meanwhile; walk_stack opens it by name.
  }

  // Opens the frame at index again by name from its nearest open ancestor.
  // The first frame of a walk is never closed, so there always is one.
  bool reopen(std::size_t index) {
    std::size_t ancestor = index;
    while (ancestor > 0 && !stack_[ancestor - 1].handle.is_open()) {
      --ancestor;
    }
    if (ancestor == 0) {
      return false;
    }
    --ancestor;
    folder_handle current;
    const folder_handle* from = &stack_[ancestor].handle;
    for (std::size_t i = ancestor + 1; i <= index; ++i) {
      const frame& step = stack_[i];
      const std::string name = path_.substr(step.name_offset, step.path_length - step.name_offset);
      folder_handle next = open_subfolder(*from, name.c_str(), path_.substr(0, step.path_length));
      if (!next.is_open()) {
        return false;
      }
      current = std::move(next);
      from = &current;
    }
    frame& target = stack_[index];
    folder_identity identity;
    if (target.identity_known &&
        (!read_folder_identity(current, &identity) || identity != target.identity)) {
      return false;  // replaced by another folder of the same name
    }
    target.handle = std::move(current);
    ++open_count_;
    lowest_open_ = std::min(lowest_open_, index);
    limit_open_handles(index);
    return true;
  }

  // Closes the shallowest open handles (never the first frame's, the top
  // frame's or keep's) until no more than OPEN_FOLDER_LIMIT are open.
  void limit_open_handles(std::size_t keep = SIZE_MAX) {
    const std::size_t top_index = stack_.size() - 1;
    std::size_t i = std::max<std::size_t>(lowest_open_, 1);
    while (open_count_ > OPEN_FOLDER_LIMIT && i < top_index) {
      frame& candidate = stack_[i];
      if (candidate.handle.is_open() && i != keep) {
        if (candidate.has_pending() && !candidate.identity_known) {
          candidate.identity_known = read_folder_identity(candidate.handle, &candidate.identity);
        }
        candidate.handle.close();
        --open_count_;
      }
      ++i;
    }
    if (keep == SIZE_MAX) {
      lowest_open_ = i;
    }
  }

  // Hands part of this walker's pending subfolders to an idle walker: those
  // of the shallowest frame that has any, which are the last this walker
  // would walk and, near the top of the tree, the largest share of the work.
  void offer_work() {
    while (lowest_pending_ < stack_.size() && !stack_[lowest_pending_].has_pending()) {
      ++lowest_pending_;
    }
    if (lowest_pending_ >= stack_.size()) {
      return;
    }
    const std::lock_guard lock(shared_->mutex);
    if (shared_->idle <= shared_->tasks.size()) {
      shared_->hungry.store(false, std::memory_order_relaxed);
      return;
    }
    const std::size_t index = lowest_pending_;
    frame& giver = stack_[index];
    std::size_t split = giver.next_child;  // the donor keeps child_names[next_child, split)
    if (index + 1 == stack_.size()) {
      // The top frame: keep the first half, which this walker opens next.
      std::size_t pending = 0;
      for (std::size_t i = giver.next_child; i < giver.child_names.size(); ++i) {
        pending += giver.child_names[i] == '\0' ? 1u : 0u;
      }
      if (pending < 2) {
        return;
      }
      for (std::size_t kept = 0; kept < pending / 2; ++split) {
        kept += giver.child_names[split] == '\0' ? 1u : 0u;
      }
    }
    if (!giver.handle.is_open() && !reopen(index)) {
      return;
    }
    folder_handle handle = duplicate_folder(giver.handle);
    if (!handle.is_open()) {
      return;
    }
    walk_task task;
    task.path = path_.substr(0, giver.path_length);
    task.first.handle = std::move(handle);
    task.first.path_length = giver.path_length;
    task.first.name_offset = giver.path_length;
    task.first.child_names = giver.child_names.substr(split);
    giver.child_names.resize(split);
    task.segment = shared_->segments.emplace(std::next(rows_segment_));
    shared_->tasks.push_back(std::move(task));
    if (shared_->tasks.size() >= shared_->idle) {
      shared_->hungry.store(false, std::memory_order_relaxed);
    }
    shared_->wake.notify_one();
  }

  shared_walk* shared_;
  directory_result_list* rows_ = nullptr;
  std::list<directory_result_list>::iterator rows_segment_;
  std::string path_;  // the path of the folder last visited; every frame's path is a prefix
  std::vector<frame> stack_;
  std::size_t open_count_ = 0;
  std::size_t lowest_open_ = 1;     // frames from 1 below this have closed handles
  std::size_t lowest_pending_ = 0;  // frames below this have no pending subfolders
  folder_listing listing_;
  scan_totals totals_;
};

// Takes tasks until every walker is idle and none is left.
void serve_tasks(shared_walk& shared, walker& self) {
  std::unique_lock lock(shared.mutex);
  for (;;) {
    if (!shared.tasks.empty()) {
      walk_task task = std::move(shared.tasks.front());
      shared.tasks.pop_front();
      lock.unlock();
      self.walk_handed(std::move(task));
      lock.lock();
      continue;
    }
    if (shared.finished) {
      return;
    }
    ++shared.idle;
    if (shared.idle == shared.thread_count) {
      shared.finished = true;
      shared.wake.notify_all();
      return;
    }
    shared.hungry.store(true, std::memory_order_relaxed);
    shared.wake.wait(lock, [&] { return !shared.tasks.empty() || shared.finished; });
    --shared.idle;
  }
}

// Stops every walker after a failure (memory exhausted) and keeps the first.
void record_failure(shared_walk& shared) {
  const std::lock_guard lock(shared.mutex);
  if (!shared.failure) {
    shared.failure = std::current_exception();
  }
  shared.tasks.clear();
  shared.finished = true;
  shared.wake.notify_all();
}

scan_totals scan_in_parallel(const std::string& folder_path, directory_result_list& rows,
                             unsigned thread_count) {
  shared_walk shared;
  shared.thread_count = thread_count;
  shared.segments.emplace_back();
  std::vector<scan_totals> totals(thread_count);
  std::vector<std::thread> threads;
  threads.reserve(thread_count);
  auto serve = [&shared, &totals](unsigned index) {
    try {
      walker self(&shared);
      serve_tasks(shared, self);
      totals[index] = self.totals();
    } catch (...) {
      record_failure(shared);
    }
  };
  for (unsigned i = 1; i < thread_count; ++i) {
    try {
      threads.emplace_back(serve, i);
    } catch (const std::system_error&) {
      break;  // fewer threads only make the scan slower
    }
  }
  {
    const std::lock_guard lock(shared.mutex);
    shared.thread_count = static_cast<unsigned>(threads.size()) + 1;
  }
  try {
    walker self(&shared);
    self.walk_top(folder_path, &shared.segments.front());
    serve_tasks(shared, self);
    totals[0] = self.totals();
  } catch (...) {
    record_failure(shared);
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  if (shared.failure) {
    std::rethrow_exception(shared.failure);
  }

  std::size_t row_count = 0;
  for (const auto& segment : shared.segments) {
    row_count += segment.size();
  }
  rows.reserve(row_count);
  for (auto& segment : shared.segments) {
    std::move(segment.begin(), segment.end(), std::back_inserter(rows));
  }
  scan_totals sum;
  for (const scan_totals& part : totals) {
    sum.total_file_count += part.total_file_count;
    sum.total_size += part.total_size;
  }
  return sum;
}

}  // namespace

unsigned default_scan_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, 8u);
}

scan_totals scan_folder(const std::string& folder_path, directory_result_list& directory_results) {
  return scan_folder(folder_path, directory_results, default_scan_threads());
}

scan_totals scan_folder(const std::string& folder_path, directory_result_list& directory_results,
                        unsigned thread_count) {
  directory_results.clear();
  thread_count = std::clamp(thread_count, 1u, MAX_THREADS);
  if (thread_count > 1) {
    return scan_in_parallel(folder_path, directory_results, thread_count);
  }
  walker self(nullptr);
  self.walk_top(folder_path, &directory_results);
  return self.totals();
}
