#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <string_view>
#include <thread>

#include "settings/file_io.h"

namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

int descriptor(const native_file& file) {
  return static_cast<int>(file.handle());
}

int descriptor(const open_folder& folder) {
  return descriptor(folder.handle);
}

// Whether the rule that guards shared folders applies to an entry of this
// status in a folder of that one (see entry_facts).
bool foreign_in_shared_folder(const struct stat& entry, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return shared && entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid;
}

// Reads until the end of the file or until more than limit bytes arrived.
std::error_code read_up_to(int fd, std::size_t limit, std::string& text) {
  char buffer[4096];
  while (text.size() <= limit) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return {};
}

#ifdef O_TMPFILE
// A nameless file is named through its /proc/self/fd link; without /proc
// that takes a privilege, so a named temporary file is used instead.
bool can_name_nameless_files() {
  return ::access("/proc/self/fd", X_OK) == 0;
}
#endif

std::error_code open_temporary(const open_folder& folder, const std::filesystem::path& name,
                               int& fd, bool& named) {
#ifdef O_TMPFILE
  if (can_name_nameless_files()) {
    fd = ::openat(descriptor(folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      named = false;
      return {};
    }
    // Only a file system without nameless files calls for a named one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return last_error();
  }
#endif
  fd = ::openat(descriptor(folder), name.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  named = true;
  return {};
}

// Gives the new file the owner and permissions of like. The owner comes
// first: changing it clears set-id bits that the mode then restores.
std::error_code copy_owner_and_mode(int fd, int like) {
  struct stat wanted {};
  struct stat created {};
  if (::fstat(like, &wanted) != 0 || ::fstat(fd, &created) != 0) return last_error();
  if (wanted.st_uid != created.st_uid || wanted.st_gid != created.st_gid) {
    const uid_t owner = wanted.st_uid != created.st_uid ? wanted.st_uid : static_cast<uid_t>(-1);
    const gid_t group = wanted.st_gid != created.st_gid ? wanted.st_gid : static_cast<gid_t>(-1);
    if (::fchown(fd, owner, group) != 0) {
      return std::make_error_code(std::errc::operation_not_permitted);
    }
  }
  if (::fchmod(fd, wanted.st_mode & 07777) != 0) return last_error();
  return {};
}

#ifdef __linux__
// The names of the file's extended attributes; none on a file system
// without them.
std::error_code attribute_names(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::error_code() : last_error();
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return last_error();  // ERANGE: the list grew meanwhile
  }
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find('\0', start), list.size());
    if (end > start) names.emplace_back(list, start, end - start);
    start = end + 1;
  }
  return {};
}

// A new file in a folder with a default ACL gets an access ACL made from it.
// The file it replaces had none (or it would be written in place), and its
// settings must not become writable by whom the folder's default names.
std::error_code drop_inherited_acl(int fd) {
  if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP) {
    return last_error();
  }
  return {};
}
#endif

}  // namespace

std::error_code native_file::close() {
  if (!is_open()) return {};
  const int fd = static_cast<int>(handle_);
  handle_ = NO_HANDLE;
  // Retrying after EINTR could close a descriptor another thread just got.
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  return {};
}

std::error_code open_start_folder(const std::filesystem::path& root, open_folder& folder) {
  const int fd = ::open(root.empty() ? "." : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  folder.handle = native_file(fd);
  folder.path = root;
  return {};
}

std::error_code examine_entry(const open_folder& folder, const std::filesystem::path& name,
                              native_file& entry, entry_facts& facts) {
  facts = {};
  entry = native_file();
  // O_PATH opens the link itself, so the status read below and the text
  // that read_link reads are the link's, whatever the name holds by then.
  const int fd = ::openat(descriptor(folder), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return last_error();
  }
  entry = native_file(fd);
  struct stat status {};
  struct stat holder {};
  if (::fstat(fd, &status) != 0 || ::fstat(descriptor(folder), &holder) != 0) return last_error();
  facts.kind = S_ISLNK(status.st_mode)   ? entry_kind::link
               : S_ISDIR(status.st_mode) ? entry_kind::folder
               : S_ISREG(status.st_mode) ? entry_kind::regular
                                         : entry_kind::other;
  facts.foreign_in_shared_folder = foreign_in_shared_folder(status, holder);
  return {};
}

std::error_code read_link(const open_folder&, const std::filesystem::path&,
                          const native_file& entry, std::filesystem::path& text) {
  std::string buffer(256, '\0');
  for (;;) {
    // An empty name reads the link that entry is.
    const ssize_t length = ::readlinkat(descriptor(entry), "", buffer.data(), buffer.size());
    if (length < 0) return last_error();
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      text = buffer;
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

void enter_folder(open_folder& folder, const std::filesystem::path& name, native_file&& entry) {
  folder.handle = std::move(entry);
  folder.path /= name;
}

read_result read_regular_file(const open_folder& folder, const std::filesystem::path& name,
                              std::size_t max_size, std::string& text, std::error_code& error) {
  // Opened before it is examined, so that what is checked is what is read;
  // a link put at the name meanwhile is not followed.
  const int fd = ::openat(descriptor(folder), name.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return read_result::missing;
    error = last_error();
    return read_result::open_failed;
  }
  const native_file file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = last_error();
    return read_result::read_failed;
  }
  if (S_ISDIR(status.st_mode)) return read_result::directory;
  if (!S_ISREG(status.st_mode)) return read_result::not_regular;
  if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > max_size) {
    return read_result::too_large;
  }
  // A save in place holds the exclusive lock until the file is whole again,
  // which takes it milliseconds. A holder that never lets go (a stopped
  // process) must not keep the window from opening, so the wait is bounded
  // and the file is read anyway after it, as on a file system without locks.
  const auto give_up = std::chrono::steady_clock::now() + LOCK_WAIT;
  while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The size can be wrong (files under /proc say 0) or grow while reading.
  text.clear();
  if ((error = read_up_to(fd, max_size, text))) return read_result::read_failed;
  if (text.size() > max_size) return read_result::too_large;
  return read_result::read;
}

std::error_code open_for_update(const std::filesystem::path& path, native_file& file) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return last_error();
  file = native_file(fd);
  return {};
}

