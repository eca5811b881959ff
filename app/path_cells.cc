// Folder cells as a Tcl object type of their own: the internal form is the
// folder's node and the stores of names it lives in, the string form the
// row's path text, made on the first request.
#include "app/path_cells.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "app/path_text.h"
#include "app/tcl_objects.h"

struct path_names_holder::shared {
  std::vector<std::shared_ptr<const folder_names>> stores;
  // Holders and cells; only the thread of the interpreter counts.
  std::size_t users = 0;
};

namespace {

std::size_t texts_made = 0;
std::size_t names_held = 0;

void release(path_names_holder::shared* names) {
  if (names != nullptr && --names->users == 0) {
    delete names;
    --names_held;
  }
}

const folder_node* cell_folder(const Tcl_Obj* obj) {
  return static_cast<const folder_node*>(obj->internalRep.twoPtrValue.ptr1);
}

path_names_holder::shared* cell_names(const Tcl_Obj* obj) {
  return static_cast<path_names_holder::shared*>(obj->internalRep.twoPtrValue.ptr2);
}

void free_cell(Tcl_Obj* obj) {
  release(cell_names(obj));
  obj->typePtr = nullptr;
}

void duplicate_cell(Tcl_Obj* source, Tcl_Obj* copy) {
  copy->internalRep.twoPtrValue = source->internalRep.twoPtrValue;
  ++cell_names(source)->users;
  copy->typePtr = source->typePtr;
}

void make_cell_text(Tcl_Obj* obj) {
  const std::string text = folder_display_text(cell_folder(obj));
  // A path text longer than a Tcl string can hold shows cut off; no file
  // system makes one.
  const std::size_t length =
      std::min(text.size(), static_cast<std::size_t>(std::numeric_limits<int>::max() - 1));
  obj->bytes = Tcl_Alloc(static_cast<unsigned int>(length + 1));
  std::memcpy(obj->bytes, text.data(), length);
  obj->bytes[length] = '\0';
  obj->length = static_cast<int>(length);
  ++texts_made;
}

// No other object becomes a path cell: without a setFromAnyProc, Tcl never
// converts one to this type.
const Tcl_ObjType PATH_CELL_TYPE = {"folder_analyzer::path_cell", free_cell, duplicate_cell,
                                    make_cell_text, nullptr};

}  // namespace

path_names_holder::path_names_holder(std::vector<std::shared_ptr<const folder_names>> stores)
    : names_(new shared{std::move(stores), 1}) {
  ++names_held;
}

path_names_holder::path_names_holder(const path_names_holder& other) : names_(other.names_) {
  if (names_ != nullptr) ++names_->users;
}

path_names_holder& path_names_holder::operator=(path_names_holder other) noexcept {
  std::swap(names_, other.names_);
  return *this;
}

path_names_holder::~path_names_holder() {
  release(names_);
}

Tcl_Obj* path_names_holder::make_cell(const folder_node* folder) const {
  Tcl_Obj* obj = Tcl_NewObj();
  // Tcl_NewObj's object has the empty string; a cell has none until asked.
  Tcl_InvalidateStringRep(obj);
  obj->internalRep.twoPtrValue.ptr1 = const_cast<folder_node*>(folder);
  obj->internalRep.twoPtrValue.ptr2 = names_;
  obj->typePtr = &PATH_CELL_TYPE;
  ++names_->users;
  return obj;
}

std::string folder_display_text(const folder_node* folder) {
  std::string path;
  append_path_text(folder, path);
  return shows_as_itself(path) ? path : display_text(path);
}

std::string cell_text(Tcl_Obj* cell) {
  if (cell->typePtr == &PATH_CELL_TYPE && cell->bytes == nullptr) {
    ++texts_made;
    return folder_display_text(cell_folder(cell));
  }
  return std::string(obj_text(cell));
}

std::size_t path_cell_texts_made() {
  return texts_made;
}

std::size_t path_names_held() {
  return names_held;
}
