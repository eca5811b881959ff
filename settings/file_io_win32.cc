/*
 * Carries out the file operations of loading and saving on Windows, with Win32 calls and
 * std::filesystem, and reaches folder entries by joined paths instead of folder handles. Updating
 * a file in place uses one native_file throughout: open_for_update, lock_for_saving,
 * write_from_start, cut_to_size, then flush_to_storage. Replacing a file instead starts with
 * create_temporary and ends, after the handle is closed, with rename_in_folder. Readers and savers
 * meet on a single locked byte, which read_regular_file takes shared and lock_for_saving takes
 * exclusively.
 */
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <bcrypt.h>

#include <bit>
#include <chrono>
#include <vector>

#include "settings/file_io.h"

namespace {

// Must run directly after the failing call, because a later Win32 call may overwrite the thread's
// last error.
std::error_code last_error() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

// native_file keeps a handle as an integer of the same size, bit for bit.
HANDLE handle_of(std::intptr_t handle) {
  return std::bit_cast<HANDLE>(handle);
}

HANDLE handle_of(const native_file& file) {
  return handle_of(file.handle());
}

// Windows reaches a folder's entries by path (see open_folder).
std::filesystem::path path_of(const open_folder& folder, const std::filesystem::path& name) {
  // An empty folder.path yields name alone, which Windows resolves against the current directory;
  // an absolute name would replace folder.path altogether.
  return folder.path / name;
}

// The second code comes up when a folder on the way to the file is absent, so that counts as a
// missing file too.
bool is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// WriteFile takes at most a DWORD at a time.
DWORD chunk_size(std::size_t size) {
  // 0x10000000 is 256 MiB. A text of 600 MiB is offered as 256, 256 and 88 MiB if each write is
  // complete, so the caller has to loop.
  return size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
}

// Windows locks byte ranges and refuses reads inside a locked one, so the
// save lock covers a byte far beyond any settings file instead of its text.
OVERLAPPED save_lock_range() {
  // The two halves form offset 0x7FFFFFFFFFFFFFFE, two below 2^63. Readers and savers must use the
  // same offset, or their locks would not conflict.
  OVERLAPPED far_byte{};
  far_byte.Offset = 0xFFFFFFFE;
  far_byte.OffsetHigh = 0x7FFFFFFF;
  return far_byte;
}

// Whether sid is the user of this process's token, or the owner that the
// token gives the files it creates (for an elevated administrator, the
// Administrators group).
bool is_own_sid(PSID sid) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool own = false;
  for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
    // The first query has no buffer and serves only to learn the size. If either query fails, that
    // kind is skipped and the other can still match.
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, kind, buffer.data(), size, &size)) continue;
    // The SID pointer leads into buffer, so the comparison has to happen before buffer goes out of
    // scope.
    const PSID token_sid = kind == TokenUser
                               ? reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid
                               : reinterpret_cast<const TOKEN_OWNER*>(buffer.data())->Owner;
    if (::EqualSid(sid, token_sid)) own = true;
  }
  ::CloseHandle(token);
  return own;
}

}  // namespace

std::error_code native_file::close() {
  if (!is_open()) return {};
  const HANDLE handle = handle_of(handle_);
  // Cleared before the handle is closed, so that even after a failed close a second call returns
  // success and does not close the same value again.
  handle_ = NO_HANDLE;
  if (!::CloseHandle(handle)) return last_error();
  return {};
}

// Nothing is opened or checked here; a root that does not exist shows up only when a later call
// uses the path.
std::error_code open_start_folder(const std::filesystem::path& root, open_folder& folder) {
  folder.handle = native_file();
  folder.path = root;
  return {};
}

// Looks at the entry itself, not at what a link points to. A missing entry is a success that
// leaves facts at its defaults, and entry stays without a handle in every case.
std::error_code examine_entry(const open_folder& folder, const std::filesystem::path& name,
                              native_file& entry, entry_facts& facts) {
  facts = {};
  entry = native_file();
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(path_of(folder, name), error);
  switch (status.type()) {
    case std::filesystem::file_type::not_found:
      return {};
    case std::filesystem::file_type::symlink:
      facts.kind = entry_kind::link;
      break;
    case std::filesystem::file_type::directory:
      facts.kind = entry_kind::folder;
      break;
    case std::filesystem::file_type::regular:
      facts.kind = entry_kind::regular;
      break;
    default:
      // A failed query also ends up here, so error is tested before the entry is classed as other.
      if (error) return error;
      facts.kind = entry_kind::other;
  }
  return {};
}

