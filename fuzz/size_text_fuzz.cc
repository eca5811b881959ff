// Feeds arbitrary text to parse_size, and arbitrary counts to format_size (up
// to 128 bits, as sums of sizes are), checking that every size text is well
// formed and reads back close to the count it was made from, and that the
// exact decimal text of a count is its value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/size_text.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void check_format(byte_sum count) {
  const std::string text = format_size(count);
  const std::size_t space = text.find(' ');
  check(space != std::string::npos && space > 0);
  check(text.find(' ', space + 1) == std::string::npos);
  const double back = parse_size(text);
  if (count == 0) {
    check(text == "0 Bytes" && back == 0);
    return;
  }
  // Two decimals of a number in [1, 1024] lose at most half a hundredth of
  // the unit, and the unit is never larger than the count (past 1024 YB the
  // number only grows, with the same two decimals).
  const double exact = static_cast<double>(count);
  check(std::fabs(back - exact) <= exact * 0.0051);
}

// The decimal text of a count reads back as the count.
void check_decimal(byte_sum count) {
  const std::string text = byte_sum_text(count);
  check(!text.empty() && text.size() <= 39 && (text.size() == 1 || text.front() != '0'));
  byte_sum value = 0;
  for (const char digit : text) {
    check(digit >= '0' && digit <= '9');
    value = value * 10 + static_cast<byte_sum>(digit - '0');
  }
  check(value == count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double bytes = parse_size(text);
  // 2^128: every smaller count is a byte_sum.
  if (bytes >= 0 && bytes < 340282366920938463463374607431768211456.0) {
    check_format(static_cast<byte_sum>(bytes));
  }
  if (size >= sizeof(std::uint64_t)) {
    std::uint64_t count = 0;
    std::memcpy(&count, data, sizeof count);
    check_format(count);
  }
  if (size >= 2 * sizeof(std::uint64_t)) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, data, sizeof low);
    std::memcpy(&high, data + sizeof low, sizeof high);
    const byte_sum count = (byte_sum{high} << 64) | low;
    check_format(count);
    check_decimal(count);
  }
  return 0;
}
