// Making any text fit on one line of a message, readable whatever bytes it
// holds, and the \xHH escape that shows a byte as text.
#pragma once

#include <string>
#include <string_view>

// Appends to *out the four characters \xHH that show byte (HH its value in
// upper-case hex).
void append_byte_escape(unsigned char byte, std::string* out);

// Returns the byte that the \xHH at the start of text shows (HH upper-case
// hex), or -1 when text does not start with such an escape.
int leading_byte_escape(std::string_view text);

// Returns text with each control character (line breaks, tabs, a Windows
// CRLF, ...) replaced by a space, each byte that is no part of valid UTF-8
// (a folder's name in another encoding) shown as \xHH, and the spaces at its
// end removed, so that a message built from it stays one line of UTF-8
// whatever the text held.
std::string one_line(std::string_view text);
