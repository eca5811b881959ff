#include "analysis/folder_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/dir_reader.h"

namespace {

// Folders one walker keeps open at most, counting the one it is opening: its
// path from the top beyond that is closed and opened again, through "..",
// when the walk climbs back. Fewer when the process may hold few descriptors.
constexpr std::size_t OPEN_FOLDER_LIMIT = 16;
// The least a walker can work with: the folder it walks, one it opens and a
// spare descriptor it gives up when the process has none left.
constexpr std::size_t OPEN_FOLDER_FLOOR = 3;
constexpr unsigned MAX_THREADS = 16;
// A folder with at least this many files has their sizes queried by idle
// walkers too, in batches of SIZING_BATCH entries of its listing: a folder
// is otherwise one piece of work, and one huge folder would keep one core
// busy while the others wait.
constexpr std::size_t SHARED_SIZING_MIN = 8192;
constexpr std::size_t SIZING_BATCH = 2048;
// A walker hands work over to an idle one at most once in this time. A hand
// over costs both walkers some microseconds (descriptors duplicated, a thread
// woken, caches left cold); on a chain of folders, where there is always an
// idle walker and little to hand over at each level, handing over at every
// level would cost more than the walk itself.
constexpr std::chrono::microseconds HAND_OVER_INTERVAL{2000};
// A hand-over after which the giver ran out of work this soon only moved the
// walk from one walker to another, as on a chain, where what the giver keeps
// (a side folder) is small and what it gives (the rest of the chain) is all
// the work there is. After such a move the interval doubles, up to this; a
// hand-over after which both walkers had work halves it again.
constexpr std::chrono::microseconds LONGEST_HAND_OVER_INTERVAL{64000};

const walk_observer* test_observer = nullptr;
const walk_clock* test_clock = nullptr;

void observe(walk_step step, const char* name = "") {
  if (test_observer != nullptr && *test_observer) {
    (*test_observer)(step, name);
  }
}

std::chrono::steady_clock::time_point now() {
  if (test_clock != nullptr && *test_clock) {
    return (*test_clock)();
  }
  return std::chrono::steady_clock::now();
}

// The folders all walkers of one scan may hold open together (see
// scan_options::open_folder_budget). Each walker reserves its share before it
// starts on a piece of work and returns it when done, so that together they
// stay within the budget.
class open_folder_budget {
 public:
  open_folder_budget(const scan_options& options, unsigned walkers) {
    const std::uint64_t most = std::uint64_t{walkers} * OPEN_FOLDER_LIMIT;
    std::uint64_t capacity = most;
    if (options.open_folder_budget) {
      capacity = *options.open_folder_budget;
    } else if (const auto limit = open_handle_limit()) {
      capacity = *limit / 2;
    }
    free_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(capacity, OPEN_FOLDER_FLOOR, most));
    per_walker_ = std::clamp<std::size_t>(free_ / walkers, OPEN_FOLDER_FLOOR, OPEN_FOLDER_LIMIT);
  }

  // The folders one walker may keep open, the one it is opening included.
  std::size_t per_walker() const { return per_walker_; }

  // Takes one walker's share; false when the other walkers hold too much.
  bool try_reserve() {
    const std::lock_guard lock(mutex_);
    if (free_ < per_walker_) {
      return false;
    }
    free_ -= per_walker_;
    ++reservations_;
    return true;
  }

  void release() {
    {
      const std::lock_guard lock(mutex_);
      free_ += per_walker_;
      --reservations_;
      ++releases_;
    }
    released_.notify_all();
  }

