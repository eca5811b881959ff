// One-line message texts: every byte readable, nothing that breaks a line.
#include "analysis/one_line.h"

#include <gtest/gtest.h>

#include <string>

// A line break or tab becomes one space per byte, so "\r\n" inside the text leaves two, while
// breaks at the end are dropped. Each byte that is not part of valid UTF-8 is escaped on its own.
TEST(one_line, keeps_one_line_of_utf8_whatever_the_text_held) {
  struct {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"plain", "cannot open folder \"/a b\"", "cannot open folder \"/a b\""},
      {"line breaks and tabs", "one\r\ntwo\tthree", "one  two three"},
      {"trailing CRLF", "The file is locked.\r\n", "The file is locked."},
      {"valid UTF-8 as it is", "caf\xC3\xA9 \xE6\x97\xA5 \xC2\x85",
       "caf\xC3\xA9 \xE6\x97\xA5 \xC2\x85"},
      {"a Latin-1 folder name", "cannot open folder \"/caf\xE9\"",
       "cannot open folder \"/caf\\xE9\""},
      {"a cut sequence at the end", "/x\xE6\x97", "/x\\xE6\\x97"},
      {"a surrogate's form", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"NUL", std::string("a\0b", 3), "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(one_line(c.text), c.expected) << c.what;
}

// The escape takes four characters for each byte value, and reading it back ignores what follows.
TEST(leading_byte_escape, reads_back_what_append_byte_escape_wrote) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string text;
    append_byte_escape(static_cast<unsigned char>(byte), &text);
    ASSERT_EQ(text.size(), 4U);
    EXPECT_EQ(leading_byte_escape(text + "rest"), byte) << text;
  }
  // Refused with -1, which no byte value equals: too few digits, lowercase digits, a capital X, no
  // backslash, a digit beyond F.
  for (const char* not_escape : {"\\x4", "\\xaf", "\\XAF", "x4F0", "\\x4G", ""})
    EXPECT_EQ(leading_byte_escape(not_escape), -1) << not_escape;
}
