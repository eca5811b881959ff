/*
 * Gives the settings tests a window made of callbacks, and file helpers that turn failed reads and
 * writes into exceptions. The port looks up the fake window's fields at each call, so a test may
 * change them after port(). The fake window must therefore outlive its port.
 */
#include "tests/settings/settings_fixture.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

window_port fake_window::port() {
  window_port port;
  port.request_geometry = [this](const std::string& geometry) {
    // Recorded before it is judged, so rejected requests are listed too.
    requests.push_back(geometry);
    return judge(geometry);
  };
  port.current_geometry = [this] { return current; };
  port.visible_areas = [this] { return areas; };
  return port;
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // The flush brings out a failed open or a full disk, which the destructor would swallow.
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> current_entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator yields entries in no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

bool can_read(const fs::path& path) {
  return std::ifstream(path, std::ios::binary).is_open();
}

bool can_create_here() {
  const fs::path probe = "write_probe-" + std::to_string(std::random_device()());
  const bool created = std::ofstream(probe, std::ios::binary).is_open();
  std::error_code ignored;
  fs::remove(probe, ignored);
  return created;
}
