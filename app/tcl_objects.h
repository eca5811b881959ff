// Small helpers for talking to Tcl with objects instead of script text.
#pragma once

#include <tcl.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Holds one reference to a Tcl object for as long as it lives.
struct tcl_ref {
  Tcl_Obj* obj = nullptr;

  tcl_ref() = default;
  explicit tcl_ref(Tcl_Obj* o) : obj(o) {
    if (obj != nullptr) Tcl_IncrRefCount(obj);
  }
  tcl_ref(const tcl_ref& other) : tcl_ref(other.obj) {}
  tcl_ref(tcl_ref&& other) noexcept : obj(std::exchange(other.obj, nullptr)) {}
  tcl_ref& operator=(tcl_ref other) noexcept {
    std::swap(obj, other.obj);
    return *this;
  }
  ~tcl_ref() {
    if (obj != nullptr) Tcl_DecrRefCount(obj);
  }
  Tcl_Obj* get() const { return obj; }
};

// Returns a new, unshared Tcl string object holding the given UTF-8 text.
Tcl_Obj* text_obj(std::string_view utf8);

// Returns a new Tcl list object of the given elements.
Tcl_Obj* list_obj(std::initializer_list<Tcl_Obj*> elements);

// Returns the text of a proper Tcl list of the given elements (quoted by Tcl
// itself), for an option value or a binding script given as text.
std::string list_text(std::initializer_list<std::string_view> elements);

// Returns the UTF-8 text of a Tcl object.
std::string_view obj_text(Tcl_Obj* obj);

// Runs one Tcl command whose words are the given objects (each word is its
// own value, never parsed as script) at global level. Returns TCL_OK or
// TCL_ERROR; the command's result or error text is in the interpreter's result.
int eval_words(Tcl_Interp* interp, std::initializer_list<Tcl_Obj*> words);

// Same for words given as plain UTF-8 texts.
int eval_texts(Tcl_Interp* interp, std::initializer_list<std::string_view> words);

// The interpreter's current result as text.
std::string result_text(Tcl_Interp* interp);
