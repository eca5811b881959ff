// The platform seam of the folder walk: opening folders, listing their
// entries with their kind, and sizing files. The walk itself (order, path
// texts, counting, totals, threads) is built on them in folder_scan.cc and
// the parts it opens with; each platform provides these calls in its own
// dir_reader_<platform>.cc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The separator put between a folder's path text and an entry's name.
extern const char PATH_SEPARATOR;

// True when c, as the last character of a folder's path text, already
// separates it from a name joined after it.
bool is_path_separator(char c);

// What an open folder is to the platform: a descriptor on POSIX systems; on
// Windows the folder's path and a handle on it (dir_reader_win32.cc).
#ifdef _WIN32
struct win32_folder;
using native_folder = win32_folder*;
inline constexpr native_folder NO_FOLDER = nullptr;
#else
using native_folder = int;
inline constexpr native_folder NO_FOLDER = -1;
#endif

// An open folder, closed when the handle is destroyed; an empty handle is not
// open.
class folder_handle {
 public:
  folder_handle() = default;
  explicit folder_handle(native_folder native) : native_(native) {}
  folder_handle(folder_handle&& other) noexcept : native_(other.release()) {}
  folder_handle& operator=(folder_handle&& other) noexcept {
    if (this != &other) {
      close();
      native_ = other.release();
    }
    return *this;
  }
  folder_handle(const folder_handle&) = delete;
  folder_handle& operator=(const folder_handle&) = delete;
  ~folder_handle() { close(); }

  bool is_open() const { return native_ != NO_FOLDER; }
  native_folder native() const { return native_; }
  void close();

 private:
  native_folder release() {
    const native_folder native = native_;
    native_ = NO_FOLDER;
    return native;
  }
  native_folder native_ = NO_FOLDER;
};

// What a failure to open or list a folder means for the walk.
enum class folder_failure : std::uint8_t {
  none,
  unreadable,  // missing, refused, not a folder: the folder is skipped
  exhausted,   // the process ran out of descriptors or memory: worth another try
               // once fewer folders are open
};

// Why opening or listing a folder failed. The calls below that take an error
// store it there when it is not null.
struct folder_error {
  folder_failure failure = folder_failure::none;
  std::error_code reason;  // the system's own code, for a message
};

// The number of descriptors the process may hold, or nothing where no such
// limit applies.
std::optional<std::uint64_t> open_handle_limit();

// Opens the folder named by path (the top of a walk), following a symbolic
// link at path itself. Returns an empty handle when it cannot be opened.
folder_handle open_top_folder(const std::string& path, folder_error* error = nullptr);

// Opens the subfolder called name (NUL-terminated) of parent. A symbolic link
// is never followed and a special file is never opened. Returns an empty
// handle on failure.
folder_handle open_subfolder(const folder_handle& parent, const char* name,
                             folder_error* error = nullptr);

// Opens the parent folder of child. Used to climb back to a folder whose
// handle was closed to bound the number of open handles; the caller checks
// the result with read_folder_identity.
folder_handle open_parent_folder(const folder_handle& child, folder_error* error = nullptr);

// Returns a second, independent handle on the same folder, or an empty one.
folder_handle duplicate_folder(const folder_handle& folder, folder_error* error = nullptr);

// What makes a folder the same folder when it is opened again.
struct folder_identity {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  friend bool operator==(const folder_identity&, const folder_identity&) = default;
};

// Stores in *identity the identity of folder. Returns false when unknown.
bool read_folder_identity(const folder_handle& folder, folder_identity* identity);

// How the walk treats one listed entry.
enum class entry_kind : std::uint8_t {
  folder,         // a directory, walked into
  linked_folder,  // a symbolic link to a directory: neither walked nor counted
  file,           // anything else, including broken links and entries of unknown kind
};

struct listed_entry {
  std::uint32_t name_offset = 0;  // into folder_listing::names
  std::uint32_t name_size = 0;
  entry_kind kind = entry_kind::file;
  // A reader that learnt the size while listing keeps it; one that could
  // not learn it leaves it to size_of_entry, which says it cannot be read.
  bool size_known = false;
  std::uint64_t size = 0;
};

// The entries of one folder in the order the platform returned them, "." and
// ".." left out. Reused from folder to folder to keep its storage.
struct folder_listing {
  std::string names;  // each name followed by a NUL
  std::vector<listed_entry> entries;
  std::vector<char> scratch;  // the reader's own buffer

  std::string_view name(const listed_entry& entry) const {
    return std::string_view(names).substr(entry.name_offset, entry.name_size);
  }
  // The name as a NUL-terminated string.
  const char* c_name(const listed_entry& entry) const { return names.data() + entry.name_offset; }
};

// Replaces the contents of *listing with the entries of folder, from its first
// entry, also when an earlier call on the same handle failed half-way.
// Returns false when the folder cannot be read to its end; *listing is then
// unspecified.
bool list_folder(const folder_handle& folder, folder_listing* listing,
                 folder_error* error = nullptr);

// Returns the size in bytes of what the listed entry names, following
// symbolic links, or nothing when it cannot be read (the entry vanished, a
// broken link, no permission). Never opens the entry.
std::optional<std::uint64_t> size_of_entry(const folder_handle& folder,
                                           const folder_listing& listing,
                                           const listed_entry& entry);
