// Test helpers for the settings file: a fake window that judges geometries
// roughly as Tk does (the scratch working folder is scoped_temp_cwd of
// tests/support/temp_folder.h).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/window_settings.h"
#include "tests/settings/tk_geometry_judge.h"
#include "tests/support/temp_folder.h"

// A window that records every geometry request. By default it judges each
// as Tk does (judge_geometry_as_tk).
struct fake_window {
  std::vector<std::string> requests;
  std::function<std::optional<std::string>(const std::string&)> judge = judge_geometry_as_tk;
  geometry_reading current{window_geometry{}, {}};
  // What visible_areas answers; none by default, which leaves every position
  // as saved.
  std::vector<screen_area> areas;

  window_port port();
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);
// Names of the entries of the current directory, sorted.
std::vector<std::string> current_entries();
// Whether this process may open path for reading.
bool can_read(const std::filesystem::path& path);
// Whether this process may create a file in the current directory.
bool can_create_here();
