// The settings folder and the home folder as the XDG base directories name
// them; the desktop entry starts the program in the same place.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/start_folder.h"

namespace {

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Native path bytes as Tcl text: decoded with Tcl's system encoding, as Tcl
// decodes the names it lists, so the chooser finds the same folder.
std::string tcl_text(const std::string& native) {
  Tcl_DString text;
  Tcl_ExternalToUtfDString(nullptr, native.data(), static_cast<int>(native.size()), &text);
  std::string result(Tcl_DStringValue(&text), static_cast<std::size_t>(Tcl_DStringLength(&text)));
  Tcl_DStringFree(&text);
  return result;
}

}  // namespace

std::string settings_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is an absolute path; a relative or
  // empty value means the default, ~/.config.
  std::string base = config != nullptr && config[0] == '/' ? std::string(config) : std::string();
  if (base.empty()) {
    const std::string home = home_folder();
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/folder-analyzer";
}

std::string chooser_start_folder() {
  const std::string settings = settings_folder();
  const std::string home = home_folder();
  if (settings.empty() || home.empty() || !same_folder(".", settings)) return {};
  return tcl_text(home);
}

bool is_folder(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
