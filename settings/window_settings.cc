#include "settings/window_settings.h"

void load_window_settings(const window_port&, std::ostream&) {}

void save_window_settings(const window_port&, std::ostream&) {}
