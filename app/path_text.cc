// Path texts: how the scan's path bytes show in the window, and the path
// bytes of a folder the chooser answered.
#include "app/path_text.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "analysis/one_line.h"
#include "analysis/wtf8.h"

namespace {

// Whether the valid UTF-8 sequence of length bytes at the start of text is
// a control character: C0, DEL or C1 (U+0080 to U+009F, C2 80 to C2 9F).
bool is_control(std::string_view text, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
}

// How many bytes at the start of native show as they are: 0 when the first
// byte is shown as an escape.
std::size_t shown_as_is(std::string_view native) {
  const std::size_t length = utf8_sequence_length(native);
  if (length == 0 || is_control(native, length)) return 0;
  // A backslash before "xHH" would read as an escape.
  return leading_byte_escape(native) >= 0 ? 0 : length;
}

}  // namespace

std::string display_text(std::string_view native) {
  std::string text;
  text.reserve(native.size());
  std::size_t pos = 0;
  while (pos < native.size()) {
    const std::string_view rest = native.substr(pos);
    std::size_t length = shown_as_is(rest);
    if (length > 0) {
      text.append(rest.substr(0, length));
    } else {
      // A control character is escaped whole, each of its bytes.
      length = std::max<std::size_t>(1, utf8_sequence_length(rest));
      for (const char byte : rest.substr(0, length))
        append_byte_escape(static_cast<unsigned char>(byte), &text);
    }
    pos += length;
  }
  return text;
}

bool shows_as_itself(std::string_view native) {
  for (std::size_t pos = 0; pos < native.size();) {
    // Printable ASCII other than a backslash shows as itself whatever
    // follows: most bytes of most paths, checked without decoding.
    if (const auto byte = static_cast<unsigned char>(native[pos]);
        byte >= 0x20 && byte < 0x7F && byte != '\\') {
      ++pos;
      continue;
    }
    const std::size_t length = shown_as_is(native.substr(pos));
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

// The Tcl encoding native_path converts with. Where file names are bytes,
// Tcl decoded the directory listing with its system encoding (nullptr), so
// encoding back with it gives the file system's own bytes, except for names
// that are not valid in it (see found_on_disk). Windows file names reach the
// scan as UTF-8; Tcl's own string form is UTF-8 except for its two-byte NUL,
// which no path holds, so the utf-8 encoding gives standard UTF-8.
#ifdef _WIN32
constexpr const char* NATIVE_PATH_ENCODING = "utf-8";
constexpr std::string_view PATH_SEPARATORS = "\\/:";
#else
constexpr const char* NATIVE_PATH_ENCODING = nullptr;
constexpr std::string_view PATH_SEPARATORS = "/";
#endif

namespace {

std::string encoded(Tcl_Encoding encoding, std::string_view text) {
  Tcl_DString native;
  Tcl_UtfToExternalDString(encoding, text.data(), static_cast<int>(text.size()), &native);
  std::string bytes(Tcl_DStringValue(&native),
                    static_cast<std::size_t>(Tcl_DStringLength(&native)));
  Tcl_DStringFree(&native);
  return bytes;
}

#ifndef _WIN32
std::string decoded(Tcl_Encoding encoding, std::string_view bytes) {
  Tcl_DString text;
  Tcl_ExternalToUtfDString(encoding, bytes.data(), static_cast<int>(bytes.size()), &text);
  std::string utf8(Tcl_DStringValue(&text), static_cast<std::size_t>(Tcl_DStringLength(&text)));
  Tcl_DStringFree(&text);
  return utf8;
}

bool name_exists(const std::string& bytes) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(bytes, error));
}

// An encoding that does not map every byte (UTF-8) decodes a byte that is
// not valid in it as a character of its own (0xE9 as U+00E9), and encoding
// that character back gives other bytes (C3 A9): such a path, as the
// chooser answers it, names nothing. Each of its names that does not exist
// as encoded is then found by listing its folder for the entry whose name
// decodes to it (the one with the lowest bytes if several do). The
// separators stay as the text has them.
std::string found_on_disk(Tcl_Encoding encoding, std::string_view text) {
  std::string bytes;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '/') {
      bytes += text[pos++];
      continue;
    }
    const std::size_t end = std::min(text.find('/', pos), text.size());
    const std::string_view name = text.substr(pos, end - pos);
    pos = end;
    std::string name_bytes = encoded(encoding, name);
    if (!name_exists(bytes + name_bytes)) {
      std::optional<std::string> found;
      std::error_code error;
      for (std::filesystem::directory_iterator entry(bytes.empty() ? "." : bytes, error), last;
           !error && entry != last; entry.increment(error)) {
        std::string entry_name = entry->path().filename().native();
        if (decoded(encoding, entry_name) == name && (!found || entry_name < *found))
          found = std::move(entry_name);
      }
      if (found) name_bytes = std::move(*found);
    }
    bytes += name_bytes;
  }
  return bytes;
}
#endif

}  // namespace

std::string native_path(Tcl_Obj* path) {
  Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, NATIVE_PATH_ENCODING);
  int length = 0;
  const char* text = Tcl_GetStringFromObj(path, &length);
  const std::string_view path_text(text, static_cast<std::size_t>(length));
  std::string bytes = encoded(encoding, path_text);
#ifndef _WIN32
  if (!name_exists(bytes)) bytes = found_on_disk(encoding, path_text);
#endif
  Tcl_FreeEncoding(encoding);
  return bytes;
}

Tcl_Obj* path_obj(std::string_view native) {
  Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, NATIVE_PATH_ENCODING);
  Tcl_DString text;
  Tcl_ExternalToUtfDString(encoding, native.data(), static_cast<int>(native.size()), &text);
  Tcl_Obj* path = Tcl_NewStringObj(Tcl_DStringValue(&text), Tcl_DStringLength(&text));
  Tcl_DStringFree(&text);
  Tcl_FreeEncoding(encoding);
  return path;
}

std::string_view last_name(std::string_view path) {
  const std::size_t end = path.find_last_not_of(PATH_SEPARATORS);
  if (end == std::string_view::npos) return {};
  // What comes before a colon is a drive ("C:\\"), not a name.
  if (end + 1 < path.size() && path[end + 1] == ':') return {};
  path = path.substr(0, end + 1);
  const std::size_t separator = path.find_last_of(PATH_SEPARATORS);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}
