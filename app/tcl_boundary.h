// Where Tcl calls into the program. Every command, idle callback and timer
// enters through one of the adapters below, which turn anything thrown into
// a Tcl error or one line on standard error: nothing thrown crosses into Tcl.
#pragma once

#include <tcl.h>

#include <exception>
#include <span>
#include <string_view>

// Writes "folder_analyzer: " and text (made one line) on standard error.
void report_line(std::string_view text) noexcept;

// Runs body, which returns a Tcl status, and turns anything it throws into
// TCL_ERROR with the exception's text in the interpreter's result.
template <typename body_type>
int guarded(Tcl_Interp* interp, body_type body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(error.what(), -1));
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unexpected failure", -1));
  }
  return TCL_ERROR;
}

// The words of a command after its name.
using command_arguments = std::span<Tcl_Obj* const>;

// A command's body: runs on part, whose address the command was created
// with, and returns a Tcl status with its result or error in the interpreter.
template <typename part>
using command_body = int (*)(part&, Tcl_Interp*, command_arguments);

// Creates the command name in interp, calling body for part through guarded.
// part must outlive the command.
template <typename part, command_body<part> body>
void create_command(Tcl_Interp* interp, const char* name, part& target) {
  const auto entry = [](ClientData data, Tcl_Interp* called_in, int objc,
                        Tcl_Obj* const objv[]) noexcept {
    return guarded(called_in, [&] {
      return body(*static_cast<part*>(data), called_in,
                  command_arguments(objv + 1, static_cast<std::size_t>(objc - 1)));
    });
  };
  Tcl_CreateObjCommand(interp, name, entry, &target, nullptr);
}

// Returns whether a command got count arguments; if not, sets the usage
// error ("wrong # args: should be ...", with usage naming the arguments) in
// the interpreter's result.
bool has_arguments(Tcl_Interp* interp, command_arguments arguments, std::size_t count,
                   const char* usage);

// An idle or timer callback for part, whose widgets (window_widgets) give
// the interpreter. It has no caller to report to: the interpreter's result
// stays as the interrupted code left it, and anything thrown becomes one
// line on standard error.
template <typename part, void (*body)(part&)>
void callback_entry(ClientData data) noexcept {
  auto& target = *static_cast<part*>(data);
  Tcl_Interp* interp = target.widgets.interp;
  Tcl_Obj* const kept = Tcl_GetObjResult(interp);
  Tcl_IncrRefCount(kept);
  try {
    body(target);
  } catch (const std::exception& error) {
    report_line(error.what());
  } catch (...) {
    report_line("unexpected failure");
  }
  Tcl_SetObjResult(interp, kept);
  Tcl_DecrRefCount(kept);
}
