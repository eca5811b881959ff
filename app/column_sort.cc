// Sorting the table by a heading click: the sort keys, the order and the
// heading's arrow.
#include "app/column_sort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "app/folder_order.h"
#include "app/tcl_boundary.h"
#include "app/tcl_objects.h"

namespace {

using row_index = std::uint32_t;

constexpr char ARROW_UP_IMAGE[] = "::folder_analyzer::sort_arrow_up";
constexpr char ARROW_DOWN_IMAGE[] = "::folder_analyzer::sort_arrow_down";
constexpr char ARROW_COLOR[] = "#333333";
// The arrow's size in pixels at 96 dpi.
constexpr double ARROW_WIDTH = 9;
constexpr double ARROW_HEIGHT = 5;

// Orders the rows stably by key_of(row): equal keys keep their order in
// both directions.
template <typename key_of_type>
std::vector<row_index> stable_order(const std::vector<row_index>& rows, bool reverse,
                                    key_of_type key_of) {
  using key_type = decltype(key_of(row_index{}));
  std::vector<std::pair<key_type, row_index>> keyed;
  keyed.reserve(rows.size());
  for (const row_index row : rows) keyed.emplace_back(key_of(row), row);
  if (reverse) {
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return b.first < a.first; });
  } else {
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  std::vector<row_index> ordered;
  ordered.reserve(keyed.size());
  for (const auto& [key, row] : keyed) ordered.push_back(row);
  return ordered;
}

// Draws the arrow images at the size that the given tk scaling (pixels per
// point) gives the 96 dpi one.
int make_arrow_images(Tcl_Interp* interp, double scaling) {
  const double factor = std::max(scaling / (96.0 / 72.0), 0.5);
  const int width = static_cast<int>(std::lround(ARROW_WIDTH * factor));
  const int height = static_cast<int>(std::lround(ARROW_HEIGHT * factor));
  for (const bool up : {true, false}) {
    const char* image = up ? ARROW_UP_IMAGE : ARROW_DOWN_IMAGE;
    // Creating an image under an existing name replaces it wherever it shows.
    if (eval_words(interp, {text_obj("image"), text_obj("create"), text_obj("photo"),
                            text_obj(image), text_obj("-width"), Tcl_NewIntObj(width),
                            text_obj("-height"), Tcl_NewIntObj(height)}) != TCL_OK) {
      return TCL_ERROR;
    }
    // Row by row from the tip, each row as wide as the triangle there.
    for (int step = 0; step < height; ++step) {
      const double half = (step + 1) * (width / 2.0) / height;
      const int y = up ? step : height - 1 - step;
      if (eval_words(
              interp,
              {text_obj(image), text_obj("put"), text_obj(ARROW_COLOR), text_obj("-to"),
               Tcl_NewIntObj(static_cast<int>(std::lround(width / 2.0 - half))), Tcl_NewIntObj(y),
               Tcl_NewIntObj(static_cast<int>(std::lround(width / 2.0 + half))),
               Tcl_NewIntObj(y + 1)}) != TCL_OK) {
        return TCL_ERROR;
      }
    }
  }
  return TCL_OK;
}

int set_heading_image(results_table& table, table_column col, std::string_view image) {
  return eval_texts(table.widgets.interp,
                    {table.widgets.treeview, "heading", column_id(col), "-image", image});
}

int sort_column_command(results_table& table, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 1, "col")) return TCL_ERROR;
  return sort_column(table, obj_text(arguments[0]));
}

}  // namespace

void register_sort_column_command(results_table& table) {
  create_command<results_table, sort_column_command>(table.widgets.interp, SORT_COLUMN_COMMAND,
                                                     table);
}

Tcl_Obj* sort_heading_command(std::string_view col) {
  return list_obj({text_obj(SORT_COLUMN_COMMAND), text_obj(col)});
}

std::vector<std::uint32_t> sorted_order(results_table& table, table_column col, bool reverse) {
  if (col == table_column::file_count) {
    return stable_order(table.order, reverse,
                        [&table](row_index row) { return table.file_counts[row]; });
  }
  if (col == table_column::total_size) {
    // The key is the value of the size text the row shows, not the exact
    // count: sizes that show as equal are equal keys.
    return stable_order(table.order, reverse,
                        [&table](row_index row) { return table.size_keys[row]; });
  }
  // Folder texts and indices are unique keys together, so each direction is
  // one fixed order of the rows: made once, read forwards or backwards.
  if (table.folder_order.empty()) table.folder_order = folder_text_order(table.folders);
  if (reverse) return {table.folder_order.rbegin(), table.folder_order.rend()};
  return table.folder_order;
}

int show_order(results_table& table, std::vector<std::uint32_t> order) {
  Tcl_Interp* interp = table.widgets.interp;
  direct_command tree_command;
  if (!find_direct_command(interp, table.widgets.treeview, tree_command)) return TCL_ERROR;
  std::vector<Tcl_Obj*> id_objs;
  id_objs.reserve(order.size());
  for (const row_index row : order) id_objs.push_back(row_id_obj(row, table.id_width));
  const tcl_ref ids(Tcl_NewListObj(static_cast<int>(id_objs.size()), id_objs.data()));
  // One call sets the whole new order: moving rows one by one is quadratic
  // in Tk's tree view and gives the same result.
  const tcl_ref tree(text_obj(table.widgets.treeview));
  const tcl_ref children(text_obj("children"));
  const tcl_ref root_item(text_obj(""));
  Tcl_Obj* const words[] = {tree.get(), children.get(), root_item.get(), ids.get()};
  if (tree_command.call(interp, words) != TCL_OK) return TCL_ERROR;
  table.order = std::move(order);
  return TCL_OK;
}

int show_sort_arrow(results_table& table, table_column col, bool reverse) {
  Tcl_Interp* interp = table.widgets.interp;
  double scaling = 0;
  if (eval_texts(interp, {"tk", "scaling"}) != TCL_OK ||
      Tcl_GetDoubleFromObj(interp, Tcl_GetObjResult(interp), &scaling) != TCL_OK) {
    return TCL_ERROR;
  }
  if (scaling != table.arrow_scaling) {
    if (make_arrow_images(interp, scaling) != TCL_OK) return TCL_ERROR;
    table.arrow_scaling = scaling;
  }
  if (table.arrow_column && *table.arrow_column != col) {
    if (set_heading_image(table, *table.arrow_column, "") != TCL_OK) return TCL_ERROR;
  }
  table.arrow_column.reset();
  if (set_heading_image(table, col, reverse ? ARROW_DOWN_IMAGE : ARROW_UP_IMAGE) != TCL_OK)
    return TCL_ERROR;
  table.arrow_column = col;
  return TCL_OK;
}

int sort_column(results_table& table, std::string_view id) {
  table_column col = table_column::folder;
  if (!column_of_id(id, col)) {
    Tcl_SetObjResult(table.widgets.interp, text_obj("invalid column \"" + std::string(id) + "\""));
    return TCL_ERROR;
  }
  bool& next_reverse = table.next_reverse[static_cast<std::size_t>(col)];
  const bool reverse = next_reverse;
  if (show_order(table, sorted_order(table, col, reverse)) != TCL_OK ||
      show_sort_arrow(table, col, reverse) != TCL_OK) {
    return TCL_ERROR;
  }
  next_reverse = !reverse;
  Tcl_ResetResult(table.widgets.interp);
  return TCL_OK;
}
