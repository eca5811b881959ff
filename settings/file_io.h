// The platform part of reading and writing the settings file, chosen by the
// build (file_io_posix.cc, file_io_win32.cc). Every failure comes back as the
// system's own error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// An open file: a descriptor or a handle, closed when it goes.
class native_file {
 public:
  native_file() = default;
  explicit native_file(std::intptr_t handle) : handle_(handle) {}
  native_file(native_file&& other) noexcept : handle_(other.handle_) { other.handle_ = NO_HANDLE; }
  native_file& operator=(native_file&& other) noexcept {
    if (this != &other) {
      (void)close();
      handle_ = other.handle_;
      other.handle_ = NO_HANDLE;
    }
    return *this;
  }
  native_file(const native_file&) = delete;
  native_file& operator=(const native_file&) = delete;
  ~native_file() { (void)close(); }

  bool is_open() const { return handle_ != NO_HANDLE; }
  std::intptr_t handle() const { return handle_; }
  // Closes now and says whether the system reported a failure (data that
  // was written but not yet stored can be lost there).
  std::error_code close();

 private:
  static constexpr std::intptr_t NO_HANDLE = -1;
  std::intptr_t handle_ = NO_HANDLE;
};

// A folder that a load or a save works in, reached once. On POSIX systems it
// is held open and every name in it is reached relative to it, so that a
// folder or link on the way, renamed or swapped after it was examined,
// cannot turn the load or save anywhere else. The Windows library has no
// such calls: there its entries are reached by path.
struct open_folder {
  native_file handle;          // POSIX only: the folder, open for reaching its entries
  std::filesystem::path path;  // as reached from the working folder: for messages and Windows
};

// Opens the working folder (root empty) or the root of an absolute path.
std::error_code open_start_folder(const std::filesystem::path& root, open_folder& folder);

// What a name in a folder is, examined without following a link there.
enum class entry_kind { missing, link, folder, regular, other };

struct entry_facts {
  entry_kind kind = entry_kind::missing;
  // Whether the rule that guards shared folders keeps this user from
  // following (a link) or writing (a file) the entry: it lies in a sticky
  // folder that everyone may write (such as /tmp) and belongs neither to
  // this user nor to the folder's owner. Linux applies that rule only where
  // fs.protected_symlinks and fs.protected_regular are set; this program
  // applies it everywhere, so that no other user's link or file in such a
  // folder can aim a save at a file of this user or take this user's
  // settings. Windows has no such folders: there it is always false.
  bool foreign_in_shared_folder = false;
};

// Examines name in folder. On POSIX systems entry is then the examined
// entry itself, open without rights to read or write it (nothing when
// missing), for read_link and enter_folder: the same object, not the name
// again. A name that is missing, or a step through something that is no
// folder, is entry_kind::missing.
std::error_code examine_entry(const open_folder& folder, const std::filesystem::path& name,
                              native_file& entry, entry_facts& facts);

// The text of the link that examine_entry found at name.
std::error_code read_link(const open_folder& folder, const std::filesystem::path& name,
                          const native_file& entry, std::filesystem::path& text);

// Makes folder the subfolder that examine_entry found at name.
void enter_folder(open_folder& folder, const std::filesystem::path& name, native_file&& entry);

// How an attempt to read a regular file ended.
enum class read_result {
  read,         // text holds the whole file
  missing,      // nothing by that name
  open_failed,  // error says why
  directory,
  not_regular,  // a FIFO, device or socket: never read
  too_large,    // larger than the limit: not read
  read_failed,  // error says why
};

// Opens name in folder without following a link there and without waiting
// for anything (a FIFO does not block for a writer), checks what was
// opened, and reads it whole only when it is a regular file of at most
// max_size bytes, once no save holds its lock (lock_for_saving) or LOCK_WAIT
// has passed, whichever comes first.
read_result read_regular_file(const open_folder& folder, const std::filesystem::path& name,
                              std::size_t max_size, std::string& text, std::error_code& error);

// Opens the existing file at path (or name in folder) for writing, neither
// emptying it nor waiting for anything. On POSIX systems a symbolic link at
// the last step is not followed: the caller has resolved links itself. The
// Windows library cannot resolve them, so there the file a link names is
// opened.
std::error_code open_for_update(const std::filesystem::path& path, native_file& file);
std::error_code open_for_update(const open_folder& folder, const std::filesystem::path& name,
                                native_file& file);

