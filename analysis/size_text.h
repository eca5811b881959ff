// Size text: a byte count as a number and a binary unit ("1.5 KB"), and back.
#pragma once

#include <string>
#include <string_view>

#include "analysis/byte_sum.h"

// Returns the size text of size_bytes: "0 Bytes" for 0; otherwise the unit
// index i is the floor of ln(x) / ln(1024) in double precision, x being the
// count rounded to the nearest double, and the text is x / 1024^i rounded to
// two decimals (exact ties to even), written as the shortest text that reads
// back as that value, with at least one digit after the point, followed by
// one space and unit i: "Bytes", "KB", "MB", "GB", "TB", then "PB", "EB",
// "ZB" and "YB" for the largest counts (YB holds everything above it). Most
// counts just below a power of 1024 show as "1024.0" of the smaller unit,
// but where the double-precision logarithm already reaches the power, as
// for 2^50 - 1, they show as "1.0" of the larger one.
std::string format_size(byte_sum size_bytes);

// Returns the number of bytes that a size text stands for: the number times
// the value of its unit. A text that is not exactly two whitespace-separated
// pieces, or whose first piece is not wholly a finite decimal number (an
// optional sign, digits, point, exponent; no "nan" or "inf"), gives 0. The
// units are those of format_size, compared exactly; a unit outside the table,
// "Bytes" among them, leaves the number as a count of bytes.
double parse_size(std::string_view size_str);
