// The window's keys: Browse from the keyboard and moving the selection.
#include "app/table_keys.h"

#include <tk.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/path_text.h"
#include "app/tcl_boundary.h"
#include "app/tcl_objects.h"

namespace {

constexpr char PRESS_BROWSE_COMMAND[] = "::folder_analyzer::press_browse";
constexpr char MOVE_SELECTION_COMMAND[] = "::folder_analyzer::move_selection";
constexpr char SELECT_ALL_COMMAND[] = "::folder_analyzer::select_all";
constexpr char FIND_ROW_COMMAND[] = "::folder_analyzer::find_row";

// The modifiers that make a key a command rather than typing: Control, Alt
// (Mod1) and Super (Mod4). Shift, Caps Lock, Num Lock and AltGr type.
constexpr int COMMAND_MODIFIERS = ControlMask | Mod1Mask | Mod4Mask;

enum class move { up, down, page_up, page_down, first, last };

struct key_move {
  const char* event;
  const char* how;
};

constexpr key_move KEY_MOVES[] = {
    {"<Up>", "up"},       {"<KP_Up>", "up"},       {"<Down>", "down"}, {"<KP_Down>", "down"},
    {"<Prior>", "prior"}, {"<KP_Prior>", "prior"}, {"<Next>", "next"}, {"<KP_Next>", "next"},
    {"<Home>", "home"},   {"<KP_Home>", "home"},   {"<End>", "end"},   {"<KP_End>", "end"},
};

bool parse_move(std::string_view how, move& result) {
  constexpr std::pair<std::string_view, move> names[] = {
      {"up", move::up},          {"down", move::down},  {"prior", move::page_up},
      {"next", move::page_down}, {"home", move::first}, {"end", move::last}};
  for (const auto& [name, value] : names) {
    if (name == how) {
      result = value;
      return true;
    }
  }
  return false;
}

// The row that has the tree view's focus, or "" for none (also one deleted
// since it had it).
bool focused_row(table_keys& keys, std::string& row) {
  std::string exists;
  if (!table_query(*keys.table, {"focus"}, row)) return false;
  if (!row.empty() && (!table_query(*keys.table, {"exists", row}, exists) || exists != "1"))
    row.clear();
  return true;
}

// The first or the last top-level row, or "" when the table is empty.
bool end_row(table_keys& keys, bool last, std::string& row) {
  if (eval_texts(keys.widgets.interp, {keys.widgets.treeview, "children", ""}) != TCL_OK)
    return false;
  const tcl_ref rows(Tcl_GetObjResult(keys.widgets.interp));
  std::vector<std::string> ids;
  if (!list_texts(keys.widgets.interp, rows.get(), ids)) return false;
  row = ids.empty() ? std::string() : last ? ids.back() : ids.front();
  return true;
}

// The rows a page move skips: those that fit in the table below its heading.
int page_rows(table_keys& keys) {
  long long height = 0;
  if (!eval_number(keys.widgets.interp, {"winfo", "height", keys.widgets.treeview}, height))
    return 1;
  // One row's height goes to the heading.
  return static_cast<int>(std::max(1LL, height / std::max(1, keys.widgets.row_height) - 1));
}

// The row a move goes to from the focused row focus ("" for none).
bool move_target(table_keys& keys, move how, const std::string& focus, std::string& target) {
  if (how == move::last) return end_row(keys, true, target);
  if (how == move::first || focus.empty()) return end_row(keys, false, target);
  const bool forward = how == move::down || how == move::page_down;
  const int steps = (how == move::up || how == move::down) ? 1 : page_rows(keys);
  target = focus;
  std::string next;
  for (int i = 0; i < steps; ++i) {
    if (!table_query(*keys.table, {forward ? "next" : "prev", target}, next)) return false;
    if (next.empty()) break;
    target = next;
  }
  return true;
}

// press_browse: Ctrl+O. A disabled button (during a scan) ignores it.
int press_browse_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  hide_tooltip(*keys.tooltip);
  return eval_texts(interp, {keys.widgets.browse_button, "invoke"});
}

