// The settings folder and Documents as the shell names them; the Start-menu
// shortcut starts the program in the same place.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "analysis/wtf8.h"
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
  append_wtf8(wide, &text);
  return text;
}

}  // namespace

std::string settings_folder() {
  return utf8_text(settings_folder_wide());
}

std::string chooser_start_folder() {
  const std::string settings = settings_folder();
  if (settings.empty() || !same_folder(".", settings)) return {};
  return utf8_text(known_folder(FOLDERID_Documents));
}

bool is_folder(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !append_utf16(path, &wide)) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
