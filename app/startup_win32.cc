// On Windows the program is a GUI-subsystem executable shipped with its own
// Tcl and Tk: tcl86.dll and tk86.dll beside folder_analyzer.exe, their
// scripts in lib/tcl8.6 and lib/tk8.6 of the same folder.
#include <windows.h>

#include <cstdio>

#include "app/startup.h"

namespace {

bool leads_somewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Tcl takes its library from $tcl_library before anything else once it is
// set, and Tk's lookup does the same with $tk_library, so neither reads
// TCL_LIBRARY or TK_LIBRARY nor searches folders of another installation.
int pin_library(Tcl_Interp* interp, Tcl_Obj* program_folder, const char* variable,
                const char* name) {
  Tcl_Obj* parts[] = {Tcl_NewStringObj("lib", -1), Tcl_NewStringObj(name, -1)};
  Tcl_Obj* library = Tcl_FSJoinToPath(program_folder, 2, parts);
  return Tcl_SetVar2Ex(interp, variable, nullptr, library, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) ==
                 nullptr
             ? TCL_ERROR
             : TCL_OK;
}

}  // namespace

void connect_standard_streams() {
  // A GUI program gets no console of its own. Started from a console it can
  // still write there once attached; a redirection already gave it handles,
  // which must win over the console.
  const bool has_output = leads_somewhere(STD_OUTPUT_HANDLE);
  const bool has_errors = leads_somewhere(STD_ERROR_HANDLE);
  if ((has_output && has_errors) || AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
  if (!has_output) (void)std::freopen("CONOUT$", "w", stdout);
  if (!has_errors) (void)std::freopen("CONOUT$", "w", stderr);
}

int locate_script_libraries(Tcl_Interp* interp) {
  const char* executable = Tcl_GetNameOfExecutable();
  if (executable == nullptr) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("cannot tell where the program is", -1));
    return TCL_ERROR;
  }
  Tcl_Obj* parts = Tcl_FSSplitPath(Tcl_NewStringObj(executable, -1), nullptr);
  Tcl_IncrRefCount(parts);
  int count = 0;
  int result = Tcl_ListObjLength(interp, parts, &count);
  if (result == TCL_OK && count < 2) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("cannot tell where the program is", -1));
    result = TCL_ERROR;
  }
  if (result == TCL_OK) {
    Tcl_Obj* program_folder = Tcl_FSJoinPath(parts, count - 1);
    Tcl_IncrRefCount(program_folder);
    result = pin_library(interp, program_folder, "tcl_library", "tcl8.6");
    if (result == TCL_OK) result = pin_library(interp, program_folder, "tk_library", "tk8.6");
    Tcl_DecrRefCount(program_folder);
  }
  Tcl_DecrRefCount(parts);
  return result;
}
