// The folder walk's platform calls on Windows. Path texts are UTF-8; the
// system is called with UTF-16 paths in their extended-length form ("\\?\"),
// so that neither MAX_PATH nor the usual path clean-up (which strips trailing
// dots and spaces from names) gets between a listed name and its entry. An
// open folder keeps that full path, because Windows opens and lists by path,
// and a handle on the folder, which gives it an identity and keeps it a real
// folder from the moment it was opened.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "analysis/dir_reader.h"
#include "analysis/wtf8.h"

const char PATH_SEPARATOR = '\\';

// Windows accepts both, and a chooser may answer "C:/".
bool is_path_separator(char c) {
  return c == '\\' || c == '/';
}

// What a folder_handle points to.
struct win32_folder {
  std::wstring path;  // absolute, in the form passed to the system
  HANDLE handle = INVALID_HANDLE_VALUE;

  win32_folder() = default;
  win32_folder(const win32_folder&) = delete;
  win32_folder& operator=(const win32_folder&) = delete;
  ~win32_folder() {
    if (handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
    }
  }
};

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Tags of reparse points that stand for another name (symbolic links,
// junctions). Other reparse points, such as cloud placeholders or
// deduplicated files, are the folder or file itself.
constexpr DWORD NAME_SURROGATE_BIT = 0x20000000;

bool is_link_tag(DWORD tag) {
  // A listing that left the tag out gives 0, which no real tag is: resolve
  // such an entry like a link rather than walk where it may lead.
  return tag == 0 || (tag & NAME_SURROGATE_BIT) != 0;
}

const win32_folder& folder_of(const folder_handle& folder) {
  return *folder.native();
}

// What the last failed call means for the walk: the system out of handles or
// memory is worth another try later, anything else leaves the folder out.
void store(folder_error* error, folder_failure failure, DWORD code) {
  if (error != nullptr) {
    *error = {failure, std::error_code(static_cast<int>(code), std::system_category())};
  }
}

void store_failure(folder_error* error) {
  const DWORD code = ::GetLastError();
  store(error,
        code == ERROR_TOO_MANY_OPEN_FILES || code == ERROR_NOT_ENOUGH_MEMORY ||
                code == ERROR_OUTOFMEMORY || code == ERROR_NO_SYSTEM_RESOURCES
            ? folder_failure::exhausted
            : folder_failure::unreadable,
        code);
}

folder_handle handle_of(std::unique_ptr<win32_folder> folder) {
  return folder_handle(folder.release());
}

bool starts_with(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The form of the user's path text that the walk passes to the system:
// absolute, without a trailing separator unless it is a drive's root, and
// extended-length where the text allows it. Empty when the text names nothing.
std::wstring call_path_of(const std::string& text) {
  std::wstring wide;
  if (text.empty() || text.find('\0') != std::string::npos || !append_utf16(text, &wide)) {
    return {};
  }
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD needed =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (needed == 0) {
      return {};
    }
    if (needed < full.size()) {
      full.resize(needed);
      break;
    }
    full.resize(needed);  // needed counts the terminating NUL here
  }
  if (full.size() > 1 && full.back() == L'\\' && full[full.size() - 2] != L':' &&
      !starts_with(full, L"\\\\?\\") && !starts_with(full, L"\\\\.\\")) {
    full.pop_back();
  }
  if (starts_with(full, L"\\\\?\\") || starts_with(full, L"\\\\.\\")) {
    return full;  // already in the system's own form
  }
  if (starts_with(full, L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  if (full.size() >= 2 && full[1] == L':') {
    return L"\\\\?\\" + full;
  }
  return full;
}

std::wstring joined(const std::wstring& folder, const wchar_t* name, std::size_t name_length) {
  std::wstring path;
  path.reserve(folder.size() + 1 + name_length);
  path = folder;
  if (!path.empty() && path.back() != L'\\') {
    path += L'\\';
  }
  path.append(name, name_length);
  return path;
}

// Opens path as a folder. With follow_links, a link at path itself leads to
// its target; without, a link is refused.
folder_handle open_folder_at(std::wstring path, bool follow_links, folder_error* error) {
  auto folder = std::make_unique<win32_folder>();
  folder->path = std::move(path);
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  folder->handle = ::CreateFileW(folder->path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr,
                                 OPEN_EXISTING, flags, nullptr);
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (folder->handle == INVALID_HANDLE_VALUE ||
      !::GetFileInformationByHandleEx(folder->handle, FileAttributeTagInfo, &info, sizeof info)) {
    store_failure(error);
    return {};
  }
  if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    store(error, folder_failure::unreadable, ERROR_DIRECTORY);
    return {};
  }
  if (!follow_links && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      is_link_tag(info.ReparseTag)) {
    store(error, folder_failure::unreadable, ERROR_DIRECTORY);
    return {};  // became a link since it was listed
  }
  return handle_of(std::move(folder));
}

// What a link resolves to.
struct link_target {
  bool is_folder = false;
  std::uint64_t size = 0;
};

// Follows the link at path to what it names, opened for no access at all so
// that nothing is read, locked or recalled from the cloud. False when it
// leads nowhere.
bool resolve(const std::wstring& path, link_target* target) {
  const HANDLE handle = ::CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  FILE_STANDARD_INFO info{};
  const bool known = ::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info);
  ::CloseHandle(handle);
  if (!known) {
    return false;
  }
  target->is_folder = info.Directory != FALSE;
  target->size =
      info.EndOfFile.QuadPart < 0 ? 0 : static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
  return true;
}

bool is_dot_or_dot_dot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Appends one entry, deciding its kind from the listing's attributes; links
// are followed to learn what they stand for.
bool add_entry(const win32_folder& folder, const WIN32_FIND_DATAW& data, folder_listing* listing) {
  const wchar_t* const name = data.cFileName;
  if (is_dot_or_dot_dot(name)) {
    return true;
  }
  const std::size_t name_length = ::wcsnlen(name, MAX_PATH);
  const std::size_t offset = listing->names.size();
  append_wtf8(std::wstring_view(name, name_length), &listing->names);
  const std::size_t length = listing->names.size() - offset;
  if (listing->names.size() + 1 > std::numeric_limits<std::uint32_t>::max()) {
    return false;  // a listing this large cannot be held; treat it as unreadable
  }
  listing->names.push_back('\0');
  listed_entry entry;
  entry.name_offset = static_cast<std::uint32_t>(offset);
  entry.name_size = static_cast<std::uint32_t>(length);
  const DWORD attributes = data.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && is_link_tag(data.dwReserved0)) {
    // The listing describes the link itself (a file link lists 0 bytes).
    link_target target;
    if (!resolve(joined(folder.path, name, name_length), &target)) {
      entry.kind = entry_kind::file;  // a broken link, which size_of_entry cannot size
    } else if (target.is_folder) {
      entry.kind = entry_kind::linked_folder;
    } else {
      entry.kind = entry_kind::file;
      entry.size_known = true;
      entry.size = target.size;
    }
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    entry.kind = entry_kind::folder;
  } else {
    entry.kind = entry_kind::file;
    entry.size_known = true;
    entry.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  }
  listing->entries.push_back(entry);
  return true;
}

