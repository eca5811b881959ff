// Making any text fit on one line of a message.
#pragma once

#include <string>
#include <string_view>

// Returns text with each control character (line breaks, tabs, a Windows
// CRLF, ...) replaced by a space and the spaces at its end removed, so that
// a message built from it stays one line whatever the text held.
std::string one_line(std::string_view text);
