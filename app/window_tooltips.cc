// The window's tooltips: where they show, when, and what they say.
#include "app/window_tooltips.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/size_text.h"
#include "app/layout_scale.h"
#include "app/path_text.h"
#include "app/tcl_boundary.h"
#include "app/tcl_objects.h"

namespace {

// Shows one shared tooltip window for table rows, column headings and widgets with a text of their
// own. Tk bindings pass pointer moves to the motion commands, which store the pointer's place,
// work out what lies under it and hand that to rest_on. A change of spot hides the old tooltip and
// starts a timer; when it fires, show_tooltip builds the text, measures it and places the window.
// The kind, target and timer in window_tooltips tie these steps together, and hiding clears all
// three. install_tooltips has to succeed first, as it creates the commands, the window and the
// bindings.
constexpr char MOTION_COMMAND[] = "::folder_analyzer::tooltip_motion";
constexpr char HIDE_COMMAND[] = "::folder_analyzer::tooltip_hide";
constexpr char WIDGET_MOTION_COMMAND[] = "::folder_analyzer::tooltip_widget_motion";
constexpr char TOOLTIP_BACKGROUND[] = "#ffffe0";
constexpr char TOOLTIP_FOREGROUND[] = "#000000";
// Where the tooltip sits from the pointer, and how far it keeps from the
// screen's edges; layout pixels.
constexpr int POINTER_OFFSET_X = 12;
// The offsets keep the window from opening under the pointer, where it would cause a <Leave> on
// the table and so be hidden at once.
constexpr int POINTER_OFFSET_Y = 20;
constexpr int SCREEN_MARGIN = 8;

// column has to equal the table's column id exactly, since that is the name spot_at finds for a
// heading.
struct column_note {
  std::string_view column;
  std::string_view text;
};

// What the numbers mean, said where a reader of the table looks.
constexpr column_note HEADING_NOTES[] = {
    {"Folder",
     "The folder's path. A folder has a row only when it directly holds files;\n"
     "a folder with nothing but subfolders has none."},
    {"File Count",
     "Files directly in this folder, not in its subfolders.\n"
     "A link to a file counts as a file; links to folders are not followed."},
    {"Total Size",
     "Size of the files directly in this folder, not in its subfolders.\n"
     "A link to a file counts at its target's size, a sparse file at its length.\n"
     "1 KB is 1024 bytes."},
};

// The row's three cells, or false when the row is gone or a query failed.
bool row_cells(window_tooltips& tooltip, std::vector<std::string>& cells) {
  Tcl_Interp* interp = tooltip.widgets.interp;
  // The row is looked up again because the table may have changed during the delay, and asking for
  // the values of a missing item would be a Tcl error.
  if (eval_texts(interp, {tooltip.widgets.treeview, "exists", tooltip.target}) != TCL_OK ||
      result_text(interp) != "1" ||
      eval_texts(interp, {tooltip.widgets.treeview, "item", tooltip.target, "-values"}) != TCL_OK) {
    return false;
  }
  // Held because a failed list conversion puts its error in the interpreter's result and would
  // otherwise drop the object being read. At least three cells are demanded as spot_text reads
  // indexes 0 to 2.
  const tcl_ref values(Tcl_GetObjResult(interp));
  return list_texts(interp, values.get(), cells) && cells.size() >= 3;
}

// The largest subfolders of the folder of the row the pointer rests on,
// while the table has the rows' subtree totals.
std::string row_largest_subfolders(const window_tooltips& tooltip) {
  std::size_t row = 0;
  // An index past subtree_totals means there are no totals for this row, and the tooltip then goes
  // without this part.
  if (tooltip.table == nullptr || !row_of_id(*tooltip.table, tooltip.target, row) ||
      row >= tooltip.table->subtree_totals.size()) {
    return {};
  }
  return largest_subfolders_text(tooltip.largest.of_row(row));
}

// "N files, SIZE" for a folder's totals.
std::string files_and_size(const folder_result& totals) {
  return decimal_text(totals.file_count) + (totals.file_count == 1 ? " file, " : " files, ") +
         format_size(totals.total_size);
}

// "N folders" or "1 folder", as a count of what.
std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
  std::string text = decimal_text(count);
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

// The text the tooltip shows for what the pointer rests on; false when there
// is none (the row is gone, a query failed, the widget has no text).
bool spot_text(window_tooltips& tooltip, std::string& text) {
  // The text is made when the tooltip is due, not when the pointer arrives, so it tells the state
  // of the table and the widget texts at that moment.
  switch (tooltip.kind) {
    case window_tooltips::spot::row: {
      std::vector<std::string> cells;
      if (!row_cells(tooltip, cells)) return false;
      std::size_t row = 0;
      // The order of the tests matters: row is set by row_of_id and compared with the size before
      // subtree_totals is indexed below.
      const bool has_subtree = tooltip.table != nullptr &&
                               row_of_id(*tooltip.table, tooltip.target, row) &&
                               row < tooltip.table->subtree_totals.size();
      text = row_tooltip_text(
          cells[0], cells[1], cells[2],
          has_subtree ? subtree_line(tooltip.table->subtree_totals[row]) : std::string());
      text += row_largest_subfolders(tooltip);
      break;
    }
    case window_tooltips::spot::heading:
      text = heading_tooltip_text(tooltip.target);
      break;
    case window_tooltips::spot::widget: {
      const auto found = tooltip.widget_texts.find(tooltip.target);
      if (found == tooltip.widget_texts.end()) return false;
      text = found->second;
      break;
    }
    case window_tooltips::spot::none:
      return false;
  }
  // A heading without a note ends here with an empty text, so no blank tooltip is shown.
  return !text.empty();
}

// Where the tooltip of the given size goes: beside the pointer, inside the
// screen, above the pointer when there is no room below it.
std::string tooltip_position(const window_tooltips& tooltip, long long width, long long height,
                             long long screen_width, long long screen_height) {
  // For example, with scaled values of 8, 12 and 20, a pointer at 1800,1050 on a 1920x1080 screen
  // and a 300x60 tooltip: x is min(1812, 1612) = 1612. y would be 1070, but 1070 + 60 + 8 is
  // beyond 1080, so it becomes 1050 - 60 - 8 = 982 and the result is +1612+982.
  const long long margin = scaled(tooltip.widgets.scale, SCREEN_MARGIN);
  long long x = tooltip.pointer_x + scaled(tooltip.widgets.scale, POINTER_OFFSET_X);
  long long y = tooltip.pointer_y + scaled(tooltip.widgets.scale, POINTER_OFFSET_Y);
  // The outer max wins over the margin: a tooltip too wide for the screen starts at its left edge,
  // so the beginning of the lines stays readable.
  x = std::max(0LL, std::min(x, screen_width - width - margin));
  if (y + height + margin > screen_height) y = std::max(0LL, tooltip.pointer_y - height - margin);
  std::string position = "+";
  position += decimal_text(x);
  position += '+';
  position += decimal_text(y);
  return position;
}

// The timer's work: shows the tooltip of the row under the pointer. A failed
// show leaves the tooltip hidden.
void show_tooltip(window_tooltips& tooltip) {
  // The timer has fired, so its token no longer stands for anything to cancel. kind and target
  // stay set, which lets rest_on ignore further moves on the same spot.
  tooltip.timer = nullptr;
  Tcl_Interp* interp = tooltip.widgets.interp;
  std::string text;
  if (!spot_text(tooltip, text) ||
      eval_texts(interp, {tooltip.label, "configure", "-text", text}) != TCL_OK) {
    return;
  }
  long long width = 0;
  long long height = 0;
  long long screen_width = 0;
  long long screen_height = 0;
  // The label is measured after its new text is set, because its requested size follows the text
  // at once. The toplevel's own size comes later, when the packer has run.
  if (!eval_number(interp, {"winfo", "reqwidth", tooltip.label}, width) ||
      !eval_number(interp, {"winfo", "reqheight", tooltip.label}, height) ||
      !eval_number(interp, {"winfo", "screenwidth", tooltip.toplevel}, screen_width) ||
      !eval_number(interp, {"winfo", "screenheight", tooltip.toplevel}, screen_height)) {
    return;
  }
  const std::string position =
      tooltip_position(tooltip, width, height, screen_width, screen_height);
  // Placed while still withdrawn, so that it does not appear first where the last tooltip was.
  if (eval_texts(interp, {"wm", "geometry", tooltip.toplevel, position}) != TCL_OK ||
      eval_texts(interp, {"wm", "deiconify", tooltip.toplevel}) != TCL_OK) {
    return;
  }
  eval_texts(interp, {"raise", tooltip.toplevel});
}

// What of the table is at x y (texts of its coordinates): a row, by its id,
// a heading, by its column id, or none.
int spot_at(window_tooltips& tooltip, Tcl_Obj* x, Tcl_Obj* y, window_tooltips::spot& kind,
            std::string& name) {
  Tcl_Interp* interp = tooltip.widgets.interp;
  // This object serves several commands. Without a reference of its own it would be freed when the
  // first eval_words lets go of its words.
  const tcl_ref tree(text_obj(tooltip.widgets.treeview));
  // Both outputs are reset before the first query, so regions other than cells and headings, such
  // as a separator, count as no spot.
  kind = window_tooltips::spot::none;
  name.clear();
  if (eval_words(interp, {tree.get(), text_obj("identify"), text_obj("region"), x, y}) != TCL_OK)
    return TCL_ERROR;
  // Copied now, as the next command replaces the interpreter's result.
  const std::string region = result_text(interp);
  if (region == "cell") {
    if (eval_words(interp, {tree.get(), text_obj("identify"), text_obj("row"), x, y}) != TCL_OK)
      return TCL_ERROR;
    kind = window_tooltips::spot::row;
  } else if (region == "heading") {
    // identify gives the column's display number (#1); its id is the name.
    if (eval_words(interp, {tree.get(), text_obj("identify"), text_obj("column"), x, y}) !=
            TCL_OK ||
        eval_words(interp, {tree.get(), text_obj("column"), tcl_ref(Tcl_GetObjResult(interp)).get(),
                            text_obj("-id")}) != TCL_OK) {
      return TCL_ERROR;
    }
    kind = window_tooltips::spot::heading;
  } else {
    return TCL_OK;
  }
  name = result_text(interp);
  // An empty id names nothing to describe, so it is treated like empty space.
  if (name.empty()) kind = window_tooltips::spot::none;
  return TCL_OK;
}

// The pointer now rests on kind name: a new tooltip is due after the delay.
void rest_on(window_tooltips& tooltip, window_tooltips::spot kind, std::string name) {
  // Motion events come in a stream; restarting the delay for each would keep a tooltip from
  // showing until the pointer stood still. After a hide the target is empty, so the next move over
  // the same spot passes this test and starts a new delay.
  if (kind == tooltip.kind && name == tooltip.target) return;
  // Has to come before the new kind and target are stored, since it clears both. It also cancels
  // the pending timer, so at most one is running.
  hide_tooltip(tooltip);
  tooltip.kind = kind;
  tooltip.target = std::move(name);
  if (kind != window_tooltips::spot::none) {
    // The timer keeps the address of tooltip, so tooltip must stay in place until the timer fires
    // or cancel_tooltip removes it.
    tooltip.timer = Tcl_CreateTimerHandler(TOOLTIP_DELAY_MS,
                                           callback_entry<window_tooltips, show_tooltip>, &tooltip);
  }
}

bool read_pointer(Tcl_Interp* interp, Tcl_Obj* x, Tcl_Obj* y, window_tooltips& tooltip) {
  int root_x = 0;
  int root_y = 0;
  // Both texts are converted before either is stored, so a bad second number leaves the last
  // pointer position whole.
  if (Tcl_GetIntFromObj(interp, x, &root_x) != TCL_OK ||
      Tcl_GetIntFromObj(interp, y, &root_y) != TCL_OK) {
    return false;
  }
  tooltip.pointer_x = root_x;
  tooltip.pointer_y = root_y;
  return true;
}

// tooltip_motion x y root_x root_y: the pointer moved over the table.
int motion_command(window_tooltips& tooltip, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 4, "x y root_x root_y")) return TCL_ERROR;
  window_tooltips::spot kind = window_tooltips::spot::none;
  std::string name;
  // The pointer is stored even if the spot turns out to be the same. The tooltip therefore opens
  // beside the pointer's latest place, not where it entered the row.
  if (!read_pointer(interp, arguments[2], arguments[3], tooltip) ||
      spot_at(tooltip, arguments[0], arguments[1], kind, name) != TCL_OK) {
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  rest_on(tooltip, kind, std::move(name));
  return TCL_OK;
}

