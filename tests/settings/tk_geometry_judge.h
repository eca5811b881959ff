// A stand-in for Tk's judgement of a window geometry, for the settings tests
// and the settings fuzz target; header-only, so that the fuzz target needs no
// test framework.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Accepts what Tk takes as a geometry, "WxH" or "WxH+X+Y" in decimal (a
// minus allowed in the position): no value. Rejects anything else with Tk's
// message.
inline std::optional<std::string> judge_geometry_as_tk(const std::string& geometry) {
  std::size_t at = 0;
  auto number = [&](bool signed_number) {
    if (signed_number && at < geometry.size() && geometry[at] == '-') ++at;
    const std::size_t start = at;
    while (at < geometry.size() && geometry[at] >= '0' && geometry[at] <= '9') ++at;
    return at > start;
  };
  auto literal = [&](char c) { return at < geometry.size() && geometry[at++] == c; };
  bool valid = number(false) && literal('x') && number(false);
  if (valid && at < geometry.size()) {
    valid = literal('+') && number(true) && literal('+') && number(true) && at == geometry.size();
  }
  if (valid) return std::nullopt;
  return "bad geometry specifier \"" + geometry + "\"";
}
