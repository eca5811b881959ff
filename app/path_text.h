// Conversions between the scan's native path bytes and the text Tcl shows.
#pragma once

#include <tcl.h>

#include <string>
#include <string_view>

// Returns the text that shows a native path in the window: one line, valid
// UTF-8 whatever the locale, and one text for one path, so that the path
// can be read back from it (the tests do). Valid UTF-8 shows as
// it is, except for:
// - each byte that does not belong to a valid UTF-8 sequence (stray
//   continuation bytes, overlong forms, surrogates, values above U+10FFFF,
//   truncated sequences), which shows as the four characters \xHH (HH its
//   value in upper-case hex), so that such a name stays visible instead of
//   being dropped or garbled;
// - control characters (U+0000 to U+001F, U+007F to U+009F: a newline, a
//   tab), each of whose bytes shows as \xHH in the same way, so that a row
//   is one line and a copied line keeps its tab-separated cells;
// - a backslash followed by what would read as such an escape (an "x" and
//   two upper-case hex digits), which shows as \x5C.
// Every other backslash, Windows' separators included, shows as itself.
std::string display_text(std::string_view native);

// Returns whether display_text gives native back unchanged; cheaper than
// building that text.
bool shows_as_itself(std::string_view native);

// Returns the native path bytes that the file system knows by the path text
// held in path (as a directory chooser returns it). On POSIX systems this is
// the inverse of how Tcl decoded the directory listing (its system
// encoding); where that decoding lost bytes (a name that is not valid
// UTF-8 under a UTF-8 locale), the names are looked up in their folders.
// On Windows it is UTF-8, which the scan expects there.
std::string native_path(Tcl_Obj* path);

// Returns the path text (a new object, reference count 0) by which Tcl, and
// native_path, know the native path bytes (UTF-8 on Windows): the bytes as
// Tcl decodes a directory listing, so that a path given to the program reads
// as the chooser would answer it.
Tcl_Obj* path_obj(std::string_view native);

// Returns the last name of a native path (UTF-8 on Windows): what follows
// its last separator, separators at its end aside ("" for a root such as
// "/" or "C:\\").
std::string_view last_name(std::string_view path);