// tooltip_widget_motion widget root_x root_y: the pointer moved over a
// widget that may explain itself.
int widget_motion_command(window_tooltips& tooltip, Tcl_Interp* interp,
                          command_arguments arguments) {
  if (!has_arguments(interp, arguments, 3, "widget root_x root_y")) return TCL_ERROR;
  if (!read_pointer(interp, arguments[1], arguments[2], tooltip)) return TCL_ERROR;
  const std::string_view widget = obj_text(arguments[0]);
  const auto found = tooltip.widget_texts.find(widget);
  // A widget with no text, or an empty one, counts as no spot, which also takes down a tooltip
  // left from elsewhere.
  const bool has_text = found != tooltip.widget_texts.end() && !found->second.empty();
  rest_on(tooltip, has_text ? window_tooltips::spot::widget : window_tooltips::spot::none,
          has_text ? std::string(widget) : std::string());
  return TCL_OK;
}

int hide_command(window_tooltips& tooltip, Tcl_Interp* interp, command_arguments arguments) {
  if (!has_arguments(interp, arguments, 0, nullptr)) return TCL_ERROR;
  hide_tooltip(tooltip);
  return TCL_OK;
}

}  // namespace

std::string_view heading_tooltip_text(std::string_view column) {
  // The match is exact and case-sensitive. The view returned points at a string literal and stays
  // valid for the whole run; an unknown column gives an empty one.
  for (const column_note& note : HEADING_NOTES) {
    if (note.column == column) return note.text;
  }
  return {};
}

