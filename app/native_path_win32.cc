// Chooser text to native path text where the scan takes UTF-8 paths.
#include "app/path_text.h"

std::string native_path(Tcl_Obj* path) {
  // Tcl's own string form is UTF-8 except for its two-byte NUL, which no path
  // holds; converting through the utf-8 encoding gives standard UTF-8.
  Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
  Tcl_DString native;
  int length = 0;
  const char* text = Tcl_GetStringFromObj(path, &length);
  Tcl_UtfToExternalDString(utf8, text, length, &native);
  std::string bytes(Tcl_DStringValue(&native), static_cast<std::size_t>(Tcl_DStringLength(&native)));
  Tcl_DStringFree(&native);
  Tcl_FreeEncoding(utf8);
  return bytes;
}
