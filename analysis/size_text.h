// Size text: a byte count as a number and a binary unit ("1.5 KB"), and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Returns the size text of size_bytes: "0 Bytes" for 0, otherwise the count
// divided by the largest power of 1024 not above it, rounded to two decimals
// (exact ties to even) and written as the shortest text that reads back as
// that value, with at least one digit after the point, followed by one space
// and the unit: "Bytes", "KB", "MB", "GB", "TB", then "PB" and "EB" for the
// largest counts. A count just below a power of 1024 shows as "1024.0" of the
// smaller unit.
std::string format_size(std::uint64_t size_bytes);

// Returns the number of bytes that a size text stands for: the number times
// the value of its unit. A text that is not exactly two whitespace-separated
// pieces, or whose first piece is not wholly a finite decimal number (an
// optional sign, digits, point, exponent; no "nan" or "inf"), gives 0. The
// units are those of format_size, compared exactly; a unit outside the table,
// "Bytes" among them, leaves the number as a count of bytes.
double parse_size(std::string_view size_str);
