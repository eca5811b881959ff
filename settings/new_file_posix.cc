#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "settings/new_file.h"

namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

std::error_code write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::error_code write_new_file(const std::filesystem::path& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();

  std::error_code error = write_all(fd, text);
  // Without the sync a crash soon after the rename can leave an empty file in
  // place of the settings on file systems that delay allocation.
  if (!error && ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (error) ::unlink(path.c_str());
  return error;
}

unsigned long current_process_id() {
  return static_cast<unsigned long>(::getpid());
}