  // For a walker that cannot open a folder because the process is out of
  // descriptors and has none of its own to give up: waits a moment for
  // other walkers to close some. False when no other walker is at work to
  // do so: the descriptors are held elsewhere in the process.
  bool wait_for_release() {
    std::unique_lock lock(mutex_);
    if (reservations_ <= waiting_ + 1) {
      return false;
    }
    ++waiting_;
    const std::uint64_t seen = releases_;
    released_.wait_for(lock, std::chrono::milliseconds(10), [&] { return releases_ != seen; });
    --waiting_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::size_t free_ = 0;
  std::size_t per_walker_ = OPEN_FOLDER_FLOOR;
  std::size_t reservations_ = 0;
  std::size_t waiting_ = 0;
  std::uint64_t releases_ = 0;
};

// A folder on a walker's path whose subfolders are still being walked.
struct frame {
  folder_handle handle;                  // may be closed to bound the number of open handles
  std::size_t path_length = 0;           // its path text is the walker's path[0, path_length)
  std::vector<std::string> child_names;  // subfolder names in listing order
  std::size_t next_child = 0;            // index in child_names of the next subfolder to walk
  folder_identity identity;              // recorded when the handle is closed early
  bool identity_known = false;

  bool has_pending() const { return next_child < child_names.size(); }
  std::size_t pending() const { return child_names.size() - next_child; }
};

using frame_stack = std::vector<frame>;

constexpr std::size_t NO_FRAME = SIZE_MAX;

// The folders one walker holds open: its open frames and whatever it is
// opening. The open frames are the deepest ones, and perhaps one frame kept
// open to hand work over from; closing the shallowest other one makes room.
class held_folders {
 public:
  // A new piece of work, with limit folders open at most and open already.
  void reset(std::size_t limit, std::size_t open) {
    limit_ = limit;
    open_ = open;
    lowest_open_ = 0;
  }
  std::size_t lowest_open() const { return lowest_open_; }
  bool full() const { return open_ >= limit_; }
  void opened() { ++open_; }
  void closed() { --open_; }
  // The stack shrank to size, or the frame at index was opened again.
  void note_open_at(std::size_t index) { lowest_open_ = std::min(lowest_open_, index); }
  // The process ran out of descriptors: make do with those open now.
  void shrink() { limit_ = std::max(OPEN_FOLDER_FLOOR, open_); }

  // Closes the shallowest open frame other than the top one, source and kept
  // (kept only when it is the last choice). A frame with pending subfolders records its
  // identity first, so that the folder found again later can be checked.
  // False when there is none to close.
  bool close_one(frame_stack& stack, std::size_t source, std::size_t kept) {
    if (stack.size() < 2) {
      return false;  // the walker's own folder stays open
    }
    const std::size_t top = stack.size() - 1;
    std::size_t i = lowest_open_;
    while (i < top && (i == source || i == kept || !stack[i].handle.is_open())) {
      ++i;
    }
    lowest_open_ = i;
    if (i >= top) {
      if (kept >= top || kept == source || !stack[kept].handle.is_open()) {
        return false;
      }
      i = kept;
    }
    frame& closing = stack[i];
    if (closing.has_pending() && !closing.identity_known) {
      closing.identity_known = read_folder_identity(closing.handle, &closing.identity);
    }
    closing.handle.close();
    --open_;
    return true;
  }

 private:
  std::size_t limit_ = OPEN_FOLDER_LIMIT;
  std::size_t open_ = 0;
  std::size_t lowest_open_ = 0;  // no frame below this is open, but perhaps the kept one
};

using segment_list = std::list<folder_row_list>;

// The path text of a folder handed over from one walker to another, shared
// by the taker and by whatever it hands over in turn, so that no hand-over
// copies the path from the top: a piece of text after the text its parent
// holds, the part of the path that the giver walked itself. Held only
// through path_prefix.
struct path_piece {
  mutable std::atomic<std::size_t> holders{1};
  const path_piece* parent = nullptr;  // one of its holders
  std::string text;
  std::size_t length = 0;  // of the whole path text, the parent's and this piece
  bool ends_with_separator = false;
};

// A hold on a path piece, or on none (the walk from the top). The last
// holder of a piece frees it, and its parents that nobody else holds, one
// after the other, however long the line of pieces.
class path_prefix {
 public:
  path_prefix() = default;
  path_prefix(const path_prefix& other) : piece_(other.share()) {}
  path_prefix(path_prefix&& other) noexcept : piece_(std::exchange(other.piece_, nullptr)) {}
  path_prefix& operator=(path_prefix other) noexcept {
    std::swap(piece_, other.piece_);
    return *this;
  }
  ~path_prefix() { let_go(piece_); }

