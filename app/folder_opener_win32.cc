// The shell opens a folder with the user's file manager (Explorer unless
// another is set); there is no program of ours to start.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "analysis/wtf8.h"
#include "app/folder_opener.h"

bool open_in_file_manager(const std::string& folder, const std::string&) {
  // The walk's paths are WTF-8, so that any name Windows allows has one.
  std::wstring wide;
  if (folder.empty() || !append_utf16(folder, &wide)) return false;
  // The chooser answers with forward slashes; the shell wants its own.
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return false;
  // ShellExecuteW returns a value above 32 on success.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}
