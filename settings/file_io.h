// The platform part of reading and writing the settings file, chosen by the
// build (file_io_posix.cc, file_io_win32.cc). Every failure comes back as the
// system's own error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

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

// Opens path without waiting for anything (a FIFO does not block for a
// writer), checks what was opened, and reads it whole only when it is a
// regular file of at most max_size bytes.
read_result read_regular_file(const std::filesystem::path& path, std::size_t max_size,
                              std::string& text, std::error_code& error);

// Opens the existing file at path for writing, neither emptying it nor
// following a symbolic link at the last step, and without waiting for
// anything.
std::error_code open_for_update(const std::filesystem::path& path, native_file& file);

struct file_facts {
  bool regular = false;
  std::uintmax_t link_count = 0;
};
std::error_code describe_file(const native_file& file, file_facts& facts);

// Creates a new file for writing in the folder of path. Where the system
// allows, the file has no name yet (named is false; name_temporary gives it
// one), so that a process killed while writing it leaves nothing behind.
// Elsewhere it is created as path itself, failing with errc::file_exists when
// that name is taken. With like, the new file gets like's permissions and
// owner, or the call fails with errc::operation_not_permitted when the
// owner cannot be given; a file that is created is then removed again.
std::error_code create_temporary(const std::filesystem::path& path, const native_file* like,
                                 native_file& file, bool& named);

// Gives a nameless file from create_temporary the name path, failing with
// errc::file_exists when that is taken.
std::error_code name_temporary(const native_file& file, const std::filesystem::path& path);

// Writes all of text at the file's current position.
std::error_code write_all(const native_file& file, std::string_view text);

// Forces what was written to the storage device.
std::error_code flush_to_storage(const native_file& file);

// Makes text the whole content of an existing file, in place: written from
// the start, the rest cut off, then flushed to the storage device.
std::error_code overwrite(const native_file& file, std::string_view text);

// The id of this process, so that temporary names differ between processes.
unsigned long current_process_id();

// Whether a process with this id may still be running; true when in doubt.
bool process_is_running(unsigned long id);

// The points a save passes on its way to replacing the settings file, in
// this order. Tests stop a save at each one to show what a process killed
// there leaves behind.
enum class save_step { created, written, flushed, named, replaced };

// Called at each save_step when set. Only tests set it.
inline void (*save_step_reached)(save_step step) = nullptr;
