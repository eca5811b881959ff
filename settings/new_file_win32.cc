/*
 * Creates a file that must not exist yet, writes, flushes and closes it, and passes on the first
 * error after deleting the unfinished file.
 */
#include <windows.h>

#include "settings/new_file.h"

namespace {

std::error_code last_error() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

}  // namespace

std::error_code write_new_file(const std::filesystem::path& path, std::string_view text) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const std::error_code error = last_error();
    if (error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS) {
      return std::make_error_code(std::errc::file_exists);
    }
    return error;
  }

  std::error_code error;
  while (!text.empty() && !error) {
    const DWORD chunk = text.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!::WriteFile(file, text.data(), chunk, &written, nullptr)) {
      error = last_error();
    } else {
      text.remove_prefix(written);
    }
  }
  if (!error && !::FlushFileBuffers(file)) error = last_error();
  if (!::CloseHandle(file) && !error) error = last_error();
  // Deletion has to follow CloseHandle, because share mode 0 would block it while the handle is
  // open. A failed creation has returned earlier, so a file that was already there is not deleted
  // here.
  if (error) ::DeleteFileW(path.c_str());
  return error;
}

unsigned long current_process_id() {
  return ::GetCurrentProcessId();
}