// Closes a search handle however the listing ends.
struct find_guard {
  HANDLE find;
  explicit find_guard(HANDLE handle) : find(handle) {}
  find_guard(const find_guard&) = delete;
  find_guard& operator=(const find_guard&) = delete;
  ~find_guard() { ::FindClose(find); }
};

}  // namespace

void folder_handle::close() {
  if (is_open()) {
    delete release();
  }
}

std::optional<std::uint64_t> open_handle_limit() {
  return std::nullopt;  // handles are bounded only by memory
}

folder_handle open_top_folder(const std::string& path, folder_error* error) {
  std::wstring call_path = call_path_of(path);
  if (call_path.empty()) {
    store(error, folder_failure::unreadable, ERROR_INVALID_NAME);
    return {};
  }
  return open_folder_at(std::move(call_path), true, error);
}

folder_handle open_subfolder(const folder_handle& parent, const char* name, folder_error* error) {
  std::wstring wide_name;
  if (!append_utf16(name, &wide_name) || wide_name.empty()) {
    store(error, folder_failure::unreadable, ERROR_INVALID_NAME);
    return {};
  }
  return open_folder_at(joined(folder_of(parent).path, wide_name.data(), wide_name.size()), false,
                        error);
}

// The parent is the child's own path less its last name, which keeps the
// exact form the walk went down by; the walk never climbs above its top.
folder_handle open_parent_folder(const folder_handle& child, folder_error* error) {
  const std::wstring& path = folder_of(child).path;
  std::size_t cut = path.rfind(L'\\');
  if (cut == std::wstring::npos || cut == 0) {
    store(error, folder_failure::unreadable, ERROR_INVALID_NAME);
    return {};
  }
  if (path[cut - 1] == L':') {
    ++cut;  // a drive's root keeps its separator
  }
  return open_folder_at(path.substr(0, cut), true, error);
}

folder_handle duplicate_folder(const folder_handle& folder, folder_error* error) {
  const win32_folder& original = folder_of(folder);
  auto copy = std::make_unique<win32_folder>();
  copy->path = original.path;
  HANDLE duplicate = INVALID_HANDLE_VALUE;
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, original.handle, process, &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    store_failure(error);
    return {};
  }
  copy->handle = duplicate;
  return handle_of(std::move(copy));
}

bool read_folder_identity(const folder_handle& folder, folder_identity* identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(folder_of(folder).handle, &info)) {
    return false;
  }
  identity->device = info.dwVolumeSerialNumber;
  identity->node = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

bool list_folder(const folder_handle& folder, folder_listing* listing, folder_error* error) {
  listing->names.clear();
  listing->entries.clear();
  const win32_folder& self = folder_of(folder);
  const std::wstring pattern = joined(self.path, L"*", 1);
  WIN32_FIND_DATAW data{};
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // Only the root of an empty drive lists nothing at all, not even ".".
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
      return true;
    }
    store_failure(error);
    return false;
  }
  const find_guard guard(find);
  do {
    if (!add_entry(self, data, listing)) {
      store(error, folder_failure::unreadable, ERROR_BUFFER_OVERFLOW);
      return false;
    }
  } while (::FindNextFileW(find, &data));
  if (::GetLastError() == ERROR_NO_MORE_FILES) {
    return true;
  }
  store_failure(error);
  return false;
}

std::optional<std::uint64_t> size_of_entry(const folder_handle& folder,
                                           const folder_listing& listing,
                                           const listed_entry& entry) {
  if (entry.size_known) {
    return entry.size;
  }
  std::wstring wide_name;
  if (!append_utf16(listing.name(entry), &wide_name)) {
    return std::nullopt;
  }
  link_target target;
  if (!resolve(joined(folder_of(folder).path, wide_name.data(), wide_name.size()), &target)) {
    return std::nullopt;
  }
  return target.size;
}