std::string subtree_line(const folder_result& subtree) {
  return "with its subfolders: " + decimal_text(subtree.file_count) +
         (subtree.file_count == 1 ? " file, " : " files, ") + format_size(subtree.total_size);
}

// The cells are used as the table shows them, without new formatting. The subtree line is
// optional, so the text has three lines, or four with it.
std::string row_tooltip_text(std::string_view path, std::string_view file_count,
                             std::string_view size_text, std::string_view subtree) {
  std::string text(path);
  text += "\nFile Count: ";
  text += file_count;
  text += "\nTotal Size: ";
  text += size_text;
  if (!subtree.empty()) {
    text += '\n';
    text += subtree;
  }
  return text;
}

std::string totals_tooltip_text(std::string_view folder, const scan_totals& totals) {
  std::string text = TOTALS_TOOLTIP_PREFIX;
  text += folder;
  text += '\n';
  // The braces build a folder_result from the scan's totals, count first and size second, so that
  // the whole scan is worded like a row's subtree.
  text += subtree_line({totals.total_file_count, totals.total_size});
  return text;
}

std::string largest_subfolders_text(std::span<const ranked_subfolder> largest) {
  if (largest.empty()) return {};
  // The text starts with a line break because it is appended to a finished row tooltip; an empty
  // list adds nothing, not even the heading.
  std::string text = "\nLargest subfolders:";
  for (const ranked_subfolder& subfolder : largest) {
    text += "\n  ";
    text += display_text(subfolder.folder->name);
    text += ": ";
    text += files_and_size(subfolder.totals);
  }
  return text;
}

