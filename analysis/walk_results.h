// What a walk produces as it goes: the rows of the folders it walked, the
// totals, the counts another thread may read while it runs, and how a
// cancelled walk ends. Shared by the public interface (folder_scan.h) and
// the walk's parts.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "analysis/byte_sum.h"
#include "analysis/folder_names.h"

// The files held directly by one folder.
struct folder_result {
  std::uint64_t file_count = 0;  // entries that are not directories
  byte_sum total_size = 0;       // bytes of those entries that could be sized

  friend bool operator==(const folder_result&, const folder_result&) = default;
};

// One row of the scan: a folder, as a node of the scan's tree of names, and
// its result.
struct folder_row {
  const folder_node* folder = nullptr;
  folder_result result;

  // The folder's path text, as the walk built it, made anew at each call.
  std::string path() const {
    std::string text;
    append_path_text(folder, text);
    return text;
  }

  friend bool operator==(const folder_row& a, const folder_row& b) {
    return a.result == b.result && a.path() == b.path();
  }
};

// The paths a scan keeps of each kind of thing it left out: the first ones
// in walk order.
inline constexpr std::size_t LEFT_OUT_PATHS = 5;

// What a scan could not read: folders below the top that could not be
// listed or entered, left out with everything below them (or, for a folder
// closed to keep within the budget that could not be found again, the
// subfolders it still had to walk), and files whose size could not be read,
// counted at 0 bytes. The counts are exact; the paths (path texts as the
// rows have them) are the first LEFT_OUT_PATHS of each kind in walk order,
// as in the rows: the same whatever the number of walkers.
struct left_out_list {
  std::uint64_t folder_count = 0;
  std::uint64_t file_count = 0;
  std::vector<std::string> folder_paths;
  std::vector<std::string> file_paths;

  bool empty() const { return folder_count == 0 && file_count == 0; }
  // Adds what a later part of the walk left out.
  void append(left_out_list&& later);

  friend bool operator==(const left_out_list&, const left_out_list&) = default;
};

// Grand totals of one scan, and what it left out.
struct scan_totals {
  std::uint64_t total_file_count = 0;
  byte_sum total_size = 0;
  left_out_list left_out = {};  // an initializer, so that {files, size} needs none for it

  friend bool operator==(const scan_totals&, const scan_totals&) = default;
};

// What a scan has walked so far.
struct scan_progress_counts {
  std::uint64_t folders = 0;  // folders listed
  std::uint64_t files = 0;    // files counted (entries that are not directories)
  byte_sum bytes = 0;         // bytes of the files sized so far, as wide as the totals

  friend bool operator==(const scan_progress_counts&, const scan_progress_counts&) = default;
};

// Counters a scan adds to as it walks, for another thread to read while it
// runs. Each walker has counters of its own, on a cache line of their own,
// which only it writes, without a lock; read() adds them up. A scan sets
// them to zero when it starts; one object serves one scan at a time.
class scan_progress {
 public:
  // The counts so far; any thread, at any time.
  scan_progress_counts read() const noexcept;

  // The counters of one walker, written by that walker alone.
  class walker_counters {
   public:
    void add_folder() noexcept { bump(folders_, 1); }
    void add_files(std::uint64_t count) noexcept { bump(files_, count); }
    void add_bytes(byte_sum count) noexcept {
      const byte_sum units = count >> BYTE_UNIT_BITS;
      bump(byte_units_, units > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(units));
      bump(bytes_, static_cast<std::uint64_t>(count & ((byte_sum{1} << BYTE_UNIT_BITS) - 1)));
    }

   private:
    friend class scan_progress;
    // Only one thread writes, so a load and a store do what an atomic add
    // would, at the cost of a plain one.
    static void bump(std::atomic<std::uint64_t>& counter, std::uint64_t count) noexcept {
      const std::uint64_t old = counter.load(std::memory_order_relaxed);
      counter.store(old > UINT64_MAX - count ? UINT64_MAX : old + count, std::memory_order_relaxed);
    }
    // The bytes are kept in two counters that never carry into each other,
    // so that a reader, which reads them one after the other, never sees one
    // updated and the other not by a carry: whole units of 2^BYTE_UNIT_BITS
    // bytes, and the bytes below a unit of each count (which take more than
    // 2^40 counts to fill 64 bits). Together they hold 2^88 bytes, far
    // past the 2^64 where a single counter would stop.
    static constexpr int BYTE_UNIT_BITS = 24;
    alignas(64) std::atomic<std::uint64_t> folders_{0};
    std::atomic<std::uint64_t> files_{0};
    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<std::uint64_t> byte_units_{0};
  };

  // For the scan: the counters of walker index (below WALKERS), and all set
  // to zero before a scan.
  static constexpr unsigned WALKERS = 16;
  walker_counters& of_walker(unsigned index) noexcept { return walkers_[index]; }
  void reset() noexcept;

 private:
  std::array<walker_counters, WALKERS> walkers_;
};

// Thrown by scan_folder when its cancel flag was set.
class scan_cancelled : public std::exception {
 public:
  const char* what() const noexcept override;
};