// select_all: Ctrl+A selects every row (so that Ctrl+C copies them all).
int select_all_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  hide_tooltip(*keys.tooltip);
  if (eval_texts(interp, {keys.widgets.treeview, "children", ""}) != TCL_OK) return TCL_ERROR;
  const tcl_ref rows(Tcl_GetObjResult(interp));
  if (eval_words(interp, {text_obj(keys.widgets.treeview), text_obj("selection"), text_obj("set"),
                          rows.get()}) != TCL_OK) {
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

// Selects the rows from the anchor to target in display order.
bool select_range(table_keys& keys, const std::string& anchor, const std::string& target) {
  if (eval_texts(keys.widgets.interp, {keys.widgets.treeview, "children", ""}) != TCL_OK)
    return false;
  const tcl_ref rows(Tcl_GetObjResult(keys.widgets.interp));
  int count = 0;
  Tcl_Obj** ids = nullptr;
  if (Tcl_ListObjGetElements(keys.widgets.interp, rows.get(), &count, &ids) != TCL_OK) return false;
  int from = -1;
  int to = -1;
  for (int i = 0; i < count && (from < 0 || to < 0); ++i) {
    const std::string_view id = obj_text(ids[i]);
    if (id == anchor) from = i;
    if (id == target) to = i;
  }
  if (from < 0) from = to;
  if (from > to) std::swap(from, to);
  const tcl_ref range(Tcl_NewListObj(to - from + 1, ids + from));
  return eval_words(keys.widgets.interp, {text_obj(keys.widgets.treeview), text_obj("selection"),
                                          text_obj("set"), range.get()}) == TCL_OK;
}

// move_selection how ?extend?: a navigation key in the table, with Shift
// (extend) selecting every row from the anchor (the row the last move
// without Shift went to, or else the focused row) to the new one. Returns
// TCL_BREAK so that the tree view's own binding (which moves only its
// focus) does not run.
int move_selection_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  const bool extend = arguments.size() == 2 && obj_text(arguments[1]) == "extend";
  if (!extend && !has_arguments(interp, arguments, 1, "how ?extend?")) return TCL_ERROR;
  move how = move::down;
  if (!parse_move(obj_text(arguments[0]), how)) {
    Tcl_SetObjResult(interp,
                     text_obj("unknown move \"" + std::string(obj_text(arguments[0])) + "\""));
    return TCL_ERROR;
  }
  hide_tooltip(*keys.tooltip);
  std::string focus;
  std::string target;
  if (!focused_row(keys, focus) || !move_target(keys, how, focus, target)) return TCL_ERROR;
  if (target.empty()) {
    Tcl_ResetResult(interp);
    return TCL_BREAK;
  }
  std::string ignored;
  if (extend) {
    std::vector<std::string> selected;
    if (selected_rows(*keys.table, selected) != TCL_OK) return TCL_ERROR;
    // An anchor no longer selected (a click chose other rows) gives way to
    // the focused row.
    if (std::find(selected.begin(), selected.end(), keys.anchor_row) == selected.end())
      keys.anchor_row = focus.empty() ? target : focus;
    if (!select_range(keys, keys.anchor_row, target)) return TCL_ERROR;
  } else {
    keys.anchor_row = target;
    if (!table_query(*keys.table, {"selection", "set", target}, ignored)) return TCL_ERROR;
  }
  if (!table_query(*keys.table, {"focus", target}, ignored) ||
      !table_query(*keys.table, {"see", target}, ignored))
    return TCL_ERROR;
  Tcl_ResetResult(interp);
  return TCL_BREAK;
}

// Text folded for a comparison that ignores case.
std::string folded(std::string_view text) {
  std::string result(text);
  result.resize(static_cast<std::size_t>(Tcl_UtfToLower(result.data())));
  return result;
}

// Whether the last name of the folder of the row with this index, as the
// row shows it, starts with the folded text.
bool name_starts_with(const results_table& table, std::size_t row, std::string_view text) {
  const folder_node* folder = table.folders[row];
  if (folder == nullptr) return false;
  // Below the top the node holds the name itself; the top holds its path.
  const std::string_view name = folder->parent != nullptr ? folder->name : last_name(folder->name);
  return folded(display_text(name)).starts_with(text);
}

