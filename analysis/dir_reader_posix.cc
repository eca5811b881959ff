// The folder walk's platform calls on POSIX systems. Every folder is opened
// relative to its parent's descriptor, so path length is no limit, and listed
// with the entry kinds the kernel already knows, so folders need no stat.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "analysis/dir_reader.h"

const char PATH_SEPARATOR = '/';

bool is_path_separator(char c) {
  return c == '/';
}

void folder_handle::close() {
  if (is_open()) {
    // The descriptor is released even when close reports an error; retrying
    // could close a descriptor another thread has just been given.
    ::close(release());
  }
}

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

int descriptor(const folder_handle& folder) {
  return folder.native();
}

void store(folder_error* error, folder_failure failure, int code) {
  if (error != nullptr) {
    *error = {failure, std::error_code(code, std::generic_category())};
  }
}

// Stores the failure errno stands for: a lack of descriptors or memory, or a
// folder that cannot be opened or read.
void store_errno(folder_error* error) {
  const int code = errno;
  store(error,
        code == EMFILE || code == ENFILE || code == ENOMEM ? folder_failure::exhausted
                                                           : folder_failure::unreadable,
        code);
}

// The handle of a descriptor that open, dup or fcntl returned.
folder_handle handle_of(int fd, folder_error* error) {
  if (fd >= 0) {
    return folder_handle(fd);
  }
  store_errno(error);
  return {};
}

int open_retrying(int dir_fd, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(dir_fd, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Classifies an entry whose kind the listing did not give, or a symbolic link,
// and keeps the size learnt on the way.
void classify_by_stat(int dir_fd, const char* name, unsigned char type, listed_entry* entry) {
  struct stat status {};
  if (type != DT_LNK) {
    if (::fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      entry->kind = entry_kind::file;  // kind unknown: a file that cannot be sized
      return;                          // (size_of_entry says so)
    }
    if (S_ISDIR(status.st_mode)) {
      entry->kind = entry_kind::folder;
      return;
    }
    if (!S_ISLNK(status.st_mode)) {
      entry->kind = entry_kind::file;
      entry->size_known = true;
      entry->size = static_cast<std::uint64_t>(status.st_size);
      return;
    }
  }
  // A symbolic link: what it resolves to decides.
  if (::fstatat(dir_fd, name, &status, 0) != 0) {
    entry->kind = entry_kind::file;  // a broken link, which size_of_entry cannot size
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    entry->kind = entry_kind::linked_folder;
    return;
  }
  entry->kind = entry_kind::file;
  entry->size_known = true;
  entry->size = static_cast<std::uint64_t>(status.st_size);
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Appends one entry, deciding its kind from the kernel's type where it can.
bool add_entry(int dir_fd, const char* name, unsigned char type, folder_listing* listing) {
  if (is_dot_or_dot_dot(name)) {
    return true;
  }
  const std::size_t length = std::strlen(name);
  if (listing->names.size() + length + 1 > std::numeric_limits<std::uint32_t>::max()) {
    return false;  // a listing this large cannot be held; treat it as unreadable
  }
  listed_entry entry;
  entry.name_offset = static_cast<std::uint32_t>(listing->names.size());
  entry.name_size = static_cast<std::uint32_t>(length);
  listing->names.append(name, length + 1);
  switch (type) {
    case DT_DIR:
      entry.kind = entry_kind::folder;
      break;
    case DT_LNK:
    case DT_UNKNOWN:
      classify_by_stat(dir_fd, listing->c_name(entry), type, &entry);
      break;
    default:
      entry.kind = entry_kind::file;
      break;
  }
  listing->entries.push_back(entry);
  return true;
}

}  // namespace

std::optional<std::uint64_t> open_handle_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

folder_handle open_top_folder(const std::string& path, folder_error* error) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    store(error, folder_failure::unreadable, path.empty() ? ENOENT : EINVAL);
    return {};
  }
  return handle_of(open_retrying(AT_FDCWD, path.c_str(), FOLDER_FLAGS), error);
}