  // A new piece after this prefix: text, which is not empty.
  path_prefix extended(std::string_view text) const {
    auto piece = std::make_unique<path_piece>();
    piece->text = text;
    piece->length = length() + text.size();
    piece->ends_with_separator = is_path_separator(text.back());
    piece->parent = share();
    return path_prefix(piece.release());
  }

  bool empty() const { return piece_ == nullptr; }
  std::size_t length() const { return piece_ == nullptr ? 0 : piece_->length; }
  bool ends_with_separator() const { return piece_ != nullptr && piece_->ends_with_separator; }

  // Copies the whole text into the first length() characters of out.
  void copy_to(char* out) const {
    for (const path_piece* part = piece_; part != nullptr; part = part->parent) {
      part->text.copy(out + (part->length - part->text.size()), part->text.size());
    }
  }

 private:
  explicit path_prefix(const path_piece* adopted) : piece_(adopted) {}

  // The piece, held once more.
  const path_piece* share() const {
    if (piece_ != nullptr) {
      piece_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    return piece_;
  }

  static void let_go(const path_piece* piece) {
    while (piece != nullptr && piece->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      const path_piece* parent = piece->parent;
      delete piece;
      piece = parent;
    }
  }

  const path_piece* piece_ = nullptr;
};

// A run of sibling subtrees handed from one walker to another: the parent's
// frame, opened anew, with only the subfolders still to walk, and the rows
// they produce. The donor has reserved the taker's share of descriptors and
// handed it a spare one.
struct walk_task {
  path_prefix path;  // of first's folder; first.path_length is 0
  frame first;
  folder_handle spare;
  segment_list::iterator segment;  // where its rows go
};

// The sizing of one huge folder's files, shared by its walker and idle ones:
// each takes the next batch of the listing until none is left. The walker
// that listed the folder keeps the folder and the listing unchanged until
// every batch taken is finished.
class sizing_job {
 public:
  sizing_job(const folder_handle& folder, const folder_listing& listing)
      : folder_(folder),
        listing_(listing),
        batch_count_((listing.entries.size() + SIZING_BATCH - 1) / SIZING_BATCH),
        sums_(batch_count_) {}

  bool has_batches() const { return next_.load(std::memory_order_relaxed) < batch_count_; }

  // Sizes batches until none is left to take.
  void work() {
    for (;;) {
      const std::size_t batch = next_.fetch_add(1, std::memory_order_relaxed);
      if (batch >= batch_count_) {
        return;
      }
      const std::size_t first = batch * SIZING_BATCH;
      const std::size_t end = std::min(first + SIZING_BATCH, listing_.entries.size());
      byte_sum sum = 0;
      for (std::size_t i = first; i < end; ++i) {
        const listed_entry& entry = listing_.entries[i];
        if (entry.kind == entry_kind::file) {
          if (const auto size = size_of_entry(folder_, listing_, entry)) {
            sum += *size;
          }
        }
      }
      sums_[batch] = sum;
      if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == batch_count_) {
        const std::lock_guard lock(mutex_);
        done_.notify_all();
      }
    }
  }

