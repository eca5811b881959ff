/*
 * Checks the conversion between UTF-16 code units and WTF-8 bytes, where a surrogate without its
 * partner keeps a three-byte form of its own. One table of matching pairs drives both directions,
 * and a second table holds byte texts that are decoded only, most of them to be rejected. Each row
 * runs once with char16_t and once with wchar_t strings. Further tests cover appending, views that
 * end inside a character, and a sweep over all code units and surrogate pairs.
 */
#include "analysis/wtf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/one_line.h"

namespace {

// The same code units in a wchar_t string, the form Windows calls take.
std::wstring wide_of(std::u16string_view units) {
  // Copies unit by unit without joining surrogates, so a pair stays two elements even where
  // wchar_t is wider than 16 bits.
  return std::wstring(units.begin(), units.end());
}

// Code units as escapes of their two bytes, high byte first, for failure
// messages.
std::string units_text(std::u16string_view units) {
  std::string text;
  for (const char16_t unit : units) {
    const auto value = static_cast<std::uint16_t>(unit);
    text += ' ';
    append_byte_escape(static_cast<unsigned char>(value >> 8), &text);
    append_byte_escape(static_cast<unsigned char>(value & 0xFF), &text);
  }
  return text;
}

struct round_trip_case {
  const char* what;
  std::u16string utf16;
  std::string wtf8;
};

// Names that convert both ways, each to the other's form exactly.
const round_trip_case ROUND_TRIP_CASES[] = {
    {"empty", u"", ""},
    {"ASCII", u"Folder 1.txt", "Folder 1.txt"},
    {"NUL kept as a character", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    {"last one-byte form", u"\u007F", "\x7F"},
    {"first two-byte form", u"\u0080", "\xC2\x80"},
    {"Latin letters", u"Caf\u00E9 na\u00EFve", "Caf\xC3\xA9 na\xC3\xAFve"},
    {"last two-byte form", u"\u07FF", "\xDF\xBF"},
    {"first three-byte form", u"\u0800", "\xE0\xA0\x80"},
    {"euro sign and CJK", u"\u20AC\u6587\u4EF6", "\xE2\x82\xAC\xE6\x96\x87\xE4\xBB\xB6"},
    {"last character below the surrogates", u"\uD7FF", "\xED\x9F\xBF"},
    {"first character above the surrogates", u"\uE000", "\xEE\x80\x80"},
    {"last BMP character", u"\uFFFF", "\xEF\xBF\xBF"},
    {"first astral character", u"\U00010000", "\xF0\x90\x80\x80"},
    {"emoji between letters", u"a\U0001F600z", "a\xF0\x9F\x98\x80z"},
    {"last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {"lone high surrogate", {0xD800}, "\xED\xA0\x80"},
    {"lone low surrogate", {0xDFFF}, "\xED\xBF\xBF"},
    {"high surrogate before a letter", {0xDBFF, u'x'}, "\xED\xAF\xBFx"},
    {"high surrogate at the end", {u'x', 0xD83D}, "x\xED\xA0\xBD"},
    {"high surrogate before the first character above the surrogates",
     {0xDBFF, 0xE000},
     "\xED\xAF\xBF\xEE\x80\x80"},
    {"low surrogate before a high one", {0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"},
    {"two high surrogates, then a low one",
     {0xD800, 0xD800, 0xDC00},
     "\xED\xA0\x80\xF0\x90\x80\x80"},
    {"pair, then a lone low surrogate", {0xD83D, 0xDE00, 0xDE00}, "\xF0\x9F\x98\x80\xED\xB8\x80"},
};

// Surrogates join only when a high one comes directly before a low one. 0xD83D 0xDE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes; in 0xD800 0xD800 0xDC00 the first unit
// stays alone as three bytes and the other two become U+10000.
TEST(wtf8, converts_utf16_to_wtf8) {
  for (const auto& c : ROUND_TRIP_CASES) {
    std::string from_u16;
    append_wtf8(c.utf16, &from_u16);
    EXPECT_EQ(from_u16, c.wtf8) << c.what;
    std::string from_wide;
    append_wtf8(wide_of(c.utf16), &from_wide);
    EXPECT_EQ(from_wide, c.wtf8) << c.what << " (wchar_t)";
  }
}

TEST(wtf8, converts_wtf8_to_utf16) {
  for (const auto& c : ROUND_TRIP_CASES) {
    std::u16string u16;
    EXPECT_TRUE(append_utf16(c.wtf8, &u16)) << c.what;
    EXPECT_EQ(u16, c.utf16) << c.what << ":" << units_text(u16);
    std::wstring wide;
    EXPECT_TRUE(append_utf16(c.wtf8, &wide)) << c.what << " (wchar_t)";
    EXPECT_EQ(wide, wide_of(c.utf16)) << c.what << " (wchar_t)";
  }
}

TEST(wtf8, appends_after_what_the_output_holds) {
  std::string bytes = "C:\\";
  append_wtf8(u"\u00E9", &bytes);
  EXPECT_EQ(bytes, "C:\\\xC3\xA9");

  std::u16string units = u"C:\\";
  EXPECT_TRUE(append_utf16("\xC3\xA9", &units));
  EXPECT_EQ(units, u"C:\\\u00E9");
}

// A name handed over as part of a longer text ends where its view ends, even
// when what follows would complete its last character.
TEST(wtf8, reads_no_further_than_the_end_of_the_text) {
  // The view covers only 0xD83D, but 0xDE00 lies right behind it in memory. Reading past the view
  // would give the four-byte form of the whole pair instead of the lone surrogate's three bytes.
  const std::u16string pair = u"\U0001F600";
  std::string bytes;
  append_wtf8(std::u16string_view(pair).substr(0, 1), &bytes);
  EXPECT_EQ(bytes, "\xED\xA0\xBD");

  const std::string letters = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  // The characters start at offsets 0, 2 and 5 and take two, three and four bytes. The cuts are
  // every incomplete beginning of each, with the missing bytes still following in the string.
  const struct {
    std::size_t offset, length;
  } cut_short[] = {{0, 1}, {2, 1}, {2, 2}, {5, 1}, {5, 2}, {5, 3}};
  for (const auto& cut : cut_short) {
    std::u16string units;
    EXPECT_FALSE(append_utf16(std::string_view(letters).substr(cut.offset, cut.length), &units))
        << "bytes " << cut.offset << " to " << cut.offset + cut.length;
    EXPECT_EQ(units, u"");
  }
}

// The accepted row cannot stand in the round-trip table: its six bytes decode to a pair, which
// encodes back as four bytes.
struct decode_case {
  const char* what;
  std::string wtf8;
  bool accepted;
  std::u16string utf16;  // when accepted
};

// Byte texts that no name converts to.
const decode_case DECODE_CASES[] = {
    // Each half of a pair in its own three-byte form, as a string holding
    // UTF-16 in Tcl's internal form may arrive: the pair itself.
    {"pair as two three-byte forms", "\xED\xA0\xBD\xED\xB8\x80", true, {0xD83D, 0xDE00}},
    {"stray continuation byte", "a\x80", false, {}},
    {"overlong NUL", "\xC0\x80", false, {}},
    {"overlong two-byte form", "\xC1\xBF", false, {}},
    {"overlong three-byte form", "\xE0\x9F\xBF", false, {}},
    {"overlong four-byte form", "\xF0\x8F\xBF\xBF", false, {}},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
    {"lead of a five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
    {"byte FF", "\xFF", false, {}},
    {"two-byte form cut short", "ab\xC3", false, {}},
    {"three-byte form cut short", "\xE2\x82", false, {}},
    {"four-byte form cut short", "\xF0\x9F\x98", false, {}},
    {"lead followed by a letter", "\xC3z", false, {}},
    {"lead followed by a lead", "\xE2\xE2\x82\xAC", false, {}},
};

TEST(wtf8, reads_other_byte_texts) {
  for (const auto& c : DECODE_CASES) {
    // The text already there shows that a rejected input leaves the output as it was, even when
    // good characters come before the bad byte: "a\x80" must leave "kept", not "kepta".
    std::u16string u16 = u"kept";
    EXPECT_EQ(append_utf16(c.wtf8, &u16), c.accepted) << c.what;
    EXPECT_EQ(u16, u"kept" + (c.accepted ? c.utf16 : u"")) << c.what << ":" << units_text(u16);
    std::wstring wide = L"kept";
    EXPECT_EQ(append_utf16(c.wtf8, &wide), c.accepted) << c.what << " (wchar_t)";
    EXPECT_EQ(wide, L"kept" + (c.accepted ? wide_of(c.utf16) : L"")) << c.what << " (wchar_t)";
  }
}

// Every name Windows can hold must come back from its byte form unchanged:
// each code unit on its own, surrogates included, and each surrogate pair.
TEST(wtf8, every_code_unit_and_every_pair_round_trips) {
  std::string bytes;
  std::u16string back;
  // The counter is wider than a code unit, since a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const std::u16string name(1, static_cast<char16_t>(unit));
    // Both conversions append, so the reused buffers must be emptied for each name.
    bytes.clear();
    back.clear();
    append_wtf8(name, &bytes);
    // The length changes at 0x80 and 0x800: 0x7F takes one byte, 0x7FF two, and 0x800 three, as do
    // lone surrogates. ASSERT stops at the first mismatch instead of reporting thousands.
    ASSERT_EQ(bytes.size(), unit < 0x80 ? 1U : unit < 0x800 ? 2U : 3U) << units_text(name);
    ASSERT_TRUE(append_utf16(bytes, &back)) << units_text(name);
    ASSERT_EQ(back, name) << units_text(name);
  }
  for (std::uint32_t high = 0xD800; high < 0xDC00; ++high) {
    for (std::uint32_t low = 0xDC00; low < 0xE000; ++low) {
      const std::u16string name = {static_cast<char16_t>(high), static_cast<char16_t>(low)};
      bytes.clear();
      back.clear();
      append_wtf8(name, &bytes);
      // The round trip alone would not notice a pair written as two three-byte forms, because the
      // decoder accepts those too; the size tells four bytes from six.
      ASSERT_EQ(bytes.size(), 4U) << units_text(name);
      ASSERT_TRUE(append_utf16(bytes, &back)) << units_text(name);
      ASSERT_EQ(back, name) << units_text(name);
    }
  }
}

}  // namespace
