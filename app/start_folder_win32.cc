// The settings folder and Documents as the shell names them; the Start-menu
// shortcut starts the program in the same place.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <climits>
#include <string>

#include "app/start_folder.h"

namespace {

std::wstring known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring result;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) result = path;
  CoTaskMemFree(path);
  return result;
}

std::wstring settings_folder_wide() {
  const std::wstring local = known_folder(FOLDERID_LocalAppData);
  return local.empty() ? local : local + L"\\Folder Analyzer";
}

std::string utf8_text(const std::wstring& wide) {
  std::string text;
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) return text;
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return text;
  text.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

// The file system's identity of a folder: its volume and file index.
bool folder_identity(const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return known;
}

bool same_folder(const wchar_t* a, const wchar_t* b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return folder_identity(a, first) && folder_identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

std::string settings_folder() {
  return utf8_text(settings_folder_wide());
}

std::string chooser_start_folder() {
  const std::wstring settings = settings_folder_wide();
  if (settings.empty() || !same_folder(L".", settings.c_str())) return {};
  return utf8_text(known_folder(FOLDERID_Documents));
}