  // After work(): waits for the batches other walkers took, and returns the
  // sum of all.
  byte_sum total() {
    {
      std::unique_lock lock(mutex_);
      done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == batch_count_; });
    }
    byte_sum sum = 0;
    for (const byte_sum part : sums_) {
      sum += part;
    }
    return sum;
  }

 private:
  const folder_handle& folder_;
  const folder_listing& listing_;
  const std::size_t batch_count_;
  std::vector<byte_sum> sums_;  // one per batch, written by whoever sized it
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> finished_{0};
  std::mutex mutex_;
  std::condition_variable done_;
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

  folder_row_list* first_segment() { return &segments_.front(); }
  segment_list::iterator first_segment_position() { return segments_.begin(); }

  // The number of walkers that actually run.
  void set_thread_count(unsigned thread_count) {
    const std::lock_guard lock(mutex_);
    thread_count_ = thread_count;
  }

  // True when a walker waits for work; read often, without the lock.
  bool hungry() const { return hungry_.load(std::memory_order_relaxed); }

  // How long a walker that handed work over, or took some, waits before it
  // hands work over again.
  std::chrono::microseconds hand_over_interval() const {
    return std::chrono::microseconds(hand_over_interval_.load(std::memory_order_relaxed));
  }

  // Tells how a hand-over turned out for its giver: whether it ran out of
  // work soon after, so that the hand-over only moved the walk, or not.
  // Walkers that report at once may lose one of the changes; the interval
  // follows the next reports all the same.
  void hand_over_ended(bool moved) {
    const std::int64_t interval = hand_over_interval_.load(std::memory_order_relaxed);
    hand_over_interval_.store(
        moved ? std::min(interval * 2, std::int64_t{LONGEST_HAND_OVER_INTERVAL.count()})
              : std::max(interval / 2, std::int64_t{HAND_OVER_INTERVAL.count()}),
        std::memory_order_relaxed);
  }

  // Calls make_task under the lock when an idle walker still lacks work;
  // make_task fills the task it is given and returns false when it has
  // nothing to give. The task's segment is placed right after donor_segment.
  // Returns true when a task was handed over.
  template <typename maker>
  bool offer(segment_list::iterator donor_segment, maker&& make_task) {
    const std::lock_guard lock(mutex_);
    if (idle_ <= tasks_.size()) {
      hungry_.store(false, std::memory_order_relaxed);
      return false;
    }
    walk_task task;
    if (!make_task(task)) {
      return false;
    }
    task.segment = segments_.emplace(std::next(donor_segment));
    tasks_.push_back(std::move(task));
    observe(walk_step::hand_over);
    if (tasks_.size() >= idle_) {
      hungry_.store(false, std::memory_order_relaxed);
    }
    wake_.notify_one();
    return true;
  }

  // Shares job with the idle walkers, if there are any; false when there
  // are none. A job shared is withdrawn with withdraw() once its walker has
  // taken the last batch.
  bool share(const std::shared_ptr<sizing_job>& job) {
    {
      const std::lock_guard lock(mutex_);
      if (idle_ == 0 || finished_) {
        return false;
      }
      jobs_.push_back(job);
    }
    wake_.notify_all();
    return true;
  }

  void withdraw(const std::shared_ptr<sizing_job>& job) {
    const std::lock_guard lock(mutex_);
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
  }

  // Runs walk on tasks, and helps with shared sizing jobs, until every
  // walker is idle and no task is left.
  template <typename walk_function>
  void serve(walk_function&& walk) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!tasks_.empty()) {
        walk_task task = std::move(tasks_.front());
        tasks_.pop_front();
        observe(walk_step::take_work);
        lock.unlock();
        walk(std::move(task));
        lock.lock();
        continue;
      }
      if (finished_) {
        return;
      }
      if (std::shared_ptr<sizing_job> job = open_job()) {
        observe(walk_step::help_sizing);
        lock.unlock();
        job->work();
        job.reset();
        lock.lock();
        continue;
      }
      ++idle_;
      if (idle_ == thread_count_) {
        finished_ = true;
        wake_.notify_all();
        return;
      }
      hungry_.store(true, std::memory_order_relaxed);
      observe(walk_step::wait_for_work);
      wake_.wait(lock, [&] { return !tasks_.empty() || finished_ || open_job() != nullptr; });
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
    jobs_.clear();
    finished_ = true;
    wake_.notify_all();
  }

  // After every walker has stopped: rethrows the failure, or moves the rows
  // of all segments, in order, to rows.
  void collect(folder_row_list& rows) {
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
  // A shared sizing job with batches left to take, or none; under mutex_.
  std::shared_ptr<sizing_job> open_job() const {
    for (const auto& job : jobs_) {
      if (job->has_batches()) {
        return job;
      }
    }
    return nullptr;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<walk_task> tasks_;
  std::vector<std::shared_ptr<sizing_job>> jobs_;
  segment_list segments_;
  unsigned thread_count_;
  unsigned idle_ = 0;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> hungry_{false};
  std::atomic<std::int64_t> hand_over_interval_{HAND_OVER_INTERVAL.count()};
};

// Returns its share of the open-folder budget however a walk ends.
class reservation {
 public:
  explicit reservation(open_folder_budget& budget) : budget_(budget) {}
  reservation(const reservation&) = delete;
  reservation& operator=(const reservation&) = delete;
  ~reservation() { budget_.release(); }

 private:
  open_folder_budget& budget_;
};

class walker {
 public:
  walker(work_pool* pool, open_folder_budget& budget) : pool_(pool), budget_(budget) {}

  // Visits the top folder and walks everything below it.
  void walk_top(const std::string& folder_path, folder_row_list* rows) {
    if (!budget_.try_reserve()) {
      return;  // cannot happen: the budget holds at least one share
    }
    const reservation held(budget_);
    rows_ = rows;
    if (pool_ != nullptr) {
      rows_segment_ = pool_->first_segment_position();
    }
    prefix_ = {};
    path_ = folder_path;
    handed_at_.reset();
    held_.reset(budget_.per_walker(), 0);
    folder_error error;
    folder_handle top =
        open_folder(walk_step::open_top, "", NO_FRAME, path_.size(), error,
                    [&](folder_error* failure) { return open_top_folder(path_, failure); });
    if (!top.is_open()) {
      fail_scan("cannot open folder", path_.size(), error.reason);
    }
    spare_ = duplicate_folder(top);
    if (spare_.is_open()) {
      held_.opened();
    }
    visit(std::move(top), true);
    walk_stack();
    spare_.close();
    report_hand_over();
  }

  // Walks the subtrees of a task handed over by another walker.
  void walk_handed(walk_task task) {
    const reservation held(budget_);
    rows_segment_ = task.segment;
    rows_ = &*rows_segment_;
    prefix_ = std::move(task.path);
    path_.clear();
    stack_.push_back(std::move(task.first));
    spare_ = std::move(task.spare);
    held_.reset(budget_.per_walker(), 2);
    handed_at_.reset();
    next_hand_over_ = now() + pool_->hand_over_interval();
    lowest_pending_ = 0;
    walk_stack();
    spare_.close();
    report_hand_over();
  }

  const scan_totals& totals() const { return totals_; }

 private:
  void walk_stack() {
    while (!stack_.empty()) {
      if (pool_ != nullptr && pool_->hungry() && hand_over_due()) {
        offer_work();
      }
      frame& top = stack_.back();
      if (!top.has_pending()) {
        climb();
        continue;
      }
      if (!top.handle.is_open()) {
        top.next_child = top.child_names.size();  // not found again: its subtrees are skipped
        continue;
      }
      const std::string& name = top.child_names[top.next_child++];
      enter(top.path_length, name);
      folder_error error;
      folder_handle child = open_folder(
          walk_step::open_subfolder, name.c_str(), stack_.size() - 1, path_.size(), error,
          [&](folder_error* failure) { return open_subfolder(top.handle, name.c_str(), failure); });
      if (child.is_open()) {
        visit(std::move(child), false);  // may push, so top is stale from here
      }
    }
  }

  // Opens a folder with open(error), from the frame at source (or from none),
  // making room first when this walker holds all the folders it may. Running
  // out of descriptors is not a reason to skip a folder: the walk closes its
  // own shallower folders, or waits for other walkers to close theirs, and
  // tries again; when none of that frees one, the scan fails, naming the
  // folder, whose path is path_[0, path_length). Gives an empty handle,
  // and the reason in error, when the folder cannot be opened.
  template <typename opener>
  folder_handle open_folder(walk_step kind, const char* name, std::size_t source,
                            std::size_t path_length, folder_error& error, opener&& open) {
    if (held_.full()) {
      close_finished_kept_frames();
      held_.close_one(stack_, source, hand_over_frame());
    }
    for (;;) {
      observe(kind, name);
      error = {};
      folder_handle opened = open(&error);
      if (opened.is_open()) {
        held_.opened();
        return opened;
      }
      if (error.failure != folder_failure::exhausted) {
        return {};
      }
      if (!make_room(source)) {
        fail_scan("cannot open folder", path_length, error.reason);
      }
    }
  }

  // Ends the scan as failed: what the walk would give is incomplete.
  [[noreturn]] void fail_scan(const char* what, std::size_t path_length,
                              const std::error_code& reason) const {
    throw std::system_error(reason, std::string(what) + " \"" + path_text(path_length) + '"');
  }

  // Makes path_ the path of the subfolder name of the folder whose path is
  // path_[0, parent_length).
  void enter(std::size_t parent_length, const std::string& name) {
    path_.resize(parent_length);
    const bool separated = path_.empty() ? prefix_.empty() || prefix_.ends_with_separator()
                                         : is_path_separator(path_.back());
    if (!separated) {
      path_ += PATH_SEPARATOR;
    }
    path_ += name;
  }

  // The path text of the folder whose path is path_[0, length): the text of
  // the folder this walker's piece of work was handed over from, if it was,
  // and that part of path_.
  std::string path_text(std::size_t length) const {
    if (prefix_.empty()) {
      return path_.substr(0, length);
    }
    std::string text;
    text.reserve(prefix_.length() + length);
    text.resize(prefix_.length());
    prefix_.copy_to(text.data());
    text.append(path_, 0, length);
    return text;
  }

  // The shared text of the path path_[0, length), for work handed over from
  // that folder: a piece after this walker's own prefix, with the part of
  // path_ this walker walked itself.
  path_prefix prefix_of(std::size_t length) const {
    if (length == 0) {
      return prefix_;
    }
    return prefix_.extended(std::string_view(path_).substr(0, length));
  }

  // After the process ran out of descriptors: closes one of this walker's
  // folders and keeps to fewer from now on, or gives up its spare
  // descriptor, or else waits for other walkers to close some. False when
  // none of that can free one.
  bool make_room(std::size_t source) {
    close_finished_kept_frames();
    if (held_.close_one(stack_, source, hand_over_frame())) {
      held_.shrink();
      return true;
    }
    if (spare_.is_open()) {
      spare_.close();
      held_.closed();
      return true;
    }
    return budget_.wait_for_release();
  }

  // Closes a handle this walker no longer needs, or keeps it as its spare
  // descriptor when it gave that up.
  void let_go(folder_handle handle) {
    if (!handle.is_open()) {
      return;
    }
    if (spare_.is_open()) {
      handle.close();
      held_.closed();
    } else {
      spare_ = std::move(handle);
    }
  }

  // Lists folder, whose path is path_, records its row and, when it has
  // subfolders, pushes its frame. The top folder must be listed; any other
  // that cannot be is skipped together with its subtree.
  void visit(folder_handle folder, bool is_top) {
    const folder_error error = list(folder);
    if (error.failure != folder_failure::none) {
      if (is_top) {
        fail_scan("cannot list folder", path_.size(), error.reason);
      }
      let_go(std::move(folder));
      return;
    }
    std::uint64_t file_count = 0;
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
          break;
      }
    }
    const byte_sum total_size = file_count > 0 ? size_files(folder, file_count) : 0;
    if (file_count > 0) {
      rows_->push_back(folder_row{path_text(path_.size()), folder_result{file_count, total_size}});
      totals_.total_file_count += file_count;
      totals_.total_size += total_size;
    }
    if (child_names.empty()) {
      let_go(std::move(folder));
      return;
    }
    frame pushed;
    pushed.handle = std::move(folder);
    pushed.path_length = path_.size();
    pushed.child_names = std::move(child_names);
    stack_.push_back(std::move(pushed));
    lowest_pending_ = std::min(lowest_pending_, stack_.size() - 1);
  }

  // The sum of the sizes of the file_count files in listing_, the listing of
  // folder. The sizes of a huge folder's files are queried by idle walkers
  // too.
  byte_sum size_files(const folder_handle& folder, std::uint64_t file_count) {
    if (pool_ != nullptr && file_count >= SHARED_SIZING_MIN && pool_->hungry()) {
      const auto job = std::make_shared<sizing_job>(folder, listing_);
      if (pool_->share(job)) {
        observe(walk_step::share_sizing);
        job->work();
        pool_->withdraw(job);
        return job->total();
      }
    }
    byte_sum sum = 0;
    for (const listed_entry& entry : listing_.entries) {
      if (entry.kind == entry_kind::file) {
        if (const auto size = size_of_entry(folder, listing_, entry)) {
          sum += *size;
        }
      }
    }
    return sum;
  }

  // Lists folder, whose path is path_, into listing_, trying again when the
  // process is short of descriptors or memory (a reader may need one to
  // list); the scan fails when no room can be made. Returns why the folder
  // cannot be listed, or no failure.
  folder_error list(const folder_handle& folder) {
    for (;;) {
      folder_error error;
      if (list_folder(folder, &listing_, &error)) {
        return {};
      }
      if (error.failure != folder_failure::exhausted) {
        return error;
      }
      if (!make_room(NO_FRAME)) {
        fail_scan("cannot list folder", path_.size(), error.reason);
      }
    }
  }

  // Leaves the top frame, whose subtrees are all walked, and the frames above
  // it that have nothing left either. The next frame with subfolders still
  // to walk is opened again, when its handle was closed, through ".." of the
  // frames left, one level per frame: climbing costs one open per level at
  // most, however deep the tree. A folder found there that is not the one
  // left (the tree changed meanwhile) is not walked further.
  void climb() {
    folder_handle route = std::move(stack_.back().handle);
    stack_.pop_back();
    held_.note_open_at(stack_.size());
    lowest_pending_ = std::min(lowest_pending_, stack_.size());
    while (!stack_.empty() && !stack_.back().handle.is_open() && route.is_open()) {
      close_finished_kept_frames();
      if (lowest_pending_ >= stack_.size()) {
        break;  // nothing left to walk below: no need to open the way back
      }
      folder_error error;
      folder_handle up =
          open_folder(walk_step::open_parent, "..", NO_FRAME, stack_.back().path_length, error,
                      [&](folder_error* failure) { return open_parent_folder(route, failure); });
      let_go(std::exchange(route, folder_handle()));
      frame& parent = stack_.back();
      if (!parent.has_pending()) {
        route = std::move(up);
        stack_.pop_back();
        continue;
      }
      folder_identity identity;
      if (up.is_open() && parent.identity_known && read_folder_identity(up, &identity) &&
          identity == parent.identity) {
        parent.handle = std::move(up);
        held_.note_open_at(stack_.size() - 1);
      } else {
        let_go(std::move(up));
      }
      break;
    }
    let_go(std::move(route));
  }

  // Moves lowest_pending_ up past the frames with no subfolders left to walk,
  // closing those that were kept open only to hand work over from.
  void close_finished_kept_frames() {
    while (lowest_pending_ < stack_.size() && !stack_[lowest_pending_].has_pending()) {
      close_kept_frame(lowest_pending_);
      ++lowest_pending_;
    }
  }

  // The frame whose handle stays open while others are closed: the
  // shallowest with pending subfolders (as of the last
  // close_finished_kept_frames), which is the one work is handed over from.
  std::size_t hand_over_frame() const { return pool_ == nullptr ? NO_FRAME : lowest_pending_; }

  // Closes the frame at index when it was open only to hand work over from
  // and has none left, so that it does not hold a descriptor beyond the
  // budget until the walk climbs back to it.
  void close_kept_frame(std::size_t index) {
    frame& candidate = stack_[index];
    if (pool_ != nullptr && index + 1 < stack_.size() && index < held_.lowest_open() &&
        candidate.handle.is_open()) {
      candidate.handle.close();
      held_.closed();
    }
  }

  // True when this walker last handed work over, or started its piece of
  // work, long enough ago.
  bool hand_over_due() { return now() >= next_hand_over_; }

  // At the end of a piece of work: tells the pool whether this walker's last
  // hand-over in it only moved the walk to another walker.
  void report_hand_over() {
    if (handed_at_) {
      pool_->hand_over_ended(now() - *handed_at_ < HAND_OVER_INTERVAL);
    }
  }

  // Hands part of this walker's pending subfolders to an idle walker: those
  // of the shallowest frame that has any, which are the last this walker
  // would walk and, near the top of the tree, the largest share of the work.
  // Only a frame that is open is handed over, with a duplicate of its
  // handle, so that the taker never has to find its folder again.
  void offer_work() {
    close_finished_kept_frames();
    if (lowest_pending_ >= stack_.size() || !stack_[lowest_pending_].handle.is_open()) {
      return;
    }
    if (pool_->offer(rows_segment_, [this](walk_task& task) { return split_off(task); })) {
      handed_at_ = now();
      next_hand_over_ = *handed_at_ + pool_->hand_over_interval();
    }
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
    path_prefix path = prefix_of(giver.path_length);
    if (!budget_.try_reserve()) {
      return false;
    }
    observe(walk_step::duplicate);
    folder_handle handle = duplicate_folder(giver.handle);
    folder_handle spare = handle.is_open() ? duplicate_folder(giver.handle) : folder_handle();
    if (!spare.is_open()) {
      budget_.release();
      return false;
    }
    task.spare = std::move(spare);
    task.path = std::move(path);
    task.first.handle = std::move(handle);
    task.first.path_length = 0;
    const auto from = giver.child_names.begin() + static_cast<std::ptrdiff_t>(split);
    task.first.child_names.assign(std::make_move_iterator(from),
                                  std::make_move_iterator(giver.child_names.end()));
    giver.child_names.erase(from, giver.child_names.end());
    return true;
  }

  work_pool* pool_;
  open_folder_budget& budget_;
  folder_row_list* rows_ = nullptr;
  segment_list::iterator rows_segment_;
  // The path of the folder last visited, after prefix_ when this piece of
  // work was handed over; every frame's path is a prefix of it.
  path_prefix prefix_;
  std::string path_;
  frame_stack stack_;
  folder_handle spare_;  // a descriptor to give up when the process has none left
  held_folders held_;
  std::size_t lowest_pending_ = 0;  // frames below this have no pending subfolders
  // No work is handed over before this; the top of the tree is handed over
  // from at once.
  std::chrono::steady_clock::time_point next_hand_over_;
  std::optional<std::chrono::steady_clock::time_point> handed_at_;  // in this piece of work
  folder_listing listing_;
  scan_totals totals_;
};