std::error_code read_link(const open_folder& folder, const std::filesystem::path& name,
                          const native_file&, std::filesystem::path& text) {
  std::error_code error;
  text = std::filesystem::read_symlink(path_of(folder, name), error);
  return error;
}

// Only the path grows; the handle argument is not taken over and stays with the caller.
void enter_folder(open_folder& folder, const std::filesystem::path& name, native_file&&) {
  folder.path /= name;
}

// Sets error only for open_failed and read_failed; the other results leave it as it was. The
// sharing flags let a saver keep the file open for writing, or rename it, while it is read.
read_result read_regular_file(const open_folder& folder, const std::filesystem::path& name,
                              std::size_t max_size, std::string& text, std::error_code& error) {
  const std::filesystem::path path = path_of(folder, name);
  // Backup semantics let a folder open too, so that it is recognised as one.
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (is_missing(code)) return read_result::missing;
    error = {static_cast<int>(code), std::system_category()};
    return read_result::open_failed;
  }
  const native_file file(reinterpret_cast<std::intptr_t>(handle));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) {
    error = last_error();
    return read_result::read_failed;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return read_result::directory;
  if (::GetFileType(handle) != FILE_TYPE_DISK) return read_result::not_regular;
  // The high half is widened before the shift, since a DWORD has only 32 bits. High 1 and low 5
  // give 4294967301.
  const std::uintmax_t size =
      (static_cast<std::uintmax_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  if (size > max_size) return read_result::too_large;

  // A save in place holds the exclusive lock until the file is whole again;
  // without a lock (a file system that has none) the file is read anyway.
  // The wait is bounded, as on POSIX systems, so that a holder that never
  // lets go cannot keep the window from opening.
  OVERLAPPED far_byte = save_lock_range();
  const auto give_up = std::chrono::steady_clock::now() + LOCK_WAIT;
  // Without the exclusive flag this asks for a shared lock, so readers do not block each other.
  // Only a conflicting lock is waited for; success, another error or the deadline ends the loop,
  // and reading follows in all three cases.
  while (!::LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far_byte) &&
         ::GetLastError() == ERROR_LOCK_VIOLATION && std::chrono::steady_clock::now() < give_up) {
    ::Sleep(5);
    far_byte = save_lock_range();
  }
  text.clear();
  char buffer[4096];
  // The file may have grown since its size was taken, so the limit is enforced again. With
  // max_size 10000, a longer file stops the loop at 12288 bytes and is too large, while one of
  // exactly 10000 gets one more read, which returns 0 and ends it.
  while (text.size() <= max_size) {
    DWORD count = 0;
    if (!::ReadFile(handle, buffer, sizeof buffer, &count, nullptr)) {
      error = last_error();
      return read_result::read_failed;
    }
    if (count == 0) break;
    text.append(buffer, count);
  }
  if (text.size() > max_size) return read_result::too_large;
  return read_result::read;
}

// OPEN_EXISTING neither creates nor truncates, so the old text stays intact until write_from_start
// overwrites it.
std::error_code open_for_update(const std::filesystem::path& path, native_file& file) {
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  file = native_file(reinterpret_cast<std::intptr_t>(handle));
  return {};
}

std::error_code open_for_update(const open_folder& folder, const std::filesystem::path& name,
                                native_file& file) {
  return open_for_update(path_of(folder, name), file);
}

// Makes no check of its own; a denied write access already fails the CreateFileW call in
// open_for_update.
std::error_code check_may_be_written(const open_folder&, const native_file&) {
  return {};
}

// Tries at least once, then every 5 ms until LOCK_WAIT has passed. Unlike the reader, it returns
// any other lock error to the caller instead of carrying on without the lock.
std::error_code lock_for_saving(const native_file& file) {
  const auto give_up = std::chrono::steady_clock::now() + LOCK_WAIT;
  for (;;) {
    OVERLAPPED far_byte = save_lock_range();
    if (::LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &far_byte)) {
      return {};
    }
    if (::GetLastError() != ERROR_LOCK_VIOLATION) return last_error();
    if (std::chrono::steady_clock::now() >= give_up)
      return std::make_error_code(std::errc::resource_unavailable_try_again);
    ::Sleep(5);
  }
}

std::error_code describe_file(const native_file& file, file_facts& facts) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle_of(file), &information)) return last_error();
  facts.regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                  ::GetFileType(handle_of(file)) == FILE_TYPE_DISK;
  facts.link_count = information.nNumberOfLinks;
  facts.size =
      (static_cast<std::uintmax_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return {};
}

