// Windows file names reach the scan as UTF-8. Tcl's own string form is UTF-8
// except for its two-byte NUL, which no path holds; converting through the
// utf-8 encoding gives standard UTF-8.
#include "app/path_text.h"

const char* const NATIVE_PATH_ENCODING = "utf-8";
