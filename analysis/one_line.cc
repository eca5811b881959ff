// Texts made fit for one line of a message.
#include "analysis/one_line.h"

#include "analysis/wtf8.h"

void append_byte_escape(unsigned char byte, std::string* out) {
  static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += HEX_DIGITS[byte >> 4];
  *out += HEX_DIGITS[byte & 0x0F];
}

namespace {

// The value of an upper-case hex digit, or -1.
int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

// Lower-case digits are refused, matching what append_byte_escape writes. For \x4F the digits give
// 4 * 16 + 15 = 79; text after the fourth character is ignored.
int leading_byte_escape(std::string_view text) {
  if (text.size() < 4 || text[0] != '\\' || text[1] != 'x') return -1;
  const int high = hex_value(text[2]);
  const int low = hex_value(text[3]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

std::string one_line(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = utf8_sequence_length(text.substr(pos));
    if (length == 0) {
      // Only one byte is escaped before decoding resumes, so valid characters right after a bad
      // byte are kept as they are.
      append_byte_escape(static_cast<unsigned char>(text[pos++]), &line);
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    // Only one-byte sequences are tested, so longer ones are copied whole. A CRLF becomes two
    // spaces, which disappear if they end the text.
    if (length == 1 && (byte < 0x20 || byte == 0x7f)) {
      line += ' ';
    } else {
      line.append(text, pos, length);
    }
    pos += length;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}
