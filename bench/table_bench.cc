// table_bench [ROWS...]
//
// Times the results table under a real X display: filling it through
// populate_treeview and sorting each column both ways as a heading click
// does, next to raw Tk insertion of rows of the same shape from a Tcl loop.
// Each sort is timed by phase: ordering the rows in the program, setting the
// new order in the tree view, moving the arrow, and the repaint that follows;
// wall and CPU time. Each measurement runs in a child process of its own, so
// that its peak resident memory (from wait4) is its own. Default row counts:
// 100000 and 1000000.
#include <sys/resource.h>
#include <sys/wait.h>
#include <tcl.h>
#include <tk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/column_sort.h"
#include "app/main_window.h"
#include "app/tcl_objects.h"
#include "bench/stopwatch.h"

namespace {

main_window* start_window() {
  Tcl_Interp* interp = Tcl_CreateInterp();
  if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) {
    std::fprintf(stderr, "table_bench: %s\n", Tcl_GetStringResult(interp));
    std::exit(1);
  }
  main_window* window = build_main_window(interp);
  if (window == nullptr) {
    std::fprintf(stderr, "table_bench: %s\n", Tcl_GetStringResult(interp));
    std::exit(1);
  }
  Tcl_Eval(interp, "update");
  return window;
}

// Folder paths of a plausible depth, counts and sizes that repeat, as in a
// real tree; the same shape as the raw Tk loop below.
void fill_results(main_window& window, long rows) {
  window.table.directory_results.clear();
  for (long i = 0; i < rows; ++i) {
    folder_result result;
    result.file_count = static_cast<std::uint64_t>(i % 977);
    result.total_size = static_cast<std::uint64_t>((i * 7919) % 1000003) * 1024U +
                        static_cast<std::uint64_t>(i % 1000);
    window.table.directory_results.add(
        "/home/user/projects/data/folder" + std::to_string(i) + "/sub", result);
  }
}

void run_raw(long rows) {
  main_window* window = start_window();
  Tcl_Interp* interp = window->interp;
  Tcl_SetVar2Ex(interp, "rows", nullptr, Tcl_NewWideIntObj(rows), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp, "tree", nullptr, text_obj(window->treeview), TCL_GLOBAL_ONLY);
  const stopwatch watch;
  const int status =
      Tcl_Eval(interp,
               "proc fill {tree rows} {\n"
               "  for {set i 0} {$i < $rows} {incr i} {\n"
               "    $tree insert {} end -values [list /home/user/projects/data/folder$i/sub"
               " [expr {$i % 977}] [expr {($i * 7919) % 1000003}].[expr {$i % 100}] KB]\n"
               "  }\n"
               "}\n"
               "fill $tree $rows");
  const timing fill = watch.elapsed();
  if (status != TCL_OK) std::fprintf(stderr, "table_bench: %s\n", Tcl_GetStringResult(interp));
  std::printf("%-34s %9.3f s wall %9.3f s cpu\n", "raw Tk insert (Tcl loop)", fill.wall, fill.cpu);
}

void fail(Tcl_Interp* interp) {
  std::fprintf(stderr, "table_bench: %s\n", Tcl_GetStringResult(interp));
}

void run_populate(long rows, bool sort) {
  main_window* window = start_window();
  Tcl_Interp* interp = window->interp;
  fill_results(*window, rows);
  const timing fill = timed([&] {
    if (populate_treeview(window->table) != TCL_OK) fail(interp);
  });
  std::printf("%-34s %9.3f s wall %9.3f s cpu\n", "populate_treeview", fill.wall, fill.cpu);
  if (!sort) return;
  Tcl_Eval(interp, "update");
  std::printf("%-24s %8s %8s %8s %8s %8s %8s\n", "sort (s)", "order", "reorder", "arrow", "repaint",
              "wall", "cpu");
  for (std::size_t index = 0; index < COLUMN_COUNT; ++index) {
    const auto col = static_cast<table_column>(index);
    const char* const id = COLUMN_IDS[index];
    for (const bool reverse : {false, true}) {
      // The steps of sort_column, with the repaint the event loop does next.
      stopwatch watch;
      const stopwatch total = watch;
      std::vector<std::uint32_t> order = sorted_order(window->table, col, reverse);
      const double order_time = watch.lap().wall;
      if (show_order(window->table, std::move(order)) != TCL_OK) fail(interp);
      const double reorder_time = watch.lap().wall;
      if (show_sort_arrow(window->table, col, reverse) != TCL_OK) fail(interp);
      const double arrow_time = watch.lap().wall;
      if (Tcl_Eval(interp, "update idletasks") != TCL_OK) fail(interp);
      const double repaint_time = watch.lap().wall;
      const timing all_steps = total.elapsed();
      const std::string label = std::string(id) + (reverse ? " desc" : " asc");
      std::printf("%-24s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", label.c_str(), order_time,
                  reorder_time, arrow_time, repaint_time, all_steps.wall, all_steps.cpu);
    }
  }
  // The same clicks through the heading command, as the user makes them.
  for (const char* column : COLUMN_IDS) {
    for (const char* direction : {"asc", "desc"}) {
      const stopwatch watch;
      const tcl_ref command(sort_heading_command(column));
      if (Tcl_EvalObjEx(interp, command.get(), TCL_EVAL_GLOBAL) != TCL_OK) fail(interp);
      const timing click = watch.elapsed();
      if (Tcl_Eval(interp, "update idletasks") != TCL_OK) fail(interp);
      const timing with_repaint = watch.elapsed();
      const std::string label = std::string("click ") + column + " " + direction;
      std::printf("%-24s sort %6.3f s wall %6.3f s cpu; with repaint %6.3f s wall %6.3f s cpu\n",
                  label.c_str(), click.wall, click.cpu, with_repaint.wall, with_repaint.cpu);
    }
  }
}

// Runs one measurement in a child and prints the child's peak memory.
void in_child(const char* title, const std::function<void()>& measurement) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    Tcl_FindExecutable(nullptr);
    measurement();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::printf("  %s: child failed\n", title);
    return;
  }
  std::printf("%-34s %9.1f MB\n", "  peak resident memory",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> row_counts;
  for (int i = 1; i < argc; ++i) row_counts.push_back(std::atol(argv[i]));
  if (row_counts.empty()) row_counts = {100000, 1000000};
  for (const long rows : row_counts) {
    std::printf("== %ld rows\n", rows);
    in_child("raw", [rows] { run_raw(rows); });
    in_child("populate", [rows] { run_populate(rows, false); });
    in_child("populate and sort", [rows] { run_populate(rows, true); });
  }
  return 0;
}
