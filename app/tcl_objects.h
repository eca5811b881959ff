// Small helpers for talking to Tcl with objects instead of script text.
#pragma once

#include <tcl.h>

#include <array>
#include <charconv>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The decimal text of a whole number of any width or sign, as a word of a
// command (a count, a pixel size).
template <typename integer>
std::string decimal_text(integer value) {
  std::array<char, 48> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return std::string(digits.data(), end);
}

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
int eval_texts(Tcl_Interp* interp, std::span<const std::string_view> words);
int eval_texts(Tcl_Interp* interp, std::initializer_list<std::string_view> words);

// Runs one command as eval_texts does and reads its result as a whole
// number into value. Returns false, with the error in the interpreter's
// result, when the command fails or its result is no whole number.
bool eval_number(Tcl_Interp* interp, std::initializer_list<std::string_view> words,
                 long long& value);

// The interpreter's current result as text.
std::string result_text(Tcl_Interp* interp);

// Stores in elements the texts of the elements of the list list. Returns
// false, with the error in the interpreter's result, when it is no list.
bool list_texts(Tcl_Interp* interp, Tcl_Obj* list, std::vector<std::string>& elements);

// A Tcl command called straight through its object procedure. For the
// million calls of a large table the evaluation around each call would cost
// more than the call itself.
struct direct_command {
  Tcl_CmdInfo info{};

  // Calls the command with the given words (the command's name first).
  // Returns TCL_OK or TCL_ERROR with the result in the interpreter.
  int call(Tcl_Interp* interp, std::span<Tcl_Obj* const> words) const {
    return info.objProc(info.objClientData, interp, static_cast<int>(words.size()), words.data());
  }
};

// Finds the command name in interp. Returns false, with an error in the
// interpreter's result, when there is no such command with an object
// procedure.
bool find_direct_command(Tcl_Interp* interp, const std::string& name, direct_command& command);
