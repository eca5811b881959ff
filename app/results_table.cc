// The results table's rows: their ids, filling the tree view, and finding a
// row's folder.
#include "app/results_table.h"

#include <array>
#include <limits>

#include "analysis/size_text.h"
#include "app/tcl_objects.h"

namespace {

constexpr int MAX_ID_WIDTH = 21;  // base-9 digits of the largest std::size_t
constexpr std::uint64_t SHARED_COUNT_LIMIT = 1024;
constexpr std::size_t SHARED_SIZE_SLOTS = 1 << 16;

void write_row_id(std::size_t row, int width, char* out) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + row % 9);
    row /= 9;
  }
}

// Small file counts repeat all over a tree; rows share one value object for
// each, which saves the memory of an object per row.
class shared_counts {
 public:
  Tcl_Obj* get(std::uint64_t count) {
    if (count >= SHARED_COUNT_LIMIT) return text_obj(decimal_text(count));
    tcl_ref& shared = objs_[count];
    if (shared.get() == nullptr) shared = tcl_ref(text_obj(decimal_text(count)));
    return shared.get();
  }

 private:
  std::vector<tcl_ref> objs_ = std::vector<tcl_ref>(SHARED_COUNT_LIMIT);
};

// So do size texts. Rows share the object of a text met before while it
// holds its slot in a fixed table, which costs no allocation per row; the
// slot keeps the text's sort key (parse_size) beside it.
class shared_sizes {
 public:
  // Returns the object of the size text of bytes, and stores its key.
  Tcl_Obj* get(byte_sum bytes, double& key) {
    std::string size = format_size(bytes);
    slot& held = slots_[std::hash<std::string>{}(size) & (SHARED_SIZE_SLOTS - 1)];
    if (held.obj.get() == nullptr || held.text != size) {
      held.obj = tcl_ref(text_obj(size));
      held.key = parse_size(size);
      held.text = std::move(size);
    }
    key = held.key;
    return held.obj.get();
  }

 private:
  struct slot {
    std::string text;
    tcl_ref obj;
    double key = 0;
  };
  std::vector<slot> slots_ = std::vector<slot>(SHARED_SIZE_SLOTS);
};

}  // namespace

bool column_of_id(std::string_view id, table_column& col) {
  for (std::size_t i = 0; i < COLUMN_COUNT; ++i) {
    if (id == COLUMN_IDS[i]) {
      col = static_cast<table_column>(i);
      return true;
    }
  }
  return false;
}

int row_id_width(std::size_t row_count) {
  int width = 1;
  for (std::size_t largest = row_count > 0 ? row_count - 1 : 0; largest >= 9; largest /= 9) ++width;
  return width;
}

std::string row_id(std::size_t row, int width) {
  std::string id(static_cast<std::size_t>(width), '0');
  write_row_id(row, width, id.data());
  return id;
}

Tcl_Obj* row_id_obj(std::size_t row, int width) {
  std::array<char, MAX_ID_WIDTH> id{};
  write_row_id(row, width, id.data());
  return Tcl_NewStringObj(id.data(), width);
}

bool row_of_id(const results_table& table, std::string_view id, std::size_t& row) {
  if (table.order.empty() || id.size() != static_cast<std::size_t>(table.id_width)) return false;
  row = 0;
  for (const char digit : id) {
    if (digit < '0' || digit > '8') return false;
    row = row * 9 + static_cast<std::size_t>(digit - '0');
  }
  return row < table.folders.size();
}

bool row_folder(const results_table& table, std::string_view id, std::string& folder) {
  std::size_t row = 0;
  if (!row_of_id(table, id, row)) return false;
  folder.clear();
  append_path_text(table.folders[row], folder);
  return true;
}

int forget_rows(results_table& table) {
  table.order = {};
  table.folders = {};
  table.file_counts = {};
  table.size_keys = {};
  table.names = {};
  table.subtree_totals = {};
  table.folder_order = {};
  if (!table.arrow_column) return TCL_OK;
  if (eval_texts(table.widgets.interp, {table.widgets.treeview, "heading",
                                        column_id(*table.arrow_column), "-image", ""}) != TCL_OK) {
    return TCL_ERROR;
  }
  table.arrow_column.reset();
  return TCL_OK;
}

