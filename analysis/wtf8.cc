/*
 * Turns byte text into UTF-16 units and back, one code point at a time. Both the length query and
 * the UTF-16 direction rest on one strict decoder, which accepts surrogates; the length query then
 * refuses them itself. The UTF-16 direction can fail and then undoes its own output, while the
 * byte direction accepts every unit sequence. Nothing is kept between calls.
 */
#include "analysis/wtf8.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uint32_t HIGH_SURROGATE = 0xD800;
constexpr std::uint32_t LOW_SURROGATE = 0xDC00;
constexpr std::uint32_t SURROGATE_END = 0xE000;
constexpr std::uint32_t FIRST_ASTRAL = 0x10000;
constexpr std::uint32_t LAST_CODE_POINT = 0x10FFFF;

// Reads the sequence at the start of text, which is not empty, into *code.
// Returns its length, or 0 when it is not a UTF-8 sequence. Surrogates are
// let through on purpose: they are how a lone surrogate is kept.
std::size_t read_sequence(std::string_view text, std::uint32_t* code) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and pass
  // the ASCII test below.
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t least = 0;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    *code = lead & 0x1Fu;
    length = 2;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    *code = lead & 0x0Fu;
    length = 3;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    *code = lead & 0x07u;
    length = 4;
    least = FIRST_ASTRAL;
  } else {
    return 0;  // a continuation byte, or a lead no longer form starts with
  }
  // Must come before the loop, which indexes up to length - 1 without checking.
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      return 0;
    }
    *code = (*code << 6) | (byte(i) & 0x3Fu);
  }
  // The bytes C1 BF decode to 0x7F, below the 0x80 that a two-byte form must reach, so they are
  // refused.
  if (*code < least || *code > LAST_CODE_POINT) {
    return 0;  // overlong, or beyond Unicode
  }
  return length;
}

template <typename Unit>
bool append_utf16_units(std::string_view text, std::basic_string<Unit>* out) {
  const std::size_t start = out->size();
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = read_sequence(text.substr(i), &code);
    if (length == 0) {
      // Drops only what this call appended; text the caller already had in *out stays.
      out->resize(start);
      return false;
    }
    if (code >= FIRST_ASTRAL) {
      // For U+1F600 the remainder is 0xF600: its top ten bits, 0x3D, give D83D and its low ten,
      // 0x200, give DE00.
      code -= FIRST_ASTRAL;
      out->push_back(static_cast<Unit>(HIGH_SURROGATE + (code >> 10)));
      out->push_back(static_cast<Unit>(LOW_SURROGATE + (code & 0x3FFu)));
    } else {
      out->push_back(static_cast<Unit>(code));
    }
    i += length;
  }
  return true;
}

template <typename Unit>
void append_wtf8_units(std::basic_string_view<Unit> text, std::string* out) {
  const auto unit = [&](std::size_t at) -> std::uint32_t {
    return static_cast<std::uint16_t>(text[at]);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = unit(i);
    // A high surrogate at the end, or without a low one after it, keeps its own value and takes
    // the three-byte branch: D800 becomes ED A0 80.
    if (code >= HIGH_SURROGATE && code < LOW_SURROGATE && i + 1 < text.size()) {
      const std::uint32_t low = unit(i + 1);
      if (low >= LOW_SURROGATE && low < SURROGATE_END) {
        code = FIRST_ASTRAL + ((code - HIGH_SURROGATE) << 10) + (low - LOW_SURROGATE);
        // Skips the low half, which would otherwise be written a second time as a lone surrogate.
        ++i;
      }
    }
    // Picks the shortest form, the only one read_sequence accepts back.
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0u | (code >> 6)));
      out->push_back(static_cast<char>(0x80u | (code & 0x3Fu)));
    } else if (code < FIRST_ASTRAL) {
      out->push_back(static_cast<char>(0xE0u | (code >> 12)));
      out->push_back(static_cast<char>(0x80u | ((code >> 6) & 0x3Fu)));
      out->push_back(static_cast<char>(0x80u | (code & 0x3Fu)));
    } else {
      out->push_back(static_cast<char>(0xF0u | (code >> 18)));
      out->push_back(static_cast<char>(0x80u | ((code >> 12) & 0x3Fu)));
      out->push_back(static_cast<char>(0x80u | ((code >> 6) & 0x3Fu)));
      out->push_back(static_cast<char>(0x80u | (code & 0x3Fu)));
    }
  }
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) {
  if (text.empty()) return 0;
  std::uint32_t code = 0;
  const std::size_t length = read_sequence(text, &code);
  if (code >= HIGH_SURROGATE && code < SURROGATE_END) return 0;
  return length;
}

bool append_utf16(std::string_view text, std::u16string* out) {
  return append_utf16_units(text, out);
}

bool append_utf16(std::string_view text, std::wstring* out) {
  return append_utf16_units(text, out);
}

void append_wtf8(std::u16string_view text, std::string* out) {
  append_wtf8_units(text, out);
}

void append_wtf8(std::wstring_view text, std::string* out) {
  append_wtf8_units(text, out);
}
