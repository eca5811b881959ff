// Opening a folder in the system's file manager.
#pragma once

#include <string>

// The program that opens a folder on desktops that follow freedesktop.org.
inline constexpr char DEFAULT_FOLDER_OPENER[] = "xdg-open";

// Opens folder (the file system's own path bytes; UTF-8 on Windows) in the
// system's file manager, without waiting for it. On Windows through the
// shell (ShellExecuteW); elsewhere by starting opener, looked up on PATH,
// with the folder as its one argument (no shell reads it; a relative path
// gets a leading "./", so that it never reads as an option). On Windows a
// path longer than the shell takes (MAX_PATH) goes to Explorer as the
// shell's item for its short 8.3 form. Returns "" when the file manager was
// asked, or why nothing could open the folder (no existing folder, no
// opener, no short form of a long path that fits or none the shell finds,
// the shell refused or could not start Explorer), as words that follow the
// folder's name.
std::string open_in_file_manager(const std::string& folder, const std::string& opener);
