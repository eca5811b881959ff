// Test helper: sets Tcl's system encoding, which is process-wide, for the
// life of the object. Tcl_FindExecutable must have run.
#pragma once

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

class scoped_system_encoding {
 public:
  explicit scoped_system_encoding(const char* name) : previous_(Tcl_GetEncodingName(nullptr)) {
    EXPECT_EQ(Tcl_SetSystemEncoding(nullptr, name), TCL_OK) << name;
  }
  ~scoped_system_encoding() { Tcl_SetSystemEncoding(nullptr, previous_.c_str()); }
  scoped_system_encoding(const scoped_system_encoding&) = delete;
  scoped_system_encoding& operator=(const scoped_system_encoding&) = delete;

 private:
  std::string previous_;
};