// For 7 folders of which 5 paths are kept, and 1 file with its path, the first line is "Left out:
// 7 folders that could not be read, 1 file whose size could not be read". The 5 folder paths
// follow, then "and 2 more folders", then the file's path.
std::string left_out_text(const left_out_list& left_out) {
  if (left_out.empty()) return {};
  std::string text = "\nLeft out: ";
  if (left_out.folder_count > 0) {
    text += counted(left_out.folder_count, "folder that could not be read",
                    "folders that could not be read");
    if (left_out.file_count > 0) text += ", ";
  }
  if (left_out.file_count > 0) {
    text += counted(left_out.file_count, "file whose size could not be read",
                    "files whose size could not be read");
  }
  const auto list = [&text](const std::vector<std::string>& paths, std::uint64_t count,
                            std::string_view one_more, std::string_view more) {
    for (const std::string& path : paths) {
      text += "\n  ";
      text += display_text(path);
    }
    // The counts can exceed the paths kept. The test drops a line saying "and 0 more" and keeps
    // the unsigned subtraction from wrapping around.
    if (count > paths.size()) {
      text += "\n  and ";
      text += counted(count - paths.size(), one_more, more);
    }
  };
  list(left_out.folder_paths, left_out.folder_count, "more folder", "more folders");
  list(left_out.file_paths, left_out.file_count, "more file", "more files");
  return text;
}

// Only forgets the spot and the pending timer. It runs no Tcl command, so a tooltip already on
// screen stays there; hide_tooltip takes it down as well.
void cancel_tooltip(window_tooltips& tooltip) {
  if (tooltip.timer != nullptr) Tcl_DeleteTimerHandler(tooltip.timer);
  tooltip.timer = nullptr;
  tooltip.kind = window_tooltips::spot::none;
  tooltip.target.clear();
}

