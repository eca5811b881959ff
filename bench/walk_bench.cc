// walk_bench [FOLDER [ROUNDS]]
//
// Times a Browse of FOLDER (default /usr) through the window's button, whose
// walk runs on its own thread while the window thread serves the window
// system, against the same walk and table fill run straight on the window
// thread, as a handler that blocks the event loop does. The two alternate
// round by round (default 7 rounds each); the output gives the median wall
// and CPU times (CPU of the whole process, every thread) and their ratios.
// Run it under an X display (scripts/with-display.sh).
#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/tcl_objects.h"
#include "bench/stopwatch.h"

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void check(Tcl_Interp* interp, int status) {
  if (status == TCL_OK) return;
  std::fprintf(stderr, "walk_bench: %s\n", Tcl_GetStringResult(interp));
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/usr";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  Tcl_FindExecutable(argv[0]);
  Tcl_Interp* interp = Tcl_CreateInterp();
  main_window* window = nullptr;
  if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK ||
      (window = build_main_window(interp)) == nullptr) {
    std::fprintf(stderr, "walk_bench: %s\n", Tcl_GetStringResult(interp));
    return 1;
  }
  Tcl_SetVar2Ex(interp, "chosen_folder", nullptr, text_obj(folder), TCL_GLOBAL_ONLY);
  check(interp, Tcl_Eval(interp, "proc tk_chooseDirectory {args} {return $::chosen_folder}"));
  check(interp, eval_texts(interp, {"update"}));

  std::vector<double> threaded_wall, threaded_cpu, blocking_wall, blocking_cpu;
  std::size_t rows = 0;
  for (int round = 0; round < rounds; ++round) {
    const timing threaded = timed([&] {
      check(interp, eval_texts(interp, {window->browse_button, "invoke"}));
      check(interp, eval_texts(interp, {"update", "idletasks"}));
    });
    const timing blocking = timed([&] {
      folder_row_list results;
      scan_folder(folder, results);
      window->table.directory_results = std::move(results);
      check(interp, populate_treeview(window->table));
      check(interp, eval_texts(interp, {"update", "idletasks"}));
    });
    rows = window->table.order.size();
    threaded_wall.push_back(threaded.wall);
    threaded_cpu.push_back(threaded.cpu);
    blocking_wall.push_back(blocking.wall);
    blocking_cpu.push_back(blocking.cpu);
    std::printf(
        "round %d: walk on its own thread %.3f s wall %.3f s cpu; "
        "on the window thread %.3f s wall %.3f s cpu\n",
        round + 1, threaded.wall, threaded.cpu, blocking.wall, blocking.cpu);
  }
  std::printf("%s, %zu rows, %d rounds each, medians:\n", folder.c_str(), rows, rounds);
  std::printf("  walk on its own thread:  %.3f s wall %.3f s cpu\n", median(threaded_wall),
              median(threaded_cpu));
  std::printf("  on the window thread:    %.3f s wall %.3f s cpu\n", median(blocking_wall),
              median(blocking_cpu));
  std::printf("  ratio (own thread / window thread): %.3f wall, %.3f cpu\n",
              median(threaded_wall) / median(blocking_wall),
              median(threaded_cpu) / median(blocking_cpu));
  Tcl_DeleteInterp(interp);
  return 0;
}
