// The Browse flow: asking for a folder, walking it while the window stays
// served, and showing the rows and totals it gave.
#pragma once

#include <tcl.h>

#include <string>
#include <vector>

#include "analysis/folder_scan.h"
#include "app/results_table.h"
#include "app/status_line.h"
#include "app/tcl_objects.h"
#include "app/window_tooltips.h"
#include "app/window_walk.h"
#include "app/window_widgets.h"

// The Browse flow: the parts of the window a Browse works with, how it
// scans and the folder it last walked.
struct browse_flow {
  browse_flow(const window_widgets& window, window_walk& walker, results_table& rows,
              window_tooltips& tip, status_line& line)
      : widgets(window), walk(walker), table(rows), tooltip(tip), status(line) {}

  const window_widgets& widgets;
  window_walk& walk;
  results_table& table;
  window_tooltips& tooltip;
  status_line& status;
  // How a Browse scans the folder; tests put a failing or held scan here.
  scan_function scan = [](const std::string& folder_path, folder_row_list& results,
                          const scan_options& options) {
    return scan_folder(folder_path, results, options);
  };
  // The folder the chooser last answered, for F5; null before the first.
  tcl_ref last_folder;
};

// While a walk runs, the totals' place shows this followed by the folder.
inline constexpr char WALK_LINE_PREFIX[] = "Scanning ";

// The Browse action: asks for a folder with tk_chooseDirectory (opened in
// chooser_start_folder when there is one); on an empty answer changes
// nothing, otherwise walks the folder (walk_and_show).
int analyze_folder(browse_flow& flow);

// Walks folder (as the chooser answered it) and shows the outcome. Takes
// the rows off the table, shows WALK_LINE_PREFIX and the folder in the place
// of the totals (the second label blank) and runs the scan on a thread of
// its own, with the busy cursor showing, while this thread keeps serving the
// window (repaint, moves, resizes, the window system's messages, timers) but
// drops every input event until the event loop is idle again after the
// walk, except Escape, which cancels it: then the rows, totals and sort
// arrow shown before come back, as when the chooser is cancelled. The second
// label shows the walk's progress meanwhile (walk_progress_text). A close
// request during the walk saves the geometry and ends the program there. When the scan succeeds,
// sets both total labels (their tooltip names the folder), refills the table from the new results
// and gives the table the keyboard focus; when it fails (it throws), the previous rows and results
// come back as they were, the window rings its bell, one line goes to standard error and the same
// line, escaped as a row's path is, shows in the place of the totals until the next key, click or
// Browse (status_line); so also when no thread can be started for the scan. Returns TCL_OK, or
// TCL_ERROR with the error in the interpreter's result if a Tk command fails.
int walk_and_show(browse_flow& flow, Tcl_Obj* folder);

// F5: walks the folder the chooser last answered (or the program was
// started on) again, as walk_and_show does; before the first such folder,
// asks for one as analyze_folder does.
int walk_again(browse_flow& flow);

// Starts the window on what the program was given (native path texts, as
// program_arguments gives them). Nothing: changes nothing. One folder: walks
// it as a Browse that chose it would (walk_and_show; F5 then walks it
// again). Anything else (a path that is not a folder, more than one word):
// one line on standard error, the same line in the place of the totals
// (status_line), and the window as with nothing. Returns TCL_OK, or
// TCL_ERROR with the error in the interpreter's result if a Tk command fails.
int start_with_arguments(browse_flow& flow, const std::vector<std::string>& arguments);