void hide_tooltip(window_tooltips& tooltip) {
  cancel_tooltip(tooltip);
  Tcl_Interp* interp = tooltip.widgets.interp;
  // Withdrawing the window overwrites the interpreter's result. The old one is held and put back,
  // so hiding can happen in the middle of other work without losing its result or error text. A
  // failed withdraw goes unreported for the same reason.
  const tcl_ref result(Tcl_GetObjResult(interp));
  eval_texts(interp, {"wm", "withdraw", tooltip.toplevel});
  Tcl_SetObjResult(interp, result.get());
}

int install_tooltips(window_tooltips& tooltip, std::initializer_list<std::string_view> widgets) {
  Tcl_Interp* interp = tooltip.widgets.interp;
  // The commands exist before any binding names them, so no event can reach a missing one.
  create_command<window_tooltips, motion_command>(interp, MOTION_COMMAND, tooltip);
  create_command<window_tooltips, hide_command>(interp, HIDE_COMMAND, tooltip);
  create_command<window_tooltips, widget_motion_command>(interp, WIDGET_MOTION_COMMAND, tooltip);
  long long screen_width = 0;
  if (!eval_number(interp, {"winfo", "screenwidth", tooltip.widgets.root}, screen_width))
    return TCL_ERROR;
  // A screen 1920 wide with a scaled margin of 8 gives 1904. The lower bound of 1 matters because
  // Tk takes a wrap length of 0 or less as no wrapping at all.
  const std::string wrap_length = decimal_text(
      std::max(1LL, screen_width - 2LL * scaled(tooltip.widgets.scale, SCREEN_MARGIN)));
  // These texts are named variables because the word lists below hold only views of them.
  const std::string pad_x = decimal_text(scaled(tooltip.widgets.scale, 4));
  const std::string pad_y = decimal_text(scaled(tooltip.widgets.scale, 2));
  const std::string hide_script = HIDE_COMMAND;
  // Tk fills in the fields at each event: %x and %y within the widget, to identify the spot, %X
  // and %Y on the screen, to place the window. Their order is the one motion_command reads.
  const std::string motion_script = list_text({MOTION_COMMAND, "%x", "%y", "%X", "%Y"});
  // The order counts: the toplevel is withdrawn and freed from the window manager's frame before
  // it can be mapped. Its dark background shows through the label's packing of 1 pixel as a thin
  // border. The key binding is on the root because widgets pass their events on to their
  // toplevel's bindings by default.
  for (const auto& words : std::initializer_list<std::initializer_list<std::string_view>>{
           {"toplevel", tooltip.toplevel, "-background", TOOLTIP_FOREGROUND},
           {"wm", "withdraw", tooltip.toplevel},
           {"wm", "overrideredirect", tooltip.toplevel, "1"},
           {"label", tooltip.label, "-justify", "left", "-anchor", "w", "-font", "Helvetica 10",
            "-background", TOOLTIP_BACKGROUND, "-foreground", TOOLTIP_FOREGROUND, "-padx", pad_x,
            "-pady", pad_y, "-wraplength", wrap_length},
           {"pack", tooltip.label, "-padx", "1", "-pady", "1"},
           {"bind", tooltip.widgets.treeview, "<Motion>", motion_script},
           {"bind", tooltip.widgets.treeview, "<Leave>", hide_script},
           {"bind", tooltip.widgets.treeview, "<ButtonPress>", hide_script},
           {"bind", tooltip.widgets.treeview, "<MouseWheel>", hide_script},
           {"bind", tooltip.widgets.root, "<KeyPress>", hide_script},
       }) {
    if (eval_texts(interp, words) != TCL_OK) return TCL_ERROR;
  }
  const std::string widget_motion_script = list_text({WIDGET_MOTION_COMMAND, "%W", "%X", "%Y"});
  // A bind replaces the script the widget had for that event, so naming the treeview here would
  // cut off its row and heading tooltips.
  for (std::string_view widget : widgets) {
    if (eval_texts(interp, {"bind", widget, "<Motion>", widget_motion_script}) != TCL_OK ||
        eval_texts(interp, {"bind", widget, "<Leave>", hide_script}) != TCL_OK ||
        eval_texts(interp, {"bind", widget, "<ButtonPress>", hide_script}) != TCL_OK) {
      return TCL_ERROR;
    }
  }
  // Clears what the last bind or query left, so that success comes with an empty result.
  Tcl_ResetResult(interp);
  return TCL_OK;
}
