// Conversions between the scan's native path bytes and the text Tcl shows.
#pragma once

#include <tcl.h>

#include <string>
#include <string_view>

// Returns the text that shows a native path in the window: valid UTF-8 as it
// is, whatever the locale; each byte that does not belong to a valid UTF-8
// sequence (stray continuation bytes, overlong forms, surrogates, values above
// U+10FFFF, truncated sequences) as the four characters \xHH, so that such a
// name stays visible instead of being dropped or garbled.
std::string display_text(std::string_view native);

// Returns whether native is valid UTF-8, that is, whether display_text gives
// it back unchanged; cheaper than building that text.
bool shows_as_itself(std::string_view native);

// Returns the native path bytes that the file system knows by the path text
// held in path (as a directory chooser returns it). On POSIX systems this is
// the inverse of how Tcl decoded the directory listing (its system
// encoding), so names round-trip exactly; on Windows it is UTF-8, which the
// scan expects there.
std::string native_path(Tcl_Obj* path);
