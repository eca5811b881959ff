// Chooser text to native path bytes where the file system names are bytes.
#include "app/path_text.h"

std::string native_path(Tcl_Obj* path) {
  // Tcl decoded the directory listing with its system encoding (ISO 8859-1
  // when no locale is set, which maps every byte), so encoding back with it
  // gives the file system's own bytes.
  Tcl_DString native;
  int length = 0;
  const char* text = Tcl_GetStringFromObj(path, &length);
  Tcl_UtfToExternalDString(nullptr, text, length, &native);
  std::string bytes(Tcl_DStringValue(&native), static_cast<std::size_t>(Tcl_DStringLength(&native)));
  Tcl_DStringFree(&native);
  return bytes;
}