// Fails with errc::permission_denied when the rule that guards shared
// folders (entry_facts::foreign_in_shared_folder) keeps this user from
// writing file, found in folder.
std::error_code check_may_be_written(const open_folder& folder, const native_file& file);

// Waits until this process holds the advisory lock of the file for saving;
// closing the file gives it up. read_regular_file waits for it too. A save
// holds it for milliseconds; neither waits longer than this for a holder
// that never lets go (a stopped process): a load then reads the file
// anyway, a save fails and leaves the file as it was.
inline constexpr std::chrono::milliseconds LOCK_WAIT{2000};

// Fails with errc::resource_unavailable_try_again when another process
// still holds the lock after LOCK_WAIT.
std::error_code lock_for_saving(const native_file& file);

struct file_facts {
  bool regular = false;
  std::uintmax_t link_count = 0;
  std::uintmax_t size = 0;
  // Extended attributes that a new file would not get (see
  // keeps_only_in_place); always false where the system has none.
  bool has_attributes = false;
};
std::error_code describe_file(const native_file& file, file_facts& facts);

// Returns whether a file with the extended attributes of these names must be
// written in place to keep them: true when any of them is one that a new
// file in its place would not get (user.*, trusted.*, an ACL, file
// capabilities, a name this program does not know), false when all are
// given to every new file by the system itself (security labels such as
// SELinux's security.selinux, integrity hashes). Where files have extended
// attributes (file_io_posix.cc).
bool keeps_only_in_place(const std::vector<std::string>& attribute_names);

// Creates a new file for writing in folder. Where the system allows, the
// file has no name yet (named is false; name_temporary gives it one), so
// that a process killed while writing it leaves nothing behind. Elsewhere it
// is created as name, failing with errc::file_exists when that is taken.
// With like, the new file gets like's permissions and owner, or the call
// fails with errc::operation_not_permitted when the owner cannot be given; a
// file that is created is then removed again. Like like, it then has no
// access ACL, also where the folder's default ACL gave it one (like has none,
// or it would be written in place).
std::error_code create_temporary(const open_folder& folder, const std::filesystem::path& name,
                                 const native_file* like, native_file& file, bool& named);

// Gives a nameless file from create_temporary the name name in folder,
// failing with errc::file_exists when that is taken.
std::error_code name_temporary(const native_file& file, const open_folder& folder,
                               const std::filesystem::path& name);

// Renames from onto to, both in folder, replacing what to names.
std::error_code rename_in_folder(const open_folder& folder, const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// Removes the name name from folder (not a folder).
std::error_code remove_name(const open_folder& folder, const std::filesystem::path& name);

// The names of folder's entries, without "." and "..".
std::error_code list_names(const open_folder& folder, std::vector<std::filesystem::path>& names);

// A number from the system's random source (getrandom, BCryptGenRandom), so
// that no other user can guess the temporary names of a save.
std::error_code random_number(unsigned long& number);

// Writes all of text from the start of the file, over what is there.
std::error_code write_from_start(const native_file& file, std::string_view text);

// Cuts the file to size bytes.
std::error_code cut_to_size(const native_file& file, std::uintmax_t size);

// Forces what was written to the storage device.
std::error_code flush_to_storage(const native_file& file);

// Removes name from folder when it is a file that a save of this user could
// have left behind: a regular file (no link, no folder) that this user owns
// (on Windows: the owner that this user's new files get) and that has no
// other name. Anything else stays, and so does a file that cannot be
// examined. Returns whether the file was removed.
bool remove_own_leftover(const open_folder& folder, const std::filesystem::path& name);

// The id of this process, so that temporary names differ between processes.
unsigned long current_process_id();

// Whether a process with this id may still be running; true when in doubt.
bool process_is_running(unsigned long id);

// The points a save passes, in this order: the first five on its way to
// replacing the settings file, the last two when it writes the file in place
// (the new text padded with spaces to the old length, then the length cut).
// Tests stop a save at each one to show what a reader, or a process killed
// there, finds.
enum class save_step { created, written, flushed, named, replaced, padded, cut };

// Called at each save_step when set. Only tests set it.
inline void (*save_step_reached)(save_step step) = nullptr;
