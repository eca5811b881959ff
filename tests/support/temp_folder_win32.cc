// Removal of a test tree on Windows, through extended-length paths ("\\?\"),
// which neither stop at MAX_PATH nor strip the trailing dots and spaces that
// tests give names; the library's recursive removal does both.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace {

std::wstring verbatim(const std::filesystem::path& path) {
  std::wstring text = std::filesystem::absolute(path).make_preferred().native();
  if (text.rfind(LR"(\\?\)", 0) == 0) {
    return text;
  }
  if (text.rfind(LR"(\\)", 0) == 0) {
    return LR"(\\?\UNC\)" + text.substr(2);
  }
  return LR"(\\?\)" + text;
}

// Removes what is inside folder (a verbatim path), then folder itself. The
// recursion is as deep as the tree, which tests keep to a few dozen levels.
bool remove_verbatim(const std::wstring& folder) {
  bool removed_all = true;
  WIN32_FIND_DATAW data{};
  const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") {
        continue;
      }
      const std::wstring entry = folder + L"\\" + name;
      const bool is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (is_folder && !is_link) {
        removed_all = remove_verbatim(entry) && removed_all;
      } else if (is_folder) {
        removed_all = ::RemoveDirectoryW(entry.c_str()) != 0 && removed_all;
      } else {
        ::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
        removed_all = ::DeleteFileW(entry.c_str()) != 0 && removed_all;
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  return ::RemoveDirectoryW(folder.c_str()) != 0 && removed_all;
}

}  // namespace

bool remove_tree(const std::filesystem::path& path) {
  return remove_verbatim(verbatim(path));
}
