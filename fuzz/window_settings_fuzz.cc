// Feeds arbitrary bytes to the settings loader as the settings file, and
// checks the loader's contract: either exactly one geometry request and no
// output, or exactly one load message followed by the 800x600 fallback.
// Run it in a scratch folder: it writes the settings file there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/window_settings.h"
#include "tests/settings/settings_fixture.h"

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
  // The fake window judges each geometry text as the toolkit does.
  fake_window window;
  std::ostringstream out;
  load_window_settings(window.port(), out);
  const std::vector<std::string>& requests = window.requests;
  const std::string printed = out.str();
  if (printed.empty()) {
    check(requests.size() == 1 && !fake_window::tk_judge(requests[0]));
  } else {
    const std::string prefix = "Error loading window settings: ";
    check(printed.compare(0, prefix.size(), prefix) == 0);
    check(printed.find('\n') == printed.size() - 1);
    check(!requests.empty() && requests.size() <= 2 && requests.back() == "800x600");
  }
  return 0;
}
