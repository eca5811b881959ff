// Feeds arbitrary bytes to the settings loader as the settings file, and
// checks the loader's contract: either exactly one geometry request and no
// output, or exactly one load message followed by the 800x600 fallback.
// Run it in a scratch folder: it writes the settings file there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/window_settings.h"
#include "tests/settings/tk_geometry_judge.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file(SETTINGS_FILE, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<std::string> requests;
  window_port window;
  window.request_geometry = [&](const std::string& geometry) {
    requests.push_back(geometry);
    return judge_geometry_as_tk(geometry);
  };
  window.current_geometry = [] { return geometry_reading{window_geometry{}, {}}; };
  std::ostringstream out;
  load_window_settings(window, out);
  const std::string printed = out.str();
  if (printed.empty()) {
    check(requests.size() == 1 && !judge_geometry_as_tk(requests[0]));
  } else {
    const std::string prefix = "Error loading window settings: ";
    check(printed.compare(0, prefix.size(), prefix) == 0);
    check(printed.find('\n') == printed.size() - 1);
    check(!requests.empty() && requests.size() <= 2 && requests.back() == "800x600");
  }
  return 0;
}
