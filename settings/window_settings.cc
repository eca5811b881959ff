#include "settings/window_settings.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "settings/new_file.h"

namespace {

using json = nlohmann::json;
using failure = std::optional<std::string>;

constexpr char LOAD_PREFIX[] = "Error loading window settings: ";
constexpr char SAVE_PREFIX[] = "Error saving window settings: ";
constexpr char FALLBACK_GEOMETRY[] = "800x600";

// Tk keeps every part of a geometry in a C int and silently wraps larger
// numbers, so a value outside that range would place the window somewhere
// unrelated to the file instead of being refused.
constexpr long long GEOMETRY_MIN = INT_MIN;
constexpr long long GEOMETRY_MAX = INT_MAX;

// Attempts at a fresh temporary name before giving up; names only collide
// with leftovers of an earlier process that had the same id.
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

std::string error_text(std::string_view what, const std::error_code& error) {
  std::string text(what);
  text += ": ";
  text += error.message();
  return text;
}

// The message must stay one line whatever the failing operation put in its
// text (the toolkit quotes the geometry, Windows ends its texts with CRLF).
void write_failure(std::ostream& out, std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    line += (byte < 0x20 || byte == 0x7f) ? ' ' : c;
  }
  while (line.size() > prefix.size() && line.back() == ' ') line.pop_back();
  line += '\n';
  out << line << std::flush;
}

failure read_settings_file(std::string& text) {
  errno = 0;
  std::FILE* file = std::fopen(SETTINGS_FILE, "rb");
  if (file == nullptr) {
    return error_text(std::string("cannot open ") + SETTINGS_FILE,
                      std::error_code(errno, std::generic_category()));
  }
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  const int read_errno = errno;
  const bool read_failed = std::ferror(file) != 0;
  std::fclose(file);  // opened for reading only: nothing is lost if closing fails
  if (read_failed) {
    return error_text(std::string("cannot read ") + SETTINGS_FILE,
                      std::error_code(read_errno, std::generic_category()));
  }
  return std::nullopt;
}

failure out_of_range(const char* key, const std::string& value) {
  return std::string(key) + " is out of range: " + value;
}

// Turns one member into its part of the geometry text. Integers are written
// in plain decimal and strings enter as their characters; anything else
// cannot be part of a geometry, so it is refused here with a clear text
// rather than handed to the toolkit in some printed form.
failure geometry_part(const json& settings, const char* key, long long fallback,
                      std::string& part) {
  const auto member = settings.find(key);
  if (member == settings.end()) {
    part = std::to_string(fallback);
    return std::nullopt;
  }
  const json& value = *member;
  switch (value.type()) {
    case json::value_t::string:
      part = value.get_ref<const std::string&>();
      return std::nullopt;
    case json::value_t::number_integer: {
      const auto number = value.get<std::int64_t>();
      part = std::to_string(number);
      if (number < GEOMETRY_MIN || number > GEOMETRY_MAX) return out_of_range(key, part);
      return std::nullopt;
    }
    case json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      part = std::to_string(number);
      if (number > static_cast<std::uint64_t>(GEOMETRY_MAX)) return out_of_range(key, part);
      return std::nullopt;
    }
    case json::value_t::number_float: {
      // Integers too long for 64 bits arrive here as well.
      const double number = value.get<double>();
      if (std::isfinite(number) && std::trunc(number) == number &&
          std::fabs(number) > static_cast<double>(GEOMETRY_MAX)) {
        return out_of_range(key, value.dump());
      }
      return std::string(key) + " is not an integer: " + value.dump();
    }
    case json::value_t::boolean:
    case json::value_t::null:
      return std::string(key) + " is not an integer: " + value.dump();
    default:
      return std::string(key) + " is not an integer: " + value.type_name();
  }
}

failure apply_saved_geometry(const window_port& window) {
  std::error_code status_error;
  const auto status = std::filesystem::status(SETTINGS_FILE, status_error);
  if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
  if (status_error) return error_text(std::string("cannot examine ") + SETTINGS_FILE, status_error);
  if (status.type() == std::filesystem::file_type::directory) {
    return error_text(std::string("cannot read ") + SETTINGS_FILE,
                      std::make_error_code(std::errc::is_a_directory));
  }
  // A FIFO or device would block start-up or never end.
  if (status.type() != std::filesystem::file_type::regular) {
    return std::string(SETTINGS_FILE) + " is not a regular file";
  }

  std::string text;
  if (auto error = read_settings_file(text)) return error;
  json settings;
  try {
    settings = json::parse(text);
  } catch (const json::exception& error) {
    return std::string(error.what());
  }
  if (!settings.is_object()) {
    return std::string("the settings are a JSON ") + settings.type_name() + ", not an object";
  }

  const window_geometry defaults;
  std::string width, height, x, y;
  if (auto error = geometry_part(settings, "width", defaults.width, width)) return error;
  if (auto error = geometry_part(settings, "height", defaults.height, height)) return error;
  if (auto error = geometry_part(settings, "x", defaults.x, x)) return error;
  if (auto error = geometry_part(settings, "y", defaults.y, y)) return error;
  return window.request_geometry(width + "x" + height + "+" + x + "+" + y);
}

std::string settings_text(const window_geometry& geometry) {
  return "{\"width\": " + std::to_string(geometry.width) +
         ", \"height\": " + std::to_string(geometry.height) +
         ", \"x\": " + std::to_string(geometry.x) + ", \"y\": " + std::to_string(geometry.y) + "}";
}

// Writes the complete new text beside the settings file and only then renames
// it into place, so a failure at any point leaves the previous file whole.
failure replace_settings_file(const std::string& text) {
  static std::atomic<unsigned long> temporary_count{0};
  const std::string prefix =
      std::string(SETTINGS_FILE) + ".tmp-" + std::to_string(current_process_id()) + "-";
  std::string temporary;
  std::error_code error = std::make_error_code(std::errc::file_exists);
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS && error == std::errc::file_exists;
       ++attempt) {
    temporary = prefix + std::to_string(temporary_count++);
    error = write_new_file(temporary, text);
  }
  if (error) return error_text("cannot write " + temporary, error);

  std::filesystem::rename(temporary, SETTINGS_FILE, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return error_text(std::string("cannot replace ") + SETTINGS_FILE, error);
  }
  return std::nullopt;
}

failure store_current_geometry(const window_port& window) {
  const geometry_reading reading = window.current_geometry();
  if (!reading.geometry) {
    return reading.error.empty() ? std::string("cannot read the window geometry") : reading.error;
  }
  return replace_settings_file(settings_text(*reading.geometry));
}

// Settings failures never stop the program and nothing may escape into the
// toolkit's event handler that called us, so every exception becomes the one
// message line.
template <typename Operation>
failure run_guarded(Operation operation) {
  try {
    return operation();
  } catch (const std::exception& error) {
    return std::string(error.what());
  } catch (...) {
    return std::string("unknown error");
  }
}

}  // namespace

void load_window_settings(const window_port& window, std::ostream& out) {
  const failure error = run_guarded([&] { return apply_saved_geometry(window); });
  if (!error) return;
  write_failure(out, LOAD_PREFIX, *error);
  // The size alone: the position stays the window system's choice. Should
  // even this be refused there is nothing left to fall back to.
  run_guarded([&]() -> failure { return window.request_geometry(FALLBACK_GEOMETRY); });
}

void save_window_settings(const window_port& window, std::ostream& out) {
  const failure error = run_guarded([&] { return store_current_geometry(window); });
  if (error) write_failure(out, SAVE_PREFIX, *error);
}
