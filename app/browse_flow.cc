// The Browse flow: the chooser, the walk's line in the place of the totals,
// the walk, and what the window shows after it (new rows and totals, or the
// earlier ones back when the walk failed).
#include "app/browse_flow.h"

#include <string>
#include <utility>

#include "analysis/size_text.h"
#include "app/path_text.h"
#include "app/start_folder.h"
#include "app/tcl_boundary.h"

namespace {

// Shows the busy cursor on the root window; returns the cursor it had.
tcl_ref show_busy_cursor(browse_flow& flow) {
  Tcl_Interp* interp = flow.widgets.interp;
  tcl_ref previous(text_obj(""));
  if (eval_texts(interp, {flow.widgets.root, "cget", "-cursor"}) == TCL_OK)
    previous = tcl_ref(Tcl_GetObjResult(interp));
  eval_texts(interp, {flow.widgets.root, "configure", "-cursor", "watch"});
  Tcl_ResetResult(interp);
  return previous;
}

void restore_cursor(browse_flow& flow, const tcl_ref& previous) {
  eval_words(flow.widgets.interp, {text_obj(flow.widgets.root), text_obj("configure"),
                                   text_obj("-cursor"), previous.get()});
  Tcl_ResetResult(flow.widgets.interp);
}

// What the window showed before a Browse took its rows off the table.
struct shown_results {
  tcl_ref rows;
  tcl_ref count_text;
  tcl_ref size_text;
};

int result_into(Tcl_Interp* interp, int status, tcl_ref& into) {
  if (status == TCL_OK) into = tcl_ref(Tcl_GetObjResult(interp));
  return status;
}

// Takes the rows off the table without deleting them and blanks both labels.
int take_off_results(browse_flow& flow, shown_results& shown) {
  Tcl_Interp* interp = flow.widgets.interp;
  if (result_into(interp, eval_texts(interp, {flow.widgets.treeview, "children", ""}),
                  shown.rows) != TCL_OK ||
      result_into(interp,
                  eval_texts(interp, {flow.widgets.total_file_count_label, "cget", "-text"}),
                  shown.count_text) != TCL_OK ||
      result_into(interp, eval_texts(interp, {flow.widgets.total_size_label, "cget", "-text"}),
                  shown.size_text) != TCL_OK ||
      eval_texts(interp, {flow.widgets.treeview, "children", "", ""}) != TCL_OK ||
      eval_texts(interp, {flow.widgets.total_file_count_label, "configure", "-text", ""}) !=
          TCL_OK ||
      eval_texts(interp, {flow.widgets.total_size_label, "configure", "-text", ""}) != TCL_OK) {
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

int restore_results(browse_flow& flow, const shown_results& shown) {
  Tcl_Interp* interp = flow.widgets.interp;
  const tcl_ref tree(text_obj(flow.widgets.treeview));
  const tcl_ref configure(text_obj("configure"));
  const tcl_ref text_option(text_obj("-text"));
  if (eval_words(interp, {tree.get(), text_obj("children"), text_obj(""), shown.rows.get()}) !=
          TCL_OK ||
      eval_words(interp, {text_obj(flow.widgets.total_file_count_label), configure.get(),
                          text_option.get(), shown.count_text.get()}) != TCL_OK ||
      eval_words(interp, {text_obj(flow.widgets.total_size_label), configure.get(),
                          text_option.get(), shown.size_text.get()}) != TCL_OK) {
    return TCL_ERROR;
  }
  Tcl_ResetResult(interp);
  return TCL_OK;
}

}  // namespace

int walk_and_show(browse_flow& flow, Tcl_Obj* folder) {
  Tcl_Interp* interp = flow.widgets.interp;
  // A script run by a timer during a walk may come here itself.
  if (flow.walk.walking) return TCL_OK;
  hide_tooltip(flow.tooltip);
  put_back_totals(flow.status);
  // The old rows are kept aside until the new ones are ready, so that a
  // failed scan can put them back.
  shown_results previous;
  if (take_off_results(flow, previous) != TCL_OK) return TCL_ERROR;

  // One fixed line in the totals' place says what the walk is doing.
  const tcl_ref walk_line(text_obj(WALK_LINE_PREFIX));
  Tcl_AppendObjToObj(walk_line.get(), folder);
  if (eval_words(interp, {text_obj(flow.widgets.total_file_count_label), text_obj("configure"),
                          text_obj("-text"), walk_line.get()}) != TCL_OK) {
    restore_results(flow, previous);
    return TCL_ERROR;
  }

  const tcl_ref cursor = show_busy_cursor(flow);
  walk_outcome walked = run_walk(flow.walk, flow.scan, native_path(folder));
  restore_cursor(flow, cursor);
  if (walked.cancelled) return restore_results(flow, previous);
  if (!walked.failure.empty()) {
    report_line(walked.failure);
    eval_texts(interp, {"bell", "-displayof", flow.widgets.root});
    if (restore_results(flow, previous) != TCL_OK) return TCL_ERROR;
    // Said where the totals were, until the next key, click or Browse.
    show_status(flow.status, display_text(walked.failure));
    return TCL_OK;
  }
  const scan_totals totals = walked.totals;
  flow.table.directory_results = std::move(walked.results);
  if (eval_words(interp, {text_obj(flow.widgets.treeview), text_obj("delete"),
                          previous.rows.get()}) != TCL_OK)
    return TCL_ERROR;
  previous = {};

  const std::string count_text = "Total file count: " + decimal_text(totals.total_file_count);
  const std::string size_text = "Total size: " + format_size(totals.total_size);
  if (eval_texts(interp, {flow.widgets.total_file_count_label, "configure", "-text", count_text}) !=
          TCL_OK ||
      eval_texts(interp, {flow.widgets.total_size_label, "configure", "-text", size_text}) !=
          TCL_OK) {
    return TCL_ERROR;
  }
  // The totals are of the folder as the chooser gave it.
  const std::string totals_note = totals_tooltip_text(obj_text(folder), totals) +
                                  largest_subfolders_text(walked.largest.of_top()) +
                                  left_out_text(totals.left_out);
  for (const std::string* label :
       {&flow.widgets.total_file_count_label, &flow.widgets.total_size_label})
    flow.tooltip.widget_texts[*label] = totals_note;
  if (populate_treeview(flow.table) != TCL_OK) return TCL_ERROR;
  flow.table.subtree_totals = std::move(walked.subtree);
  flow.tooltip.largest = std::move(walked.largest);
  // The keys act on the new rows at once.
  return eval_texts(interp, {"focus", flow.widgets.treeview});
}

int analyze_folder(browse_flow& flow) {
  Tcl_Interp* interp = flow.widgets.interp;
  // A script run by a timer during a walk may call the command itself.
  if (flow.walk.walking) return TCL_OK;
  hide_tooltip(flow.tooltip);
  // No -mustexist: under a UTF-8 locale Tcl cannot see a folder whose name
  // is not UTF-8, and the chooser would refuse it. A mistyped path is not
  // taken for an empty folder all the same: the scan fails on it.
  const std::string start_folder = chooser_start_folder();
  const int chosen = start_folder.empty()
                         ? eval_texts(interp, {"tk_chooseDirectory"})
                         : eval_texts(interp, {"tk_chooseDirectory", "-initialdir", start_folder});
  if (chosen != TCL_OK) return TCL_ERROR;
  const tcl_ref answer(Tcl_GetObjResult(interp));
  Tcl_ResetResult(interp);
  if (obj_text(answer.get()).empty()) return TCL_OK;

  flow.last_folder = answer;
  return walk_and_show(flow, answer.get());
}

int walk_again(browse_flow& flow) {
  // Nothing to walk again yet: F5 asks for a folder, as Browse does.
  if (flow.last_folder.get() == nullptr) return analyze_folder(flow);
  const tcl_ref folder = flow.last_folder;
  return walk_and_show(flow, folder.get());
}

int start_with_arguments(browse_flow& flow, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return TCL_OK;
  std::string problem;
  if (arguments.size() > 1)
    problem =
        "Expected one folder to analyze, got " + decimal_text(arguments.size()) + " arguments";
  else if (!is_folder(arguments.front()))
    problem = "Not a folder: \"" + display_text(arguments.front()) + "\"";
  if (!problem.empty()) {
    report_line(problem);
    show_status(flow.status, problem);
    return TCL_OK;
  }
  flow.last_folder = tcl_ref(path_obj(arguments.front()));
  const tcl_ref folder = flow.last_folder;
  return walk_and_show(flow, folder.get());
}
