#include "analysis/size_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

namespace {

// Unit i stands for 1024^i bytes. "PB" to "YB" carry the table past "TB" so
// that every sum has a unit and sorting by size stays consistent; counts of
// 1024 YB and more show in YB.
constexpr std::array<std::string_view, 9> UNITS = {"Bytes", "KB", "MB", "GB", "TB",
                                                   "PB",    "EB", "ZB", "YB"};

// Rounds q to the nearest multiple of 0.01 using q's exact binary value, an
// exact tie going to the even last digit, and returns that multiple as a count
// of hundredths. Working on the integer mantissa keeps every step exact,
// where q * 100 in double precision would round before the tie is seen.
std::uint64_t round_to_hundredths(double q) {
  int exponent = 0;
  const double fraction =
      std::frexp(q, &exponent);  // q = fraction * 2^exponent, fraction in [0.5, 1)
  // mantissa * 2^(exponent - 53) == q exactly, with mantissa below 2^53.
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int shift = 53 - exponent;  // q == mantissa / 2^shift
  if (shift <= 0) {
    // q is a whole number (at most 2^128 / 1024^8 = 2^48, far from overflow here).
    return static_cast<std::uint64_t>(q) * 100;
  }
  // mantissa * 100 stays below 2^60, and callers pass q of at least 2^-10, so
  // shift stays below 64.
  const std::uint64_t scaled = mantissa * 100;  // 100 q == scaled / 2^shift exactly
  const std::uint64_t whole = scaled >> shift;
  const std::uint64_t remainder = scaled & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (remainder > half || (remainder == half && (whole & 1) != 0)) {
    return whole + 1;
  }
  return whole;
}

}  // namespace

std::string format_size(byte_sum size_bytes) {
  if (size_bytes == 0) {
    return "0 Bytes";
  }
  const auto x = static_cast<double>(size_bytes);
  const double exponent = std::floor(std::log(x) / std::log(1024.0));
  // x >= 1 keeps the exponent at 0 or above; x is at most 2^128, which gives
  // 12, beyond the last unit.
  const auto unit =
      static_cast<std::size_t>(std::min(exponent, static_cast<double>(UNITS.size() - 1)));
  const double p = std::pow(1024.0, static_cast<double>(unit));
  const double q = x / p;  // exact: p is a power of two

  const std::uint64_t hundredths = round_to_hundredths(q);
  // Both operands are exact doubles, so one correctly rounded division gives
  // the double nearest to the two-decimal value.
  const double s = static_cast<double>(hundredths) / 100.0;

  std::array<char, 64> digits{};
  // Values stay below 2^49, far inside the buffer.
  char* const end =
      std::to_chars(digits.data(), digits.data() + digits.size(), s, std::chars_format::fixed).ptr;
  std::string text(digits.data(), end);
  if (text.find('.') == std::string::npos) {
    text += ".0";
  }
  text += ' ';
  text += UNITS[unit];
  return text;
}

double parse_size(std::string_view size_str) {
  constexpr std::string_view WHITESPACE = " \t\n\v\f\r";
  std::array<std::string_view, 2> pieces;
  std::size_t piece_count = 0;
  std::size_t position = 0;
  while (true) {
    const std::size_t start = size_str.find_first_not_of(WHITESPACE, position);
    if (start == std::string_view::npos) {
      break;
    }
    std::size_t stop = size_str.find_first_of(WHITESPACE, start);
    if (stop == std::string_view::npos) {
      stop = size_str.size();
    }
    if (piece_count == pieces.size()) {
      return 0;  // three pieces or more
    }
    pieces[piece_count++] = size_str.substr(start, stop - start);
    position = stop;
  }
  if (piece_count != 2) {
    return 0;
  }

  std::string_view number_text = pieces[0];
  if (number_text.size() > 1 && number_text.front() == '+') {
    number_text.remove_prefix(1);  // from_chars takes no plus sign, a decimal reader does
  }
  double number = 0;
  const char* const last = number_text.data() + number_text.size();
  const auto [end, error] = std::from_chars(number_text.data(), last, number);
  // A piece that is not wholly a finite number is no size: "nan" or "inf"
  // would break the ordering of a size column.
  if (error != std::errc{} || end != last || !std::isfinite(number)) {
    return 0;
  }

  const std::string_view unit = pieces[1];
  for (std::size_t i = 1; i < UNITS.size(); ++i) {
    if (unit == UNITS[i]) {
      return number * std::pow(1024.0, static_cast<double>(i));
    }
  }
  return number;  // "Bytes" and any unit outside the table
}
