// The Folder cells of the results table: Tcl objects that hold a folder of
// the scan's tree of names and make its path text only when something asks
// for it (the tree view for a row it draws, a script reading the row). A
// filled table holds no row's path text until then, so a deep tree costs
// memory by its folders, not by the length of their paths.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "analysis/folder_names.h"

// The stores of names that the cells of one fill point into. Every cell made
// from them, and every holder below, counts as one user; the names are freed
// with the last.
class path_names_holder {
 public:
  path_names_holder() = default;
  // Holds the given stores.
  explicit path_names_holder(std::vector<std::shared_ptr<const folder_names>> stores);
  path_names_holder(const path_names_holder& other);
  path_names_holder& operator=(path_names_holder other) noexcept;
  ~path_names_holder();

  // Returns a new Tcl object, without a string yet, whose text is
  // folder_display_text(folder); folder must be a node of the held stores.
  Tcl_Obj* make_cell(const folder_node* folder) const;

  struct shared;

 private:
  shared* names_ = nullptr;
};

// Returns the text a row shows for folder: display_text of its path text,
// made from the names.
std::string folder_display_text(const folder_node* folder);

// Returns the text of a cell as Tcl would give it; for a path cell whose
// text was not yet made, makes it without keeping it in the object, so that
// reading many rows at once (a copy of all rows) leaves none behind.
std::string cell_text(Tcl_Obj* cell);

// How many path cell texts were made so far in this process, and how many
// sets of stores of names are held now: a test reads them to see that a
// fill makes no text and that names no row shows are freed.
std::size_t path_cell_texts_made();
std::size_t path_names_held();
