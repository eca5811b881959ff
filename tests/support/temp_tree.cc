/*
 * Builds the tree's entries from relative paths with '/', which path() turns into native paths and
 * text() into the matching strings. The try_ functions hand back the error; the verbs built on
 * them assert on it, which ends the verb but not the test that called it. Files and folders are
 * made through the verbatim form, so that Windows keeps names with trailing dots or spaces.
 */
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The form of an absolute path that the system takes verbatim: on Windows
// the "\\?\" form, which skips the trimming of trailing dots and spaces
// from names; elsewhere the path itself.
fs::path verbatim(fs::path path) {
  if (fs::path::preferred_separator == '/') {
    return path;
  }
  // Needs an absolute path with backslashes, because Windows does not convert '/' after this
  // prefix.
  path.make_preferred();
  fs::path prefixed(R"(\\?\)");
  // Appended with +=, since / would let the absolute path replace the prefix.
  prefixed += path.native();
  return prefixed;
}

}  // namespace

std::string text_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

fs::path path_of(std::string_view text) {
  return {std::u8string(text.begin(), text.end())};
}

fs::path temp_tree::path(std::string_view relative) const {
  // Joining an empty path would add a trailing separator to the root.
  return relative.empty() ? root() : root() / path_of(relative);
}

std::string temp_tree::text(std::string_view relative) const {
  std::string result = text_of(root());
  if (!relative.empty()) {
    result += SEPARATOR;
    std::string tail(relative);
    std::replace(tail.begin(), tail.end(), '/', SEPARATOR);
    result += tail;
  }
  return result;
}

std::error_code temp_tree::try_folder(std::string_view relative) const {
  std::error_code error;
  // Makes one level per round: "a/b" gives "a", then "a/b", where find returns npos and the loop
  // ends. A folder that already exists is no error, and an empty relative just names the root.
  for (std::size_t end = 0; end != std::string_view::npos && !error;) {
    end = relative.find('/', end + 1);
    fs::create_directory(verbatim(path(relative.substr(0, end))), error);
  }
  return error;
}

void temp_tree::folder(std::string_view relative, unsigned mode) const {
  const std::error_code error = try_folder(relative);
  ASSERT_FALSE(error) << "cannot make " << relative << ": " << error.message();
#ifdef _WIN32
  static_cast<void>(mode);
#else
  set_mode(relative, mode);
#endif
}

void temp_tree::file(std::string_view relative, std::uint64_t size) const {
  const std::size_t slash = relative.rfind('/');
  if (slash != std::string_view::npos) {
    const std::error_code error = try_folder(relative.substr(0, slash));
    ASSERT_FALSE(error) << "cannot make the folder of " << relative << ": " << error.message();
  }
  // Its last byte alone is written: the bytes before it are a hole where the
  // file system has holes.
  std::ofstream out(verbatim(path(relative)), std::ios::binary);
  // For size 5 it seeks to 4 and writes one byte; a file of size 0 is complete once opened.
  if (size > 0) {
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put('\0');
  }
  // Closed before the check, so that an error in the final flush counts too.
  out.close();
  ASSERT_TRUE(out) << "cannot write " << relative;
}

void temp_tree::files(std::initializer_list<file_entry> table) const {
  for (const file_entry& entry : table) {
    file(entry.relative, entry.size);
  }
}

std::error_code temp_tree::try_link(std::string_view relative, std::string_view target,
                                    bool to_folder) const {
  // A relative target starts at the root, not at the link's folder: a link "a/l" to "b" points to
  // b in the root, not to a/b.
  const fs::path target_path = path_of(target).is_absolute() ? path_of(target) : path(target);
  std::error_code error;
  if (to_folder) {
    fs::create_directory_symlink(target_path, path(relative), error);
  } else {
    fs::create_symlink(target_path, path(relative), error);
  }
  return error;
}

void temp_tree::link(std::string_view relative, std::string_view target, bool to_folder) const {
  const std::error_code error = try_link(relative, target, to_folder);
  ASSERT_FALSE(error) << "cannot link " << relative << ": " << error.message();
}
