// Tcl objects and commands built from C++ values, never from pasted script.
#include "app/tcl_objects.h"

#include <climits>
#include <stdexcept>
#include <vector>

namespace {

// Wraps C++ texts in Tcl objects, runs them as the already separated words of a command and copies
// the answer out of the interpreter's result. A fresh object starts with no reference, so
// list_text and the eval functions hold a tcl_ref on each word while Tcl works with it. Sizes are
// narrowed to Tcl's int in one place here, and one above INT_MAX throws std::length_error before
// Tcl is called.
int checked_length(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long for Tcl");
  return static_cast<int>(size);
}

}  // namespace

Tcl_Obj* text_obj(std::string_view utf8) {
  return Tcl_NewStringObj(utf8.data(), checked_length(utf8.size()));
}

Tcl_Obj* list_obj(std::initializer_list<Tcl_Obj*> elements) {
  return Tcl_NewListObj(checked_length(elements.size()), elements.begin());
}

std::string list_text(std::initializer_list<std::string_view> elements) {
  std::vector<tcl_ref> held;
  std::vector<Tcl_Obj*> objv;
  // Room is reserved first so that emplace_back need not allocate: a throw there would lose an
  // object that nothing refers to yet.
  held.reserve(elements.size());
  objv.reserve(elements.size());
  for (std::string_view element : elements) {
    held.emplace_back(text_obj(element));
    objv.push_back(held.back().get());
  }
  const tcl_ref list(Tcl_NewListObj(checked_length(objv.size()), objv.data()));
  return std::string(obj_text(list.get()));
}

std::string_view obj_text(Tcl_Obj* obj) {
  int length = 0;
  // The view returned points into obj's own string form, so it lasts only while obj lives and is
  // not changed.
  const char* bytes = Tcl_GetStringFromObj(obj, &length);
  return {bytes, static_cast<std::size_t>(length)};
}

int eval_words(Tcl_Interp* interp, std::initializer_list<Tcl_Obj*> words) {
  // Each word is held for the call, so fresh objects are freed afterwards
  // and shared ones are left as they were.
  std::vector<tcl_ref> held;
  held.reserve(words.size());
  for (Tcl_Obj* word : words) held.emplace_back(word);
  return Tcl_EvalObjv(interp, checked_length(words.size()), words.begin(), TCL_EVAL_GLOBAL);
}

int eval_texts(Tcl_Interp* interp, std::initializer_list<std::string_view> words) {
  // The span is spelled out because passing words itself would pick this overload again and
  // recurse without end.
  return eval_texts(interp, std::span<const std::string_view>(words.begin(), words.size()));
}

int eval_texts(Tcl_Interp* interp, std::span<const std::string_view> words) {
  std::vector<tcl_ref> held;
  std::vector<Tcl_Obj*> objv;
  held.reserve(words.size());
  objv.reserve(words.size());
  for (std::string_view word : words) {
    held.emplace_back(text_obj(word));
    objv.push_back(held.back().get());
  }
  return Tcl_EvalObjv(interp, checked_length(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
}

bool eval_number(Tcl_Interp* interp, std::initializer_list<std::string_view> words,
                 long long& value) {
  Tcl_WideInt number = 0;
  if (eval_texts(interp, words) != TCL_OK ||
      Tcl_GetWideIntFromObj(interp, Tcl_GetObjResult(interp), &number) != TCL_OK) {
    return false;
  }
  value = number;
  return true;
}

std::string result_text(Tcl_Interp* interp) {
  return std::string(obj_text(Tcl_GetObjResult(interp)));
}

bool list_texts(Tcl_Interp* interp, Tcl_Obj* list, std::vector<std::string>& elements) {
  int count = 0;
  Tcl_Obj** objv = nullptr;
  if (Tcl_ListObjGetElements(interp, list, &count, &objv) != TCL_OK) return false;
  // Cleared only once list has proved to be a list, so a failure leaves the caller's elements as
  // they were.
  elements.clear();
  for (int i = 0; i < count; ++i) elements.emplace_back(obj_text(objv[i]));
  return true;
}

bool find_direct_command(Tcl_Interp* interp, const std::string& name, direct_command& command) {
  // info is a snapshot: a command redefined or deleted later is not noticed through it.
  if (Tcl_GetCommandInfo(interp, name.c_str(), &command.info) != 0 &&
      command.info.objProc != nullptr) {
    return true;
  }
  Tcl_SetObjResult(interp, text_obj("invalid command name \"" + name + "\""));
  return false;
}
