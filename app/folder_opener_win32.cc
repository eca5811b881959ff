// The shell opens a folder with the user's file manager (Explorer unless
// another is set); there is no program of ours to start.
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/wtf8.h"
#include "app/folder_opener.h"

namespace {

constexpr wchar_t LONG_PATH_PREFIX[] = L"\\\\?\\";

// A path the shell takes: as it is when short enough, else its short 8.3
// form (asked for through the long-path prefix, which the answer keeps and
// the shell does not take); "" when there is none that short.
std::wstring shell_path(const std::wstring& path) {
  if (path.size() < MAX_PATH) return path;
  std::wstring full = path;
  if (full.rfind(LONG_PATH_PREFIX, 0) != 0) {
    // UNC paths take the prefix as \\?\UNC\server\share.
    full = full.rfind(L"\\\\", 0) == 0 ? std::wstring(LONG_PATH_PREFIX) + L"UNC" + full.substr(1)
                                       : LONG_PATH_PREFIX + full;
  }
  const DWORD needed = GetShortPathNameW(full.c_str(), nullptr, 0);
  if (needed == 0) return {};
  std::wstring short_path(needed, L'\0');
  const DWORD length = GetShortPathNameW(full.c_str(), short_path.data(), needed);
  if (length == 0 || length >= needed) return {};
  short_path.resize(length);
  if (short_path.rfind(std::wstring(LONG_PATH_PREFIX) + L"UNC\\", 0) == 0)
    short_path = L"\\" + short_path.substr(7);
  else if (short_path.rfind(LONG_PATH_PREFIX, 0) == 0)
    short_path.erase(0, 4);
  return short_path.size() < MAX_PATH ? short_path : std::wstring();
}

std::string hresult_text(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Opens a folder whose own path is longer than the shell takes, given by
// its short path: as the shell's item for it, which is how Explorer opens a
// folder, so that no path of it has to fit. Where the shell cannot make an
// item of it (it turns the short path back into the long one, as wine's
// does), Explorer could not show it either: that is said, where a plain
// ShellExecuteW of the short path would start an Explorer that quits
// without a word. Returns "" or why not.
std::string open_long_folder(const std::wstring& short_path) {
  // The shell's items and ShellExecuteEx want COM in the calling thread;
  // Tk may have set it up already, in whichever mode.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  PIDLIST_ABSOLUTE item = nullptr;
  const HRESULT parsed = SHParseDisplayName(short_path.c_str(), nullptr, &item, 0, nullptr);
  std::string failure;
  if (FAILED(parsed) || item == nullptr) {
    failure =
        "its path is too long for Explorer, which does not find it by its short name either "
        "(error " +
        hresult_text(parsed) + ")";
  } else {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_IDLIST | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpIDList = item;
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info) == FALSE)
      failure =
          "Windows could not start Explorer on it (error " + std::to_string(GetLastError()) + ")";
    CoTaskMemFree(item);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return failure;
}

}  // namespace

std::string open_in_file_manager(const std::string& folder, const std::string&) {
  // The walk's paths are WTF-8, so that any name Windows allows has one.
  std::wstring wide;
  if (folder.empty() || !append_utf16(folder, &wide)) return "it is no longer a folder";
  // The chooser answers with forward slashes; the shell wants its own.
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  std::wstring checked = wide.size() < MAX_PATH || wide.rfind(LONG_PATH_PREFIX, 0) == 0
                             ? wide
                             : LONG_PATH_PREFIX + wide;
  const DWORD attributes = GetFileAttributesW(checked.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return "it is no longer a folder";
  const std::wstring opened = shell_path(wide);
  if (opened.empty())
    return "its path is too long for Explorer, and the volume has no short names for it";
  if (wide.size() >= MAX_PATH) return open_long_folder(opened);
  // ShellExecuteW returns a value above 32 on success.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", opened.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return {};
  return "Windows found no program to open it (error " + std::to_string(result) + ")";
}
