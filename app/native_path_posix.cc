// Where file names are bytes, Tcl decoded the directory listing with its
// system encoding (ISO 8859-1 when no locale is set, which maps every byte),
// so encoding back with it gives the file system's own bytes.
#include "app/path_text.h"

const char* const NATIVE_PATH_ENCODING = nullptr;