int delete_all_rows(results_table& table) {
  Tcl_Interp* interp = table.widgets.interp;
  const tcl_ref tree(text_obj(table.widgets.treeview));
  if (eval_words(interp, {tree.get(), text_obj("children"), text_obj("")}) != TCL_OK)
    return TCL_ERROR;
  const tcl_ref rows(Tcl_GetObjResult(interp));
  if (eval_words(interp, {tree.get(), text_obj("delete"), rows.get()}) != TCL_OK) return TCL_ERROR;
  return forget_rows(table);
}

int populate_treeview(results_table& table) {
  Tcl_Interp* interp = table.widgets.interp;
  if (delete_all_rows(table) != TCL_OK) return TCL_ERROR;
  direct_command tree_command;
  if (!find_direct_command(interp, table.widgets.treeview, tree_command)) return TCL_ERROR;
  folder_row_list results = std::move(table.directory_results);
  table.directory_results.clear();
  const std::size_t row_count = results.size();
  // A Tcl list, and so the order of the rows a sort sets, holds at most
  // INT_MAX elements.
  if (row_count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    Tcl_SetObjResult(interp, text_obj("too many folders to show: " + decimal_text(row_count)));
    return TCL_ERROR;
  }
  table.id_width = row_id_width(row_count);
  table.order.reserve(row_count);
  table.folders.reserve(row_count);
  table.file_counts.reserve(row_count);
  table.size_keys.reserve(row_count);
  table.names = path_names_holder(results.name_stores());

  // What the table keeps of each row, and its size text, are taken first,
  // so that the scan's rows are freed before the tree view's grow.
  shared_counts counts;
  shared_sizes sizes;
  std::vector<tcl_ref> size_cells;
  size_cells.reserve(row_count);
  for (const folder_row& entry : results) {
    double size_key = 0;
    size_cells.emplace_back(sizes.get(entry.result.total_size, size_key));
    table.folders.push_back(entry.folder);
    table.file_counts.push_back(entry.result.file_count);
    table.size_keys.push_back(size_key);
  }
  // Freed, not cleared, so that their storage is given back.
  results = folder_row_list();

  const tcl_ref tree(text_obj(table.widgets.treeview));
  const tcl_ref insert(text_obj("insert"));
  const tcl_ref parent(text_obj(""));
  const tcl_ref position(text_obj("end"));
  const tcl_ref id_option(text_obj("-id"));
  const tcl_ref values_option(text_obj("-values"));
  const tcl_ref set(text_obj("set"));
  const tcl_ref folder_column(text_obj(column_id(table_column::folder)));
  const tcl_ref no_text(text_obj(""));
  for (std::size_t row = 0; row < row_count; ++row) {
    Tcl_Obj* const values[] = {no_text.get(), counts.get(table.file_counts[row]),
                               size_cells[row].get()};
    const tcl_ref id(row_id_obj(row, table.id_width));
    // The row goes in with an empty Folder cell, and the cell is set after:
    // the insert makes the text of the values it is given, which would make
    // the path text of a cell given there. Only the row holds its values, so
    // that setting the cell does not copy them.
    Tcl_Obj* const row_values = Tcl_NewListObj(3, values);
    Tcl_IncrRefCount(row_values);
    Tcl_Obj* const words[] = {tree.get(),      insert.get(), parent.get(),        position.get(),
                              id_option.get(), id.get(),     values_option.get(), row_values};
    const int inserted = tree_command.call(interp, words);
    Tcl_DecrRefCount(row_values);
    if (inserted != TCL_OK) return TCL_ERROR;
    const tcl_ref cell(table.names.make_cell(table.folders[row]));
    Tcl_Obj* const set_words[] = {tree.get(), set.get(), id.get(), folder_column.get(), cell.get()};
    if (tree_command.call(interp, set_words) != TCL_OK) return TCL_ERROR;
    table.order.push_back(static_cast<std::uint32_t>(row));
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

bool table_query(const results_table& table, std::initializer_list<std::string_view> words,
                 std::string& result) {
  std::vector<std::string_view> all{table.widgets.treeview};
  all.insert(all.end(), words.begin(), words.end());
  if (eval_texts(table.widgets.interp, all) != TCL_OK) return false;
  result = result_text(table.widgets.interp);
  return true;
}

int selected_rows(const results_table& table, std::vector<std::string>& rows) {
  if (eval_texts(table.widgets.interp, {table.widgets.treeview, "selection"}) != TCL_OK)
    return TCL_ERROR;
  const tcl_ref selection(Tcl_GetObjResult(table.widgets.interp));
  return list_texts(table.widgets.interp, selection.get(), rows) ? TCL_OK : TCL_ERROR;
}