folder_handle open_subfolder(const folder_handle& parent, const char* name, folder_error* error) {
  return handle_of(open_retrying(descriptor(parent), name, FOLDER_FLAGS | O_NOFOLLOW), error);
}

folder_handle open_parent_folder(const folder_handle& child, folder_error* error) {
  return handle_of(open_retrying(descriptor(child), "..", FOLDER_FLAGS), error);
}

folder_handle duplicate_folder(const folder_handle& folder, folder_error* error) {
  return handle_of(::fcntl(descriptor(folder), F_DUPFD_CLOEXEC, 0), error);
}

bool read_folder_identity(const folder_handle& folder, folder_identity* identity) {
  struct stat status {};
  if (::fstat(descriptor(folder), &status) != 0) {
    return false;
  }
  identity->device = static_cast<std::uint64_t>(status.st_dev);
  identity->node = static_cast<std::uint64_t>(status.st_ino);
  return true;
}

#if defined(__linux__)

// getdents64 hands back whole batches of entries with their types, without
// the allocation and the extra copy of readdir.
bool list_folder(const folder_handle& folder, folder_listing* listing, folder_error* error) {
  constexpr std::size_t BUFFER_SIZE = std::size_t{64} * 1024;
  listing->names.clear();
  listing->entries.clear();
  listing->scratch.resize(BUFFER_SIZE);
  const int fd = descriptor(folder);
  for (;;) {
    const ssize_t filled = ::getdents64(fd, listing->scratch.data(), BUFFER_SIZE);
    if (filled == 0) {
      return true;
    }
    if (filled < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int code = errno;
      // The descriptor's position is past the batches read so far: a listing
      // tried again must start from the first entry.
      const bool rewound = ::lseek(fd, 0, SEEK_SET) == 0;
      store(error,
            code == ENOMEM && rewound ? folder_failure::exhausted : folder_failure::unreadable,
            code);
      return false;
    }
    std::size_t offset = 0;
    while (offset < static_cast<std::size_t>(filled)) {
      // The kernel packs records at 8-byte alignment in a char buffer: copy
      // the fixed part out rather than cast the buffer.
      const char* record = listing->scratch.data() + offset;
      unsigned short record_length = 0;
      unsigned char type = DT_UNKNOWN;
      std::memcpy(&record_length, record + offsetof(struct dirent64, d_reclen),
                  sizeof record_length);
      std::memcpy(&type, record + offsetof(struct dirent64, d_type), sizeof type);
      if (record_length == 0 ||
          !add_entry(fd, record + offsetof(struct dirent64, d_name), type, listing)) {
        store(error, folder_failure::unreadable, record_length == 0 ? EIO : EOVERFLOW);
        return false;
      }
      offset += record_length;
    }
  }
}

#else

bool list_folder(const folder_handle& folder, folder_listing* listing, folder_error* error) {
  listing->names.clear();
  listing->entries.clear();
  const int fd = descriptor(folder);
  // fdopendir takes the descriptor over, so list through a duplicate.
  const int listing_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (listing_fd < 0) {
    handle_of(listing_fd, error);
    return false;
  }
  DIR* const stream = ::fdopendir(listing_fd);
  if (stream == nullptr) {
    store_errno(error);
    ::close(listing_fd);
    return false;
  }
  ::rewinddir(stream);
  int failure = 0;
  for (;;) {
    errno = 0;
    const dirent* const record = ::readdir(stream);
    if (record == nullptr) {
      failure = errno;
      break;
    }
    if (!add_entry(fd, record->d_name, record->d_type, listing)) {
      failure = EOVERFLOW;
      break;
    }
  }
  const bool complete = failure == 0;
  if (!complete) {
    store(error, folder_failure::unreadable, failure);
  }
  ::closedir(stream);
  return complete;
}

#endif

std::optional<std::uint64_t> size_of_entry(const folder_handle& folder,
                                           const folder_listing& listing,
                                           const listed_entry& entry) {
  if (entry.size_known) {
    return entry.size;
  }
  struct stat status {};
  if (::fstatat(descriptor(folder), listing.c_name(entry), &status, 0) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}
