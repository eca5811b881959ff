// Reading a path back from its display text.
#include "tests/support/display_text.h"

#include "analysis/one_line.h"

std::string native_from_display_text(std::string_view text) {
  std::string native;
  native.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const int escaped = leading_byte_escape(text.substr(pos));
    if (escaped >= 0) {
      native += static_cast<char>(escaped);
      // \xFF is four characters in the text but one byte in the path, so the result never outgrows
      // the reserved size.
      pos += 4;
    } else {
      native += text[pos++];
    }
  }
  return native;
}
