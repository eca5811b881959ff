#include "analysis/folder_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
  folder_handle handle;                  // may be closed to bound the number of open handles
  std::size_t path_length = 0;           // its path text is the walker's path[0, path_length)
  std::size_t name_offset = 0;           // its name is path[name_offset, path_length)
  std::vector<std::string> child_names;  // subfolder names in listing order
  std::size_t next_child = 0;            // index in child_names of the next subfolder to walk
  folder_identity identity;              // recorded when the handle is closed early
  bool identity_known = false;

  bool has_pending() const { return next_child < child_names.size(); }
  std::size_t pending() const { return child_names.size() - next_child; }
};

using frame_stack = std::vector<frame>;

// The number of folders one walker keeps open: frames from 1 below lowest_open
// are known to be closed, so closing the shallowest ones needs no search.
class open_folder_budget {
 public:
  void reset(std::size_t open_count) {
    open_count_ = open_count;
    lowest_open_ = 1;
  }
  void opened() { ++open_count_; }
  void closed() { --open_count_; }
  // The stack shrank to size, or the frame at index was opened again.
  void note_open_at(std::size_t index) { lowest_open_ = std::min(lowest_open_, index); }

  // Closes the shallowest open handles of stack (never the first frame's, the
  // top frame's or keep's) until no more than OPEN_FOLDER_LIMIT are open.
  // A frame with pending subfolders records its identity first, so that the
  // folder opened again later can be checked.
  void enforce(frame_stack& stack, std::size_t keep = SIZE_MAX) {
    const std::size_t top_index = stack.size() - 1;
    std::size_t i = std::max<std::size_t>(lowest_open_, 1);
    while (open_count_ > OPEN_FOLDER_LIMIT && i < top_index) {
      frame& candidate = stack[i];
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

 private:
  std::size_t open_count_ = 0;
  std::size_t lowest_open_ = 1;
};

using segment_list = std::list<directory_result_list>;

// A run of sibling subtrees handed from one walker to another: the parent's
// frame with only the subfolders still to walk, and the rows they produce.
struct walk_task {
  std::string path;
  frame first;
  segment_list::iterator segment;  // where its rows go
};

// The work the walkers of one scan share. Each task's rows go to their own
// segment; a task split off from another is inserted right after the donor's
// segment, because the subfolders handed over are the last ones the donor
// would have walked. Joining the segments in list order so gives the order of
// a one-thread walk exactly.
class work_pool {
 public:
  explicit work_pool(unsigned thread_count) : thread_count_(thread_count) {
    segments_.emplace_back();
  }

  directory_result_list* first_segment() { return &segments_.front(); }
  segment_list::iterator first_segment_position() { return segments_.begin(); }

  // The number of walkers that actually run.
  void set_thread_count(unsigned thread_count) {
    const std::lock_guard lock(mutex_);
    thread_count_ = thread_count;
  }

  // True when a walker waits for work; read often, without the lock.
  bool hungry() const { return hungry_.load(std::memory_order_relaxed); }

  // Calls make_task under the lock when an idle walker still lacks work;
  // make_task fills the task it is given (its segment already placed right
  // after donor_segment) and returns false when it has nothing to give.
  template <typename maker>
  void offer(segment_list::iterator donor_segment, maker&& make_task) {
    const std::lock_guard lock(mutex_);
    if (idle_ <= tasks_.size()) {
      hungry_.store(false, std::memory_order_relaxed);
      return;
    }
    walk_task task;
    if (!make_task(task)) {
      return;
    }
    task.segment = segments_.emplace(std::next(donor_segment));
    tasks_.push_back(std::move(task));
    if (tasks_.size() >= idle_) {
      hungry_.store(false, std::memory_order_relaxed);
    }
    wake_.notify_one();
  }

  // Runs walk on tasks until every walker is idle and none is left.
  template <typename walk_function>
  void serve(walk_function&& walk) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!tasks_.empty()) {
        walk_task task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        walk(std::move(task));
        lock.lock();
        continue;
      }
      if (finished_) {
        return;
      }
      ++idle_;
      if (idle_ == thread_count_) {
        finished_ = true;
        wake_.notify_all();
        return;
      }
      hungry_.store(true, std::memory_order_relaxed);
      wake_.wait(lock, [&] { return !tasks_.empty() || finished_; });
      --idle_;
    }
  }

  // Stops every walker after a failure (memory exhausted) and keeps the first.
  void fail(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (!failure_) {
      failure_ = std::move(failure);
    }
    tasks_.clear();
    finished_ = true;
    wake_.notify_all();
  }

  // After every walker has stopped: rethrows the failure, or moves the rows
  // of all segments, in order, to rows.
  void collect(directory_result_list& rows) {
    if (failure_) {
      std::rethrow_exception(failure_);
    }
    std::size_t row_count = 0;
    for (const auto& segment : segments_) {
      row_count += segment.size();
    }
    rows.reserve(row_count);
    for (auto& segment : segments_) {
      std::move(segment.begin(), segment.end(), std::back_inserter(rows));
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<walk_task> tasks_;
  segment_list segments_;
  unsigned thread_count_;
  unsigned idle_ = 0;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> hungry_{false};
};

void join_name(std::string& path, const std::string& name) {
  if (!path.empty() && !is_path_separator(path.back())) {
    path += PATH_SEPARATOR;
  }
  path += name;
}

class walker {
 public:
  explicit walker(work_pool* pool) : pool_(pool) {}

  // Visits the top folder and walks everything below it.
  void walk_top(const std::string& folder_path, directory_result_list* rows) {
    rows_ = rows;
    if (pool_ != nullptr) {
      rows_segment_ = pool_->first_segment_position();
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
    budget_.reset(1);
    lowest_pending_ = 0;
    walk_stack();
  }

  const scan_totals& totals() const { return totals_; }

 private:
  void walk_stack() {
    while (!stack_.empty()) {
      if (pool_ != nullptr && pool_->hungry()) {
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
      const std::string& name = top.child_names[top.next_child++];
      path_.resize(top.path_length);
      join_name(path_, name);
      const std::size_t name_offset = path_.size() - name.size();
      folder_handle child = open_subfolder(top.handle, name.c_str());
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
    std::vector<std::string> child_names;
    for (const listed_entry& entry : listing_.entries) {
      switch (entry.kind) {
        case entry_kind::folder:
          child_names.emplace_back(listing_.name(entry));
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
    budget_.opened();
    lowest_pending_ = std::min(lowest_pending_, stack_.size() - 1);
    budget_.enforce(stack_);
  }

  // Leaves the top frame, whose subtrees are all walked. When its parent
  // still has subfolders to walk but its handle was closed, the parent is
  // opened again through ".." of the child while that is still open.
  void climb() {
    frame finished = std::move(stack_.back());
    stack_.pop_back();
    if (finished.handle.is_open()) {
      budget_.closed();
    }
    budget_.note_open_at(stack_.size());
    lowest_pending_ = std::min(lowest_pending_, stack_.size());
    if (stack_.empty()) {
      return;
    }
    frame& parent = stack_.back();
    if (!parent.has_pending() || parent.handle.is_open() || !parent.identity_known ||
        !finished.handle.is_open()) {
      return;
    }
    folder_handle reopened = open_parent_folder(finished.handle);
    folder_identity identity;
    if (reopened.is_open() && read_folder_identity(reopened, &identity) &&
        identity == parent.identity) {
      parent.handle = std::move(reopened);
      budget_.opened();
      budget_.note_open_at(stack_.size() - 1);
      budget_.enforce(stack_);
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
      folder_handle next = open_subfolder(*from, name.c_str());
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
    budget_.opened();
    budget_.note_open_at(index);
    budget_.enforce(stack_, index);
    return true;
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
    pool_->offer(rows_segment_, [this](walk_task& task) { return split_off(task); });
  }

  // Moves the subfolders to hand over from the shallowest pending frame into
  // task; the top frame keeps the first half, which this walker opens next.
  bool split_off(walk_task& task) {
    const std::size_t index = lowest_pending_;
    frame& giver = stack_[index];
    std::size_t split = giver.next_child;
    if (index + 1 == stack_.size()) {
      if (giver.pending() < 2) {
        return false;
      }
      split += giver.pending() / 2;
    }
    if (!giver.handle.is_open() && !reopen(index)) {
      return false;
    }
    folder_handle handle = duplicate_folder(giver.handle);
    if (!handle.is_open()) {
      return false;
    }
    task.path = path_.substr(0, giver.path_length);
    task.first.handle = std::move(handle);
    task.first.path_length = giver.path_length;
    task.first.name_offset = giver.path_length;
    const auto from = giver.child_names.begin() + static_cast<std::ptrdiff_t>(split);
    task.first.child_names.assign(std::make_move_iterator(from),
                                  std::make_move_iterator(giver.child_names.end()));
    giver.child_names.erase(from, giver.child_names.end());
    return true;
  }

  work_pool* pool_;
  directory_result_list* rows_ = nullptr;
  segment_list::iterator rows_segment_;
  std::string path_;  // the path of the folder last visited; every frame's path is a prefix
  frame_stack stack_;
  open_folder_budget budget_;
  std::size_t lowest_pending_ = 0;  // frames below this have no pending subfolders
  folder_listing listing_;
  scan_totals totals_;
};

scan_totals scan_in_parallel(const std::string& folder_path, directory_result_list& rows,
                             unsigned thread_count) {
  work_pool pool(thread_count);
  std::vector<scan_totals> totals(thread_count);
  auto serve = [&pool, &totals](unsigned index, const std::string* top) {
    try {
      walker self(&pool);
      if (top != nullptr) {
        self.walk_top(*top, pool.first_segment());
      }
      pool.serve([&self](walk_task task) { self.walk_handed(std::move(task)); });
      totals[index] = self.totals();
    } catch (...) {
      pool.fail(std::current_exception());
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(thread_count);
  for (unsigned i = 1; i < thread_count; ++i) {
    try {
      threads.emplace_back(serve, i, nullptr);
    } catch (const std::system_error&) {
      break;  // fewer threads only make the scan slower
    }
  }
  pool.set_thread_count(static_cast<unsigned>(threads.size()) + 1);
  serve(0, &folder_path);
  for (std::thread& thread : threads) {
    thread.join();
  }
  pool.collect(rows);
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