scan_totals scan_in_parallel(const std::string& folder_path, folder_row_list& rows,
                             const scan_options& options, unsigned thread_count) {
  work_pool pool(thread_count);
  open_folder_budget budget(options, thread_count);
  std::vector<scan_totals> totals(thread_count);
  auto serve = [&pool, &budget, &totals](unsigned index, const std::string* top) {
    try {
      walker self(&pool, budget);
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

void set_walk_observer(const walk_observer* observer) {
  test_observer = observer;
}

void set_walk_clock(const walk_clock* clock) {
  test_clock = clock;
}

// A walk mostly waits for the disk when the cache is cold, and more folders
// in flight help far beyond the cores there, while a warm walk loses little
// to a few idle walkers.
unsigned default_scan_threads() {
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  return std::clamp(cores * 4, 8u, MAX_THREADS);
}

scan_totals scan_folder(const std::string& folder_path, folder_row_list& directory_results,
                        const scan_options& options) {
  directory_results.clear();
  const unsigned thread_count = std::clamp(options.threads, 1u, MAX_THREADS);
  if (thread_count > 1) {
    return scan_in_parallel(folder_path, directory_results, options, thread_count);
  }
  open_folder_budget budget(options, 1);
  walker self(nullptr, budget);
  self.walk_top(folder_path, &directory_results);
  return self.totals();
}
