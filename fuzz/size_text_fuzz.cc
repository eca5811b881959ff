// Feeds arbitrary text to parse_size, and arbitrary counts to format_size,
// checking that every size text is well formed and reads back close to the
// count it was made from.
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

void check_format(std::uint64_t count) {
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
  // the unit, and the unit is never larger than the count.
  const double exact = static_cast<double>(count);
  check(std::fabs(back - exact) <= exact * 0.0051);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double bytes = parse_size(text);
  if (bytes >= 0 && bytes < 18446744073709551616.0) {
    check_format(static_cast<std::uint64_t>(bytes));
  }
  if (size >= sizeof(std::uint64_t)) {
    std::uint64_t count = 0;
    std::memcpy(&count, data, sizeof count);
    check_format(count);
  }
  return 0;
}