// Windows has no nameless files that can be named later, so the temporary
// file is always named; leftovers of killed processes are removed by a later
// save. The new file takes the folder's inherited permissions, as a file
// saved in place of the old one would.
std::error_code create_temporary(const open_folder& folder, const std::filesystem::path& name,
                                 const native_file*, native_file& file, bool& named) {
  // Share mode 0 keeps others from opening the file while this handle is open. It also makes
  // remove_own_leftover fail on a temporary file still being written, and means the handle must be
  // closed before the file can be renamed.
  const HANDLE handle = ::CreateFileW(path_of(folder, name).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const std::error_code error = last_error();
    // Mapped to the portable code, so that a caller can tell a name already taken from other
    // failures without knowing Windows codes.
    if (error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS) {
      return std::make_error_code(std::errc::file_exists);
    }
    return error;
  }
  file = native_file(reinterpret_cast<std::intptr_t>(handle));
  named = true;
  return {};
}

// Always fails, because create_temporary has already given the file its name and reported so
// through named.
std::error_code name_temporary(const native_file&, const open_folder&,
                               const std::filesystem::path&) {
  return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code rename_in_folder(const open_folder& folder, const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  std::error_code error;
  // An existing file at the target name is replaced.
  std::filesystem::rename(path_of(folder, from), path_of(folder, to), error);
  return error;
}

// A name that is already gone counts as success, since std::filesystem::remove reports no error
// for it.
std::error_code remove_name(const open_folder& folder, const std::filesystem::path& name) {
  std::error_code error;
  std::filesystem::remove(path_of(folder, name), error);
  return error;
}

std::error_code list_names(const open_folder& folder, std::vector<std::filesystem::path>& names) {
  names.clear();
  std::error_code error;
  // An empty path cannot be iterated, though path_of accepts it as the current directory, so it is
  // spelled out here.
  const std::filesystem::path path = folder.path.empty() ? "." : folder.path;
  // The error is tested before each entry is used; after a failure names keeps what was collected
  // up to then.
  for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    names.push_back(entry->path().filename());
  }
  return error;
}

std::error_code random_number(unsigned long& number) {
  // The null algorithm handle is valid only together with this flag. The status is an NTSTATUS,
  // not a last-error code, hence the generic io_error.
  const NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&number),
                                            sizeof number, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) return std::make_error_code(std::errc::io_error);
  return {};
}

// Moves to the start itself, as the file pointer may be anywhere. Older text beyond the new end
// remains until cut_to_size: writing 300 bytes over 500 leaves 200 old ones.
std::error_code write_from_start(const native_file& file, std::string_view text) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle_of(file), start, nullptr, FILE_BEGIN)) return last_error();
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle_of(file), text.data(), chunk_size(text.size()), &written, nullptr)) {
      return last_error();
    }
    text.remove_prefix(written);
  }
  return {};
}

std::error_code cut_to_size(const native_file& file, std::uintmax_t size) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts at the current file pointer, so the move has to come first.
  if (!::SetFilePointerEx(handle_of(file), end, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(handle_of(file))) {
    return last_error();
  }
  return {};
}

std::error_code flush_to_storage(const native_file& file) {
  if (!::FlushFileBuffers(handle_of(file))) return last_error();
  return {};
}

bool remove_own_leftover(const open_folder& folder, const std::filesystem::path& name) {
  // Opened without following a link, and not at all when it is a folder.
  const HANDLE handle =
      ::CreateFileW(path_of(folder, name).c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const native_file file(reinterpret_cast<std::intptr_t>(handle));
  BY_HANDLE_FILE_INFORMATION information{};
  // A folder, a link, a file with further names or anything not on a disk is left alone.
  if (!::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
          0 ||
      information.nNumberOfLinks != 1 || ::GetFileType(handle) != FILE_TYPE_DISK) {
    return false;
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // owner points into descriptor, which may therefore be freed only after the comparison.
  const bool own = owner != nullptr && is_own_sid(owner);
  ::LocalFree(descriptor);
  if (!own) return false;
  // Removed through the handle that was examined, not by its name again.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  // This marks the file for deletion; it disappears once its handles are closed.
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

unsigned long current_process_id() {
  return ::GetCurrentProcessId();
}

bool process_is_running(unsigned long id) {
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  // An invalid parameter means that no process has this id. Other failures, such as denied access,
  // count as running, so that a live process is not taken for a dead one.
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD exit_code = 0;
  // An ended process can still be opened while someone holds a handle to it, so opening it proves
  // nothing and the exit code decides.
  const bool running = !::GetExitCodeProcess(process, &exit_code) || exit_code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}
