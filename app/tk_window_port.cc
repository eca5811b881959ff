#include "app/tk_window_port.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "app/tcl_objects.h"
#include "app/window_frame.h"

namespace {

bool read_number(std::string_view& text, long long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool read_char(std::string_view& text, char& c) {
  if (text.empty()) return false;
  c = text.front();
  text.remove_prefix(1);
  return true;
}

// Tcl keeps U+0000 as the bytes C0 80, and Tk reads a geometry as a C
// string: a raw NUL byte would end the text there, and Tk would apply what
// came before it. In Tcl's own form the whole text reaches Tk, which then
// rejects it as a whole.
std::string with_tcl_nul(std::string_view text) {
  std::string converted;
  for (const char c : text) {
    if (c == '\0') {
      converted += "\xC0\x80";
    } else {
      converted += c;
    }
  }
  return converted;
}

// The other way, so that an error text quoting the geometry is plain UTF-8.
std::string without_tcl_nul(std::string_view text) {
  std::string converted;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, "\xC0\x80") == 0) {
      converted += '\0';
      ++at;
    } else {
      converted += text[at];
    }
  }
  return converted;
}

// Reads the digits at the front of text; values past the limit saturate.
std::string_view take_digits(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
  const std::string_view digits = text.substr(0, length);
  text.remove_prefix(length);
  return digits;
}

bool beyond_x(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > 5) return true;
  long long value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value > X_COORDINATE_LIMIT;
}

}  // namespace

std::optional<std::string> geometry_beyond_x(std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  std::vector<std::string_view> numbers;
  if (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    numbers.push_back(take_digits(text));
    if (text.empty() || text.front() != 'x') return std::nullopt;
    text.remove_prefix(1);
    numbers.push_back(take_digits(text));
  }
  for (int position = 0; position < 2 && !text.empty(); ++position) {
    if (text.front() != '+' && text.front() != '-') return std::nullopt;
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    numbers.push_back(take_digits(text));
  }
  for (std::string_view digits : numbers) {
    if (beyond_x(digits)) return std::string(digits);
  }
  return std::nullopt;
}

std::optional<window_geometry> parse_reported_geometry(std::string_view text,
                                                       long long screen_width,
                                                       long long screen_height) {
  window_geometry geometry;
  char x_char = 0;
  char x_sign = 0;
  char y_sign = 0;
  if (!read_number(text, geometry.width) || !read_char(text, x_char) || x_char != 'x' ||
      !read_number(text, geometry.height) || !read_char(text, x_sign) ||
      !read_number(text, geometry.x) || !read_char(text, y_sign) ||
      !read_number(text, geometry.y) || !text.empty()) {
    return std::nullopt;
  }
  if ((x_sign != '+' && x_sign != '-') || (y_sign != '+' && y_sign != '-')) return std::nullopt;
  if (x_sign == '-') geometry.x = screen_width - geometry.width - geometry.x;
  if (y_sign == '-') geometry.y = screen_height - geometry.height - geometry.y;
  return geometry;
}

namespace {

std::optional<std::string> request_tk_geometry(Tcl_Interp* interp, const std::string& root_path,
                                               const std::string& geometry) {
  if (const auto number = geometry_beyond_x(geometry)) {
    return "window size or position " + *number + " is beyond what the window system can hold";
  }
  if (eval_texts(interp, {"wm", "geometry", root_path, with_tcl_nul(geometry)}) == TCL_OK) {
    Tcl_ResetResult(interp);
    return std::nullopt;
  }
  std::string error = without_tcl_nul(result_text(interp));
  Tcl_ResetResult(interp);
  return error;
}

// The reading of a Tk command that failed, with Tk's error text.
geometry_reading failed_reading(Tcl_Interp* interp) {
  geometry_reading reading;
  reading.error = result_text(interp);
  Tcl_ResetResult(interp);
  return reading;
}

// Reads element at of list into value, when it is a number.
void read_list_number(Tcl_Interp* interp, Tcl_Obj* list, int at, long long& value) {
  Tcl_Obj* element = nullptr;
  Tcl_WideInt number = 0;
  if (Tcl_ListObjIndex(interp, list, at, &element) == TCL_OK && element != nullptr &&
      Tcl_GetWideIntFromObj(nullptr, element, &number) == TCL_OK) {
    value = number;
  }
}

geometry_reading read_tk_geometry(Tcl_Interp* interp, const std::string& root_path) {
  long long width = 0;
  long long height = 0;
  long long screen_width = 0;
  long long screen_height = 0;
  if (!eval_number(interp, {"winfo", "width", root_path}, width) ||
      !eval_number(interp, {"winfo", "height", root_path}, height) ||
      !eval_number(interp, {"winfo", "screenwidth", root_path}, screen_width) ||
      !eval_number(interp, {"winfo", "screenheight", root_path}, screen_height) ||
      eval_texts(interp, {"wm", "geometry", root_path}) != TCL_OK) {
    return failed_reading(interp);
  }
  const std::string reported = result_text(interp);
  Tcl_ResetResult(interp);
  auto geometry = parse_reported_geometry(reported, screen_width, screen_height);
  if (!geometry) {
    geometry_reading reading;
    reading.error = "unexpected window geometry \"" + reported + "\"";
    return reading;
  }
  // The reported size can lag behind the window's real size; winfo gives the
  // size the window has now. A window below its minimum size (not yet
  // mapped, or refused by the window system) must not be reopened so small.
  if (eval_texts(interp, {"wm", "minsize", root_path}) != TCL_OK) return failed_reading(interp);
  long long min_width = 0;
  long long min_height = 0;
  const tcl_ref minimum(Tcl_GetObjResult(interp));
  read_list_number(interp, minimum.get(), 0, min_width);
  read_list_number(interp, minimum.get(), 1, min_height);
  Tcl_ResetResult(interp);
  geometry->width = std::max(width, min_width);
  geometry->height = std::max(height, min_height);
  if (const auto frame = mapped_frame_position(interp, root_path)) {
    geometry->x = frame->x;
    geometry->y = frame->y;
  }
  return {geometry, {}};
}

}  // namespace

window_port make_tk_window_port(Tcl_Interp* interp, const std::string& root_path) {
  window_port port;
  port.request_geometry = [interp, root_path](const std::string& geometry) {
    return request_tk_geometry(interp, root_path, geometry);
  };
  port.current_geometry = [interp, root_path] { return read_tk_geometry(interp, root_path); };
  port.visible_areas = [interp, root_path] { return visible_screen_areas(interp, root_path); };
  return port;
}
