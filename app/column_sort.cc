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

template <typename key_type>
void order_rows(std::vector<sort_row<key_type>>& rows, bool reverse) {
  // Descending is its own stable sort under the reversed comparison, so
  // equal keys keep their current order in both directions.
  if (reverse) {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return b.key < a.key; });
  } else {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  }
}

// Builds each row's key from its cell text, orders the rows and returns the
// ids in the new order, or false with an error in the interpreter's result.
template <typename key_type, typename make_key_type>
bool ordered_ids(Tcl_Interp* interp, Tcl_Obj* const* ids, const std::vector<tcl_ref>& cells, bool reverse,
                 make_key_type make_key, std::vector<Tcl_Obj*>& ordered) {
  std::vector<sort_row<key_type>> rows;
  rows.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    key_type key{};
    if (!make_key(obj_text(cells[i].get()), obj_text(ids[i]), key)) {
      Tcl_SetObjResult(interp, text_obj("expected a whole number but got \"" +
                                        std::string(obj_text(cells[i].get())) + "\""));
      return false;
    }
    rows.push_back({key, ids[i]});
  }
  order_rows(rows, reverse);
  ordered.reserve(rows.size());
  for (const auto& row : rows) ordered.push_back(row.id);
  return true;
}

bool count_key(std::string_view cell, std::string_view, std::uint64_t& key) {
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), key);
  return error == std::errc{} && end == cell.data() + cell.size() && !cell.empty();
}

bool size_key(std::string_view cell, std::string_view, double& key) {
  key = parse_size(cell);
  // NaN has no place in an order; it sorts as the smallest value.
  if (std::isnan(key)) key = -std::numeric_limits<double>::infinity();
  return true;
}

bool text_key(std::string_view cell, std::string_view id, folder_key& key) {
  key = {cell, id};
  return true;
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

  // One `$tree set $id $col` per row; it returns the cell's own object.
  // The widget's command procedure is called directly: for a million rows
  // the evaluation around each call would cost more than the call itself.
  Tcl_CmdInfo tree_command;
  if (Tcl_GetCommandInfo(interp, Tcl_GetString(tree), &tree_command) == 0 || tree_command.objProc == nullptr) {
    Tcl_SetObjResult(interp, text_obj("no tree view \"" + std::string(obj_text(tree)) + "\""));
    return TCL_ERROR;
  }
  std::vector<tcl_ref> cells;
  cells.reserve(static_cast<std::size_t>(count));
  const tcl_ref set_word(text_obj("set"));
  Tcl_Obj* objv[] = {tree, set_word.get(), nullptr, col};
  for (int i = 0; i < count; ++i) {
    objv[2] = ids[i];
    if (tree_command.objProc(tree_command.objClientData, interp, 4, objv) != TCL_OK) return TCL_ERROR;
    cells.emplace_back(Tcl_GetObjResult(interp));
  }

  std::vector<Tcl_Obj*> ordered;
  const std::string_view column = obj_text(col);
  bool ok = false;
  if (column == "File Count") {
    ok = ordered_ids<std::uint64_t>(interp, ids, cells, reverse, count_key, ordered);
  } else if (column == "Total Size") {
    ok = ordered_ids<double>(interp, ids, cells, reverse, size_key, ordered);
  } else {
    ok = ordered_ids<folder_key>(interp, ids, cells, reverse, text_key, ordered);
  }
  if (!ok) return TCL_ERROR;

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
