#include "app/column_sort.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/size_text.h"
#include "app/tcl_objects.h"

namespace {

struct folder_key {
  std::string_view text;
  std::string_view id;
  bool operator<(const folder_key& other) const {
    // std::string_view compares as unsigned bytes, which for UTF-8 is code
    // point order, independent of the locale.
    if (const int order = text.compare(other.text); order != 0) return order < 0;
    return id < other.id;
  }
};

template <typename key_type>
struct sort_row {
  key_type key;
  Tcl_Obj* id;
};

// Reads the cell of column col of every row with one `$tree set $id $col`,
// turning it into its key with make_key as it comes, then orders the rows
// stably by key and returns their ids in the new order. The tree view's
// command procedure is called directly: for a million rows the evaluation
// around each call would cost more than the call itself. Returns false with
// the error in the interpreter's result.
template <typename key_type, typename make_key_type>
bool ordered_ids(Tcl_Interp* interp, Tcl_Obj* tree, Tcl_Obj* col, Tcl_Obj* const* ids, std::size_t count,
                 bool reverse, make_key_type make_key, std::vector<Tcl_Obj*>& ordered) {
  Tcl_CmdInfo tree_command;
  if (Tcl_GetCommandInfo(interp, Tcl_GetString(tree), &tree_command) == 0 || tree_command.objProc == nullptr) {
    Tcl_SetObjResult(interp, text_obj("no tree view \"" + std::string(obj_text(tree)) + "\""));
    return false;
  }
  std::vector<sort_row<key_type>> rows;
  rows.reserve(count);
  const tcl_ref set_word(text_obj("set"));
  Tcl_Obj* objv[] = {tree, set_word.get(), nullptr, col};
  for (std::size_t i = 0; i < count; ++i) {
    objv[2] = ids[i];
    if (tree_command.objProc(tree_command.objClientData, interp, 4, objv) != TCL_OK) return false;
    key_type key{};
    if (!make_key(Tcl_GetObjResult(interp), ids[i], key)) return false;
    rows.push_back({key, ids[i]});
  }
  // Descending is its own stable sort under the reversed comparison, so
  // equal keys keep their current order in both directions.
  if (reverse) {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return b.key < a.key; });
  } else {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  }
  ordered.reserve(count);
  for (const auto& row : rows) ordered.push_back(row.id);
  return true;
}

bool count_key(Tcl_Interp* interp, Tcl_Obj* cell, std::uint64_t& key) {
  const std::string_view text = obj_text(cell);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key);
  if (error == std::errc{} && end == text.data() + text.size() && !text.empty()) return true;
  Tcl_SetObjResult(interp, text_obj("expected a whole number but got \"" + std::string(text) + "\""));
  return false;
}

double size_key(Tcl_Obj* cell) {
  const double key = parse_size(obj_text(cell));
  // NaN has no place in an order; it sorts as the smallest value.
  return std::isnan(key) ? -std::numeric_limits<double>::infinity() : key;
}

// Orders the rows by the column's key: File Count by integer value, Total
// Size by the value of its size text, any other column by its text.
bool ordered_ids_for(Tcl_Interp* interp, Tcl_Obj* tree, Tcl_Obj* col, Tcl_Obj* const* ids, std::size_t count,
                     bool reverse, std::vector<Tcl_Obj*>& ordered) {
  const std::string_view column = obj_text(col);
  if (column == "File Count") {
    return ordered_ids<std::uint64_t>(
        interp, tree, col, ids, count, reverse,
        [interp](Tcl_Obj* cell, Tcl_Obj*, std::uint64_t& key) { return count_key(interp, cell, key); }, ordered);
  }
  if (column == "Total Size") {
    return ordered_ids<double>(
        interp, tree, col, ids, count, reverse,
        [](Tcl_Obj* cell, Tcl_Obj*, double& key) {
          key = size_key(cell);
          return true;
        },
        ordered);
  }
  // These keys view the cells' text, so the cells are held until the rows
  // are ordered: a cell a row lacks is a fresh object that only the
  // interpreter's result holds.
  std::vector<tcl_ref> cells;
  cells.reserve(count);
  return ordered_ids<folder_key>(
      interp, tree, col, ids, count, reverse,
      [&cells](Tcl_Obj* cell, Tcl_Obj* id, folder_key& key) {
        cells.emplace_back(cell);
        key = {obj_text(cell), obj_text(id)};
        return true;
      },
      ordered);
}

int sort_column_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc != 4) {
    Tcl_WrongNumArgs(interp, 1, objv, "tree col reverse");
    return TCL_ERROR;
  }
  int reverse = 0;
  if (Tcl_GetBooleanFromObj(interp, objv[3], &reverse) != TCL_OK) return TCL_ERROR;
  try {
    return sort_column(interp, objv[1], objv[2], reverse != 0);
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, text_obj(error.what()));
  } catch (...) {
    Tcl_SetObjResult(interp, text_obj("unexpected failure"));
  }
  return TCL_ERROR;
}

}  // namespace

void register_sort_column_command(Tcl_Interp* interp) {
  Tcl_CreateObjCommand(interp, SORT_COLUMN_COMMAND, sort_column_command, nullptr, nullptr);
}

Tcl_Obj* sort_heading_command(Tcl_Obj* tree, Tcl_Obj* col, bool reverse) {
  return list_obj({text_obj(SORT_COLUMN_COMMAND), tree, col, Tcl_NewBooleanObj(reverse ? 1 : 0)});
}

int sort_column(Tcl_Interp* interp, Tcl_Obj* tree, Tcl_Obj* col, bool reverse) {
  const tcl_ref tree_ref(tree);
  const tcl_ref col_ref(col);
  if (eval_words(interp, {tree, text_obj("children"), text_obj("")}) != TCL_OK) return TCL_ERROR;
  const tcl_ref children(Tcl_GetObjResult(interp));
  int count = 0;
  Tcl_Obj** ids = nullptr;
  if (Tcl_ListObjGetElements(interp, children.get(), &count, &ids) != TCL_OK) return TCL_ERROR;

  std::vector<Tcl_Obj*> ordered;
  if (!ordered_ids_for(interp, tree, col, ids, static_cast<std::size_t>(count), reverse, ordered)) {
    return TCL_ERROR;
  }

  // One call sets the whole new order: moving rows one by one is quadratic
  // in Tk's tree view and gives the same result.
  const tcl_ref new_order(Tcl_NewListObj(count, ordered.data()));
  if (eval_words(interp, {tree, text_obj("children"), text_obj(""), new_order.get()}) != TCL_OK) return TCL_ERROR;
  if (eval_words(interp, {tree, text_obj("heading"), col, text_obj("-command"),
                          sort_heading_command(tree, col, !reverse)}) != TCL_OK) {
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}
