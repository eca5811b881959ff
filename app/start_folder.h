// Where the directory chooser opens.
#pragma once

#include <tcl.h>

#include <string>

// The menu entry (Linux) and the Start-menu shortcut (Windows) start the
// program in its own settings folder, where the chooser, left to itself,
// would open: an empty folder nobody means to analyse. Returns the folder
// the chooser should open in, as text for Tcl: the user's home folder
// (Documents on Windows) when the current folder is the settings folder,
// else "" (the chooser opens where it always does). Any failure to tell
// gives "".
std::string chooser_start_folder();

// The program's settings folder: ${XDG_CONFIG_HOME:-~/.config}/folder-analyzer
// on Linux, %LOCALAPPDATA%\Folder Analyzer on Windows, as native path text
// (UTF-8 on Windows); "" when it cannot be told.
std::string settings_folder();

// Whether both native paths (UTF-8 on Windows) name one existing folder,
// links and spellings aside: the same file identity as the walk reads it.
bool same_folder(const std::string& a, const std::string& b);

// Whether the native path (UTF-8 on Windows) names a folder, following a
// symbolic link at the path itself; false when it cannot be told.
bool is_folder(const std::string& path);
