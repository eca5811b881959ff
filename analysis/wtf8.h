// Conversions between the byte form of a path text (UTF-8) and UTF-16, the
// form Windows names files in. Windows allows names with unpaired surrogates,
// which UTF-8 cannot express; such a surrogate takes its own three-byte form,
// as in WTF-8, so that every UTF-16 name has a byte form that converts back
// to the very same name.
//
// A wchar_t string holds one UTF-16 code unit per element, as on Windows; on
// systems with a wider wchar_t each element is read as its low 16 bits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends to *out the UTF-16 form of text. Besides UTF-8, text may hold the
// three-byte form of any surrogate, paired or not, which becomes that code
// unit. Returns false, leaving *out as it was, for anything else that is not
// UTF-8 (a stray or missing continuation byte, an overlong form, a value
// above U+10FFFF): such a text names no file.
bool append_utf16(std::string_view text, std::u16string* out);
bool append_utf16(std::string_view text, std::wstring* out);

// Returns the length of the UTF-8 sequence that starts text, or 0 when text
// is empty or does not start with one (a stray or missing continuation byte,
// an overlong form, a surrogate, a value above U+10FFFF).
std::size_t utf8_sequence_length(std::string_view text);

// Appends to *out the WTF-8 form of text: UTF-8 for proper UTF-16, and the
// three-byte form of each unpaired surrogate. append_utf16 reads the result
// back exactly.
void append_wtf8(std::u16string_view text, std::string* out);
void append_wtf8(std::wstring_view text, std::string* out);
