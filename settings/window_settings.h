// The window settings file: the main window's size and position between runs.
#pragma once

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

// Resolved against the current working directory at every load and save.
inline constexpr char SETTINGS_FILE[] = "gui_settings.json";

// Size and position of the main window, as stored in the settings file.
struct window_geometry {
  long long width = 800;
  long long height = 600;
  long long x = 100;
  long long y = 100;
};

// The current geometry of the window, or the toolkit's error text.
struct geometry_reading {
  std::optional<window_geometry> geometry;
  std::string error;
};

// A rectangle of the screen, in the coordinates of window positions.
struct screen_area {
  long long x = 0;
  long long y = 0;
  long long width = 0;
  long long height = 0;
};

// What the settings code needs from the main window. The program supplies one
// backed by Tk; tests supply fakes.
struct window_port {
  // Requests a geometry text such as "800x600+100+100". Returns the toolkit's
  // error text when it rejects the text, nothing on success.
  std::function<std::optional<std::string>(const std::string& geometry)> request_geometry;
  // Reads the window's current size (winfo width/height) and the position
  // that wm geometry reports, which is what a later request places.
  std::function<geometry_reading()> current_geometry;
  // The parts of the screen where a window can be seen: each monitor's work
  // area on Windows, the whole screen under X. Left unset, or answering
  // none, the saved position is requested as it is.
  std::function<std::vector<screen_area>()> visible_areas;
};

// Applies the geometry saved in SETTINGS_FILE, if that file exists: requests
// width "x" height "+" x "+" y, each member missing from the JSON object
// taking its default from window_geometry. A size larger than the visible
// area the window lands on is first reduced to that area, and a window that
// no part of would be on any of the window's visible_areas is moved onto the
// nearest (fit_on_a_screen); a size that fits stays exactly as saved.
// Integers are written in decimal and strings enter as their characters; a
// fraction, boolean, null, object or array, or an integer outside the
// toolkit's int range, is refused. Symbolic links are followed as a save
// follows them (see save_window_settings), so no other user's link in a
// shared folder is. Only a regular file of at most 1 MiB is read, and it is
// read whole. On any failure (unreadable, not regular or too large file, a
// link refused, not JSON, not an object, refused value, or the window
// rejecting the text) writes "Error loading window settings: " and the
// error's text as one line on out, then requests "800x600". Never throws.
void load_window_settings(const window_port& window, std::ostream& out = std::cout);

// Writes the window's current geometry as one line of JSON to the file that
// SETTINGS_FILE names, following symbolic links (the target of a dangling
// one is created). In a sticky folder that everyone may write, it follows no
// link and writes no file of another user, unless that user owns the folder:
// such a link or file fails the save, as Linux refuses them where
// fs.protected_symlinks and fs.protected_regular are set. Each name on the
// way is examined and used as one object, relative to its folder held open,
// so that a name swapped meanwhile leads nowhere else. The new text replaces
// the file only once it is complete, in a temporary file of a random name,
// and the file keeps its permissions and owner. A file with several names or
// extended attributes (an ACL), one in a folder that takes no new file, or
// one mounted over the name is written in place instead: the new text padded
// with spaces to the old length, then the length cut, so that the file holds
// one whole object throughout; saves of one file wait for each other, and a
// load waits for a save in place. A file this user may not write is left
// alone. On any failure writes "Error saving window settings: " and the
// error's text as one line on out, and leaves the previous file as it was,
// with no temporary file left behind. Never throws.
void save_window_settings(const window_port& window, std::ostream& out = std::cout);
