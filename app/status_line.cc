// The message that takes the totals' place until the next action.
#include "app/status_line.h"

#include <tk.h>

namespace {

tcl_ref label_text(Tcl_Interp* interp, const std::string& label) {
  if (eval_texts(interp, {label, "cget", "-text"}) != TCL_OK) return tcl_ref(text_obj(""));
  return tcl_ref(Tcl_GetObjResult(interp));
}

void set_label(Tcl_Interp* interp, const std::string& label, Tcl_Obj* text) {
  eval_words(interp, {text_obj(label), text_obj("configure"), text_obj("-text"), text});
}

// Every event the window handles passes here first: a key or a button
// pressed is the next action, which the message gives way to.
int on_event(ClientData data, XEvent* event) {
  if (event->type == KeyPress || event->type == ButtonPress)
    put_back_totals(*static_cast<status_line*>(data));
  return 0;
}

}  // namespace

void install_status_line(status_line& status) {
  Tk_CreateGenericHandler(on_event, &status);
  // A message longer than the window is wide goes on over more lines
  // rather than past both edges of the centred label.
  const window_widgets& w = status.widgets;
  const tcl_ref result(Tcl_GetObjResult(w.interp));
  std::string wrap = "+";
  wrap += list_text({w.total_file_count_label, "configure", "-wraplength", "%w"});
  eval_texts(w.interp, {"bind", w.table_frame, "<Configure>", wrap});
  Tcl_SetObjResult(w.interp, result.get());
}

void remove_status_line(status_line& status) {
  Tk_DeleteGenericHandler(on_event, &status);
}

void show_status(status_line& status, std::string_view text) {
  Tcl_Interp* interp = status.widgets.interp;
  const tcl_ref result(Tcl_GetObjResult(interp));
  if (!status.shown) {
    status.kept_first = label_text(interp, status.widgets.total_file_count_label);
    status.kept_second = label_text(interp, status.widgets.total_size_label);
    status.shown = true;
  }
  set_label(interp, status.widgets.total_file_count_label, tcl_ref(text_obj(text)).get());
  set_label(interp, status.widgets.total_size_label, tcl_ref(text_obj("")).get());
  Tcl_SetObjResult(interp, result.get());
}

void put_back_totals(status_line& status) {
  if (!status.shown) return;
  status.shown = false;
  Tcl_Interp* interp = status.widgets.interp;
  const tcl_ref result(Tcl_GetObjResult(interp));
  set_label(interp, status.widgets.total_file_count_label, status.kept_first.get());
  set_label(interp, status.widgets.total_size_label, status.kept_second.get());
  status.kept_first = {};
  status.kept_second = {};
  Tcl_SetObjResult(interp, result.get());
}
