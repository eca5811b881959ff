#include "analysis/size_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr std::uint64_t KIB = 1024;
constexpr std::uint64_t MIB = KIB * 1024;
constexpr std::uint64_t GIB = MIB * 1024;
constexpr std::uint64_t TIB = GIB * 1024;
constexpr std::uint64_t PIB = TIB * 1024;
constexpr std::uint64_t EIB = PIB * 1024;
constexpr byte_sum ZIB = byte_sum{EIB} * 1024;
constexpr byte_sum YIB = ZIB * 1024;
constexpr byte_sum MOST = ~byte_sum{0};

struct format_case {
  byte_sum bytes;
  const char* text;
};

TEST(format_size, table_of_cases) {
  const format_case cases[] = {
      {0, "0 Bytes"},
      {1, "1.0 Bytes"},
      {999, "999.0 Bytes"},
      {1023, "1023.0 Bytes"},
      {KIB, "1.0 KB"},
      {KIB + 6, "1.01 KB"},
      {KIB + 102, "1.1 KB"},
      {KIB + 128, "1.12 KB"},  // exact tie 1.125 goes to the even 2
      {KIB + 129, "1.13 KB"},  // just above the tie
      {KIB + 384, "1.38 KB"},  // exact tie 1.375 goes to the even 8
      {KIB + 512, "1.5 KB"},
      {2 * KIB - 1, "2.0 KB"},
      {MIB - 1, "1024.0 KB"},
      {MIB, "1.0 MB"},
      {MIB + 128 * KIB, "1.12 MB"},  // the same tie one unit up
      {GIB - 1, "1024.0 MB"},
      {GIB, "1.0 GB"},
      {TIB - 1, "1024.0 GB"},
      {TIB, "1.0 TB"},
      {byte_sum{5} * TIB, "5.0 TB"},
      {PIB - 1, "1.0 PB"},  // its logarithm already reaches 5, so the unit is PB
      {PIB, "1.0 PB"},
      {PIB + PIB / 2, "1.5 PB"},
      {EIB - 1, "1.0 EB"},
      {EIB, "1.0 EB"},
      {std::numeric_limits<std::uint64_t>::max(), "16.0 EB"},
      // Sums past 2^64: three files of 2^63 - 1 bytes, and the units beyond.
      {byte_sum{EIB} * 16, "16.0 EB"},
      {byte_sum{std::numeric_limits<std::int64_t>::max()} * 3, "24.0 EB"},
      {ZIB - 1, "1.0 ZB"},
      {ZIB, "1.0 ZB"},
      {ZIB + ZIB / 4, "1.25 ZB"},
      {YIB, "1.0 YB"},
      {YIB * 1024, "1024.0 YB"},  // the last unit holds everything above it
      {MOST, "281474976710656.0 YB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_size(c.bytes), c.text) << "bytes = " << byte_sum_text(c.bytes);
  }
}

TEST(byte_sum_text, every_digit_of_the_widest_sums) {
  EXPECT_EQ(byte_sum_text(0), "0");
  EXPECT_EQ(byte_sum_text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(byte_sum_text(byte_sum{std::numeric_limits<std::uint64_t>::max()} + 1),
            "18446744073709551616");
  EXPECT_EQ(byte_sum_text(MOST), "340282366920938463463374607431768211455");
}

// Two-decimal text of a count of hundredths, trailing zeros removed but one
// digit kept after the point.
std::string hundredths_text(std::uint64_t hundredths) {
  std::string text = std::to_string(hundredths / 100) + ".";
  const std::uint64_t cents = hundredths % 100;
  if (cents == 0) {
    text += "0";
  } else if (cents % 10 == 0) {
    text += std::to_string(cents / 10);
  } else {
    text += std::to_string(cents / 10) + std::to_string(cents % 10);
  }
  return text;
}

// Every count of the KB range against a rounding done in integers: 100 b /
// 1024 to the nearest whole, ties to even.
TEST(format_size, every_kilobyte_count_rounds_exactly) {
  for (std::uint64_t bytes = KIB; bytes < MIB; ++bytes) {
    const std::uint64_t scaled = bytes * 100;
    std::uint64_t hundredths = scaled / KIB;
    const std::uint64_t remainder = scaled % KIB;
    if (remainder > KIB / 2 || (remainder == KIB / 2 && hundredths % 2 == 1)) {
      ++hundredths;
    }
    const std::string expected = hundredths_text(hundredths) + " KB";
    const std::string actual = format_size(bytes);
    if (actual != expected) {
      ADD_FAILURE() << "bytes = " << bytes << ": got " << actual << ", expected " << expected;
      return;
    }
  }
}

struct parse_case {
  const char* text;
  double bytes;
};

TEST(parse_size, table_of_cases) {
  const parse_case cases[] = {
      {"0 Bytes", 0},
      {"1.0 Bytes", 1},
      {"999.0 Bytes", 999},
      {"1.0 KB", 1024},
      {"1.01 KB", 1.01 * 1024},
      {"1.1 KB", 1.1 * 1024},
      {"1.12 KB", 1.12 * 1024},  // 1024 + 128 bytes do not come back exactly
      {"1.38 KB", 1.38 * 1024},
      {"1.5 KB", 1536},
      {"2.0 KB", 2048},
      {"1024.0 KB", 1048576},
      {"1.0 MB", 1048576},
      {"1024.0 MB", 1073741824},
      {"1.0 GB", 1073741824},
      {"1024.0 GB", 1099511627776},
      {"1.0 TB", 1099511627776},
      {"5.0 TB", 5 * 1099511627776.0},
      {"1.0 PB", 1125899906842624.0},
      {"16.0 EB", 18446744073709551616.0},
      {"1.0 ZB", 1180591620717411303424.0},
      {"2.0 YB", 2417851639229258349412352.0},
      // Whitespace around and between the pieces does not matter.
      {"  1.5   KB  ", 1536},
      {"1.5\tKB", 1536},
      // Not two pieces.
      {"", 0},
      {"   ", 0},
      {"1.5", 0},
      {"1.5KB", 0},
      {"1.5 KB extra", 0},
      {"1 . 5 KB", 0},
      // Units are compared exactly; anything else leaves a count of bytes.
      {"1.5 kb", 1.5},
      {"1.5 Kb", 1.5},
      {"7 parsecs", 7},
      // A first piece that is not wholly a finite number.
      {"abc KB", 0},
      {"1.5x KB", 0},
      {"nan KB", 0},
      {"inf KB", 0},
      {"+2 KB", 2048},
      {"-1 KB", -1024},
      {"1e3 Bytes", 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_size(c.text), c.bytes) << "text = \"" << c.text << "\"";
  }
}

// Sorting by size reads the shown text back; a larger count must never read
// back as a smaller number, across every unit boundary.
TEST(parse_size, reading_back_keeps_the_order_across_units) {
  std::uint64_t previous_bytes = 1;
  for (std::uint64_t bytes = 1; bytes <= EIB / 2; bytes = bytes * 3 + 7) {
    EXPECT_LE(parse_size(format_size(previous_bytes)), parse_size(format_size(bytes)))
        << previous_bytes << " against " << bytes;
    EXPECT_LE(parse_size(format_size(bytes - 1)), parse_size(format_size(bytes))) << bytes;
    previous_bytes = bytes;
  }
  for (std::uint64_t unit = KIB; unit != 0 && unit <= EIB; unit *= 1024) {
    EXPECT_LE(parse_size(format_size(unit - 1)), parse_size(format_size(unit))) << unit;
  }
  // And so for sums past 2^64, up to the widest.
  byte_sum previous = EIB;
  for (byte_sum bytes = EIB; bytes <= MOST / 3 - 7; bytes = bytes * 3 + 7) {
    EXPECT_LE(parse_size(format_size(previous)), parse_size(format_size(bytes)))
        << byte_sum_text(bytes);
    previous = bytes;
  }
  EXPECT_LE(parse_size(format_size(previous)), parse_size(format_size(MOST)));
  for (byte_sum unit = ZIB; unit <= YIB * 1024; unit *= 1024) {
    EXPECT_LE(parse_size(format_size(unit - 1)), parse_size(format_size(unit)))
        << byte_sum_text(unit);
  }
}

}  // namespace