std::error_code open_for_update(const open_folder& folder, const std::filesystem::path& name,
                                native_file& file) {
  const int fd = ::openat(descriptor(folder), name.c_str(),
                          O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return last_error();
  file = native_file(fd);
  return {};
}

std::error_code check_may_be_written(const open_folder& folder, const native_file& file) {
  struct stat status {};
  struct stat holder {};
  if (::fstat(descriptor(file), &status) != 0 || ::fstat(descriptor(folder), &holder) != 0) {
    return last_error();
  }
  if (foreign_in_shared_folder(status, holder)) {
    return std::make_error_code(std::errc::permission_denied);
  }
  return {};
}

std::error_code lock_for_saving(const native_file& file) {
  const auto give_up = std::chrono::steady_clock::now() + LOCK_WAIT;
  while (::flock(descriptor(file), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return last_error();
    if (std::chrono::steady_clock::now() >= give_up)
      return std::make_error_code(std::errc::resource_unavailable_try_again);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {};
}

bool keeps_only_in_place(const std::vector<std::string>& attribute_names) {
  // What the system gives every new file by itself: labels of the security
  // modules (chosen by their policy) and the integrity measurements.
  constexpr std::string_view GIVEN_TO_NEW_FILES[] = {
      "security.selinux", "security.SMACK64", "security.apparmor", "security.ima", "security.evm"};
  return std::any_of(attribute_names.begin(), attribute_names.end(), [&](const std::string& name) {
    return std::find(std::begin(GIVEN_TO_NEW_FILES), std::end(GIVEN_TO_NEW_FILES), name) ==
           std::end(GIVEN_TO_NEW_FILES);
  });
}

std::error_code describe_file(const native_file& file, file_facts& facts) {
  struct stat status {};
  if (::fstat(descriptor(file), &status) != 0) return last_error();
  facts.regular = S_ISREG(status.st_mode);
  facts.link_count = status.st_nlink;
  facts.size = static_cast<std::uintmax_t>(status.st_size);
#ifdef __linux__
  std::vector<std::string> names;
  if (std::error_code error = attribute_names(descriptor(file), names)) return error;
  facts.has_attributes = keeps_only_in_place(names);
#endif
  return {};
}

std::error_code create_temporary(const open_folder& folder, const std::filesystem::path& name,
                                 const native_file* like, native_file& file, bool& named) {
  int fd = -1;
  if (std::error_code error = open_temporary(folder, name, fd, named)) return error;
  native_file created(fd);
  if (like != nullptr) {
    std::error_code error;
#ifdef __linux__
    error = drop_inherited_acl(fd);
#endif
    if (error || (error = copy_owner_and_mode(fd, descriptor(*like)))) {
      created = native_file();
      if (named) (void)remove_name(folder, name);
      return error;
    }
  }
  file = std::move(created);
  return {};
}

std::error_code name_temporary(const native_file& file, const open_folder& folder,
                               const std::filesystem::path& name) {
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor(file));
  if (::linkat(AT_FDCWD, link.c_str(), descriptor(folder), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return last_error();
  }
  return {};
}

std::error_code rename_in_folder(const open_folder& folder, const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  if (::renameat(descriptor(folder), from.c_str(), descriptor(folder), to.c_str()) != 0) {
    return last_error();
  }
  return {};
}

std::error_code remove_name(const open_folder& folder, const std::filesystem::path& name) {
  if (::unlinkat(descriptor(folder), name.c_str(), 0) != 0) return last_error();
  return {};
}

std::error_code list_names(const open_folder& folder, std::vector<std::filesystem::path>& names) {
  names.clear();
  const int fd = ::openat(descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd), ::closedir);
  if (!listing) {
    const std::error_code error = last_error();
    ::close(fd);
    return error;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) return last_error();
  return {};
}

std::error_code random_number(unsigned long& number) {
  for (;;) {
    const ssize_t got = ::getrandom(&number, sizeof number, 0);
    if (got == static_cast<ssize_t>(sizeof number)) return {};
    if (got < 0 && errno != EINTR) return last_error();
  }
}

std::error_code write_from_start(const native_file& file, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t written = ::pwrite(descriptor(file), text.data() + done, text.size() - done,
                                     static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(written);
  }
  return {};
}

std::error_code cut_to_size(const native_file& file, std::uintmax_t size) {
  if (::ftruncate(descriptor(file), static_cast<off_t>(size)) != 0) return last_error();
  return {};
}

std::error_code flush_to_storage(const native_file& file) {
  // Without the sync a crash soon after the rename can leave an empty file in
  // place of the settings on file systems that delay allocation.
  if (::fsync(descriptor(file)) != 0) return last_error();
  return {};
}

bool remove_own_leftover(const open_folder& folder, const std::filesystem::path& name) {
  struct stat status {};
  return ::fstatat(descriptor(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1 &&
         ::unlinkat(descriptor(folder), name.c_str(), 0) == 0;
}

unsigned long current_process_id() {
  return static_cast<unsigned long>(::getpid());
}

bool process_is_running(unsigned long id) {
  if (id == 0 || id > static_cast<unsigned long>(INT_MAX)) return true;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}
