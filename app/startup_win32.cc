// On Windows the program is a GUI-subsystem executable shipped with its own
// Tcl and Tk: tcl86.dll and tk86.dll beside folder_analyzer.exe, their
// scripts in lib/tcl8.6 and lib/tk8.6 of the same folder.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analysis/one_line.h"
#include "analysis/wtf8.h"
#include "app/startup.h"
#include "app/tcl_objects.h"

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
  const tcl_ref lib(text_obj("lib"));
  const tcl_ref library_name(text_obj(name));
  Tcl_Obj* parts[] = {lib.get(), library_name.get()};
  const tcl_ref library(Tcl_FSJoinToPath(program_folder, 2, parts));
  const int flags = TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG;
  if (Tcl_SetVar2Ex(interp, variable, nullptr, library.get(), flags) == nullptr) return TCL_ERROR;
  return TCL_OK;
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
  const tcl_ref parts(executable != nullptr
                          ? Tcl_FSSplitPath(tcl_ref(text_obj(executable)).get(), nullptr)
                          : nullptr);
  int count = 0;
  if (parts.get() == nullptr || Tcl_ListObjLength(nullptr, parts.get(), &count) != TCL_OK ||
      count < 2) {
    Tcl_SetObjResult(interp, text_obj("cannot tell which folder the program is in"));
    return TCL_ERROR;
  }
  const tcl_ref program_folder(Tcl_FSJoinPath(parts.get(), count - 1));
  if (pin_library(interp, program_folder.get(), "tcl_library", "tcl8.6") != TCL_OK)
    return TCL_ERROR;
  return pin_library(interp, program_folder.get(), "tk_library", "tk8.6");
}

void report_startup_failure(std::string_view message) {
  std::fprintf(stderr, "folder_analyzer: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // A message that is not UTF-8 (it should not happen) still shows, as
  // its readable one-line form.
  const auto wide = [](std::string_view utf8) {
    std::wstring text;
    if (!append_utf16(utf8, &text)) append_utf16(one_line(utf8), &text);
    return text;
  };
  const std::wstring text =
      wide(std::string("The program cannot start.\n\n") + std::string(message));
  MessageBoxW(nullptr, text.c_str(), wide(STARTUP_FAILURE_TITLE).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::vector<std::string> program_arguments(int, char**) {
  // main's argv went through the ANSI code page, which cannot hold every
  // file name; the command line itself is UTF-16.
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    std::string argument;
    append_wtf8(std::wstring_view(words[i]), &argument);
    arguments.push_back(std::move(argument));
  }
  LocalFree(words);
  return arguments;
}
