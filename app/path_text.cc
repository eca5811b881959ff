#include "app/path_text.h"

#include <cstdint>

namespace {

// Length of the valid UTF-8 sequence that starts text[pos], or 0.
std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;   // bounds of the second byte, which exclude
  std::uint8_t high = 0xBF;  // overlong forms, surrogates and > U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string display_text(std::string_view native) {
  static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(native.size());
  std::size_t pos = 0;
  while (pos < native.size()) {
    const std::size_t length = valid_sequence_length(native, pos);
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
    const std::size_t length = valid_sequence_length(native, pos);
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
