// Test helper: reading a path back from the text the window shows for it.
#pragma once

#include <string>
#include <string_view>

// Returns the native path that display_text showed as text: each \xHH (HH
// upper-case hex) becomes the byte HH, everything else stays as it is. The
// window itself keeps each row's native bytes; the tests read texts back
// with this to show that no two folders share one text.
std::string native_from_display_text(std::string_view text);
