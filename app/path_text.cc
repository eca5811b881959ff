#include "app/path_text.h"

#include <cstdint>

#include "analysis/wtf8.h"

std::string display_text(std::string_view native) {
  static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(native.size());
  std::size_t pos = 0;
  while (pos < native.size()) {
    const std::size_t length = utf8_sequence_length(native.substr(pos));
    if (length > 0) {
      text.append(native, pos, length);
      pos += length;
    } else {
      const auto value = static_cast<std::uint8_t>(native[pos]);
      text += "\\x";
      text += HEX_DIGITS[value >> 4];
      text += HEX_DIGITS[value & 0x0F];
      ++pos;
    }
  }
  return text;
}

bool shows_as_itself(std::string_view native) {
  for (std::size_t pos = 0; pos < native.size();) {
    const std::size_t length = utf8_sequence_length(native.substr(pos));
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

// The Tcl encoding native_path converts with. Where file names are bytes,
// Tcl decoded the directory listing with its system encoding (ISO 8859-1 when
// no locale is set, which maps every byte), so encoding back with it (nullptr)
// gives the file system's own bytes. Windows file names reach the scan as
// UTF-8; Tcl's own string form is UTF-8 except for its two-byte NUL, which no
// path holds, so the utf-8 encoding gives standard UTF-8.
#ifdef _WIN32
constexpr const char* NATIVE_PATH_ENCODING = "utf-8";
#else
constexpr const char* NATIVE_PATH_ENCODING = nullptr;
#endif

std::string native_path(Tcl_Obj* path) {
  Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, NATIVE_PATH_ENCODING);
  Tcl_DString native;
  int length = 0;
  const char* text = Tcl_GetStringFromObj(path, &length);
  Tcl_UtfToExternalDString(encoding, text, length, &native);
  std::string bytes(Tcl_DStringValue(&native),
                    static_cast<std::size_t>(Tcl_DStringLength(&native)));
  Tcl_DStringFree(&native);
  Tcl_FreeEncoding(encoding);
  return bytes;
}
