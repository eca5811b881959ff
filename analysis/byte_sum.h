// Sums of byte counts: folder sizes and a scan's total size.
#pragma once

#include <string>

// An unsigned count of bytes 128 bits wide, which no real tree can fill: even
// 2^64 files of 2^63 bytes each stay below its maximum, so a sum never wraps.
__extension__ typedef unsigned __int128 byte_sum;  // NOLINT(modernize-use-using)

// The decimal digits of value, without grouping ("27670116110564327421").
inline std::string byte_sum_text(byte_sum value) {
  char digits[40];  // 2^128 has 39 digits
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return std::string(first, digits + sizeof digits);
}
