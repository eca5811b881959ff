// How the walk works. The top folder is walked depth-first by walkers, each
// on its own thread (walker.h): a walker lists a folder, records its row if
// it holds files, and pushes a frame with its subfolders (frame_stack.h),
// then walks them one after the other. Every folder it meets becomes a node of a tree of names
// (folder_names.h): its parent and its own name, never a copied path; a
// row's path text is made from the names only when it is asked for. The
// walkers together keep within the open-folder budget (walk_budget.h): a
// walker closes the shallower folders on its way down and, when it climbs
// back to one that still has subfolders to walk, opens it again by the names
// from the nearest folder it holds open, or through ".." when that is
// cheaper, and checks that it found the same folder. When a walker sees an
// idle one, it hands over the subfolders of its shallowest unfinished folder
// (walk_pool.h), whose rows then go to a segment right after its own, so
// that the segments joined in order give the rows of a one-walker walk. The
// files of a huge folder are sized by idle walkers too (walk_sizing.h).
#include "analysis/folder_scan.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/walk_budget.h"
#include "analysis/walk_pool.h"
#include "analysis/walker.h"

namespace {

constexpr unsigned MAX_WALKERS = 16;
static_assert(MAX_WALKERS <= scan_progress::WALKERS, "every walker counts on its own");

scan_totals scan_in_parallel(const std::string& folder_path, folder_row_list& rows,
                             const scan_options& options, scan_progress& progress,
                             unsigned walker_count) {
  work_pool pool(walker_count);
  folder_budget budget(options.open_folder_budget, walker_count);
  std::vector<scan_totals> totals(walker_count);
  std::vector<std::shared_ptr<folder_names>> names(walker_count);
  for (auto& store : names) {
    store = std::make_shared<folder_names>();
  }
  auto serve = [&](unsigned index, const std::string* top) {
    try {
      scan_progress::walker_counters& counts = progress.of_walker(index);
      walker self(&pool, budget, *names[index], counts, options.cancel);
      if (top != nullptr) {
        self.walk_top(*top, &*pool.first_segment());
      }
      pool.serve([&self](walk_task task) { self.walk_handed(std::move(task)); }, counts);
      totals[index] = self.totals();
    } catch (...) {
      pool.fail(std::current_exception());
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(walker_count);
  for (unsigned i = 1; i < walker_count; ++i) {
    try {
      threads.emplace_back(serve, i, nullptr);
    } catch (const std::system_error&) {
      break;  // fewer walkers only make the scan slower
    }
  }
  pool.set_walker_count(static_cast<unsigned>(threads.size()) + 1);
  serve(0, &folder_path);
  for (std::thread& thread : threads) {
    thread.join();
  }
  walk_segment walked = pool.collect();
  for (std::size_t i = 1; i < names.size(); ++i) {
    rows.keep_names(names[i]);
  }
  rows.append(std::move(walked.rows), names[0]);
  scan_totals sum;
  sum.left_out = std::move(walked.left_out);
  for (const scan_totals& part : totals) {
    sum.total_file_count += part.total_file_count;
    sum.total_size += part.total_size;
  }
  return sum;
}

}  // namespace

void folder_row_list::add(std::string_view path, folder_result result) {
  if (!own_names_) {
    own_names_ = std::make_shared<folder_names>();
  }
  rows_.push_back(folder_row{own_names_->add(nullptr, path), result});
}

void folder_row_list::append(std::vector<folder_row>&& rows,
                             std::shared_ptr<const folder_names> names) {
  names_.push_back(std::move(names));
  if (rows_.empty()) {
    rows_ = std::move(rows);
  } else {
    rows_.insert(rows_.end(), rows.begin(), rows.end());
  }
}

std::vector<std::shared_ptr<const folder_names>> folder_row_list::name_stores() const {
  std::vector<std::shared_ptr<const folder_names>> stores = names_;
  if (own_names_) stores.push_back(own_names_);
  return stores;
}

void folder_row_list::keep_names(std::shared_ptr<const folder_names> names) {
  names_.push_back(std::move(names));
}

// A walk mostly waits for the disk when the cache is cold, and more folders
// in flight help far beyond the cores there, while a warm walk loses little
// to a few idle walkers.
unsigned default_scan_threads() {
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  return std::clamp(cores * 4, 8u, MAX_WALKERS);
}

scan_totals scan_folder(const std::string& folder_path, folder_row_list& directory_results,
                        const scan_options& options) {
  directory_results.clear();
  // Without a progress to count into, the walkers count into one of their
  // own, which no one reads: cheaper than asking at every folder.
  std::optional<scan_progress> unread;
  scan_progress& progress = options.progress != nullptr ? *options.progress : unread.emplace();
  progress.reset();
  const unsigned walker_count = std::clamp(options.threads, 1u, MAX_WALKERS);
  if (walker_count > 1) {
    return scan_in_parallel(folder_path, directory_results, options, progress, walker_count);
  }
  folder_budget budget(options.open_folder_budget, 1);
  auto names = std::make_shared<folder_names>();
  walker self(nullptr, budget, *names, progress.of_walker(0), options.cancel);
  walk_segment walked;
  self.walk_top(folder_path, &walked);
  directory_results.append(std::move(walked.rows), std::move(names));
  scan_totals totals = self.totals();
  totals.left_out = std::move(walked.left_out);
  return totals;
}