// find_row char state: a key typed in the table (%A, %s). A key that gives a
// character and no command adds it to the text being typed (or starts a new
// one after the pause) and selects the next row whose folder's name starts
// with the text. Returns TCL_BREAK for a key it took, so that the tree
// view's own binding does not run; TCL_OK for any other.
int find_row_command(table_keys& keys, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 2, "char state")) return TCL_ERROR;
  int state = 0;
  if (Tcl_GetIntFromObj(interp, arguments[1], &state) != TCL_OK) return TCL_ERROR;
  const std::string_view typed = obj_text(arguments[0]);
  if ((state & COMMAND_MODIFIERS) != 0 || typed.empty() ||
      static_cast<unsigned char>(typed.front()) < 0x20 || typed == "\x7f") {
    return TCL_OK;
  }
  const auto now = std::chrono::steady_clock::now();
  const bool continuing = !keys.typed.empty() && now - keys.last_typed < keys.find_pause;
  // A space starts no text: the table's own binding keeps it.
  if (typed == " " && !continuing) return TCL_OK;
  keys.last_typed = now;
  if (!continuing) keys.typed.clear();
  keys.typed += folded(typed);
  hide_tooltip(*keys.tooltip);

  // The table keeps its display order, so a key of a million-row table
  // reads no row of the tree view.
  const results_table& table = *keys.table;
  const std::vector<std::uint32_t>& order = table.order;
  std::string focus;
  if (!focused_row(keys, focus)) return TCL_ERROR;
  // A new text looks from the row after the focused one, a longer one from
  // the row the text found so far.
  std::size_t start = 0;
  if (std::size_t focused = 0; row_of_id(table, focus, focused)) {
    const auto at = std::find(order.begin(), order.end(), focused);
    if (at != order.end()) {
      start = static_cast<std::size_t>(at - order.begin()) + (continuing ? 0 : 1);
    }
  }
  for (std::size_t step = 0; step < order.size(); ++step) {
    const std::size_t row = order[(start + step) % order.size()];
    if (!name_starts_with(table, row, keys.typed)) continue;
    const std::string target = row_id(row, table.id_width);
    std::string ignored;
    keys.anchor_row = target;
    if (!table_query(table, {"selection", "set", target}, ignored) ||
        !table_query(table, {"focus", target}, ignored) ||
        !table_query(table, {"see", target}, ignored))
      return TCL_ERROR;
    break;
  }
  Tcl_ResetResult(interp);
  return TCL_BREAK;
}

}  // namespace

int install_table_keys(table_keys& keys) {
  Tcl_Interp* interp = keys.widgets.interp;
  create_command<table_keys, press_browse_command>(interp, PRESS_BROWSE_COMMAND, keys);
  create_command<table_keys, move_selection_command>(interp, MOVE_SELECTION_COMMAND, keys);
  create_command<table_keys, select_all_command>(interp, SELECT_ALL_COMMAND, keys);
  create_command<table_keys, find_row_command>(interp, FIND_ROW_COMMAND, keys);

  // The same as Space, which ttk binds to this procedure.
  const std::string activate_button = list_text({"ttk::button::activate", "%W"});
  const std::string find_row = list_text({FIND_ROW_COMMAND, "%A", "%s"});
  for (const auto& words : std::initializer_list<std::initializer_list<std::string_view>>{
           {"bind", keys.widgets.browse_button, "<Return>", activate_button},
           {"bind", keys.widgets.browse_button, "<KP_Enter>", activate_button},
           {"bind", keys.widgets.root, "<Control-o>", PRESS_BROWSE_COMMAND},
           {"bind", keys.widgets.root, "<Control-O>", PRESS_BROWSE_COMMAND},
           {"bind", keys.widgets.root, "<Control-a>", SELECT_ALL_COMMAND},
           {"bind", keys.widgets.root, "<Control-A>", SELECT_ALL_COMMAND},
           // Any key the table binds no other way: the bindings above and
           // below are more specific, so they keep their keys.
           {"bind", keys.widgets.treeview, "<KeyPress>", find_row},
       }) {
    if (eval_texts(interp, words) != TCL_OK) return TCL_ERROR;
  }
  for (const key_move& key : KEY_MOVES) {
    const std::string_view event(key.event);
    // <Shift-Up> for <Up>: the same move, extending the selection.
    std::string extend_event = "<Shift-";
    extend_event += event.substr(1);
    if (eval_texts(interp, {"bind", keys.widgets.treeview, key.event,
                            list_text({MOVE_SELECTION_COMMAND, key.how})}) != TCL_OK ||
        eval_texts(interp, {"bind", keys.widgets.treeview, extend_event,
                            list_text({MOVE_SELECTION_COMMAND, key.how, "extend"})}) != TCL_OK) {
      return TCL_ERROR;
    }
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}
