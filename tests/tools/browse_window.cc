// browse_window [--scaling S] [--sort COLUMN]... [--hover ROW] [--hover-heading COLUMN]
//               [--hover-totals] [--walk-delay SECONDS] [--quit] FOLDER [GEOMETRY]
//
// Opens the main window, presses "Browse Folder" with the directory chooser
// answering FOLDER, and runs the event loop until the window is closed. For
// screenshots and manual checks under Xvfb, where no one can use the chooser.
//   --scaling S    sets `tk scaling` (pixels per point; 1.3333 is 96 dpi,
//                  2.6667 is 192 dpi) before the window is built
//   --sort COLUMN  clicks the heading COLUMN after the Browse (give it twice
//                  for descending order)
//   --hover ROW    moves the pointer onto row ROW (0 is the first) once the
//                  window is shown, so that the row's tooltip appears
//   --hover-heading COLUMN  the same onto the heading of COLUMN
//   --hover-totals          the same onto the total file count
//   --walk-delay SECONDS  makes the walk wait that long before it scans, as
//                  a walk of a huge tree would take: the window must stay
//                  alive meanwhile. The Browse is then pressed a second
//                  after the window shows, from the event loop, as a person
//                  would press it, and the walk prints "walk started" on
//                  standard output as it begins.
//   --quit         once the rows are shown (and sorted), prints the seconds
//                  from the press to the window drawn ("browse: S s") and
//                  those of the walk alone ("walk: S s"), and exits, for a
//                  benchmark that measures the Browse.
// GEOMETRY (such as 800x600+0+0) is requested after start-up.
#include <tcl.h>
#include <tk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "app/tcl_objects.h"

namespace {

constexpr int HOVER_AFTER_MS = 700;

struct hover_request {
  main_window* window;
  int row;
  std::string heading;
  bool totals = false;
};

bool list_numbers(Tcl_Interp* interp, Tcl_Obj* list, std::vector<int>& numbers) {
  int count = 0;
  Tcl_Obj** elements = nullptr;
  if (Tcl_ListObjGetElements(interp, list, &count, &elements) != TCL_OK) return false;
  numbers.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    if (Tcl_GetIntFromObj(interp, elements[i], &numbers[static_cast<std::size_t>(i)]) != TCL_OK)
      return false;
  }
  return true;
}

// Warps the pointer to x y of widget: the window sees a real pointer
// motion, as when a person moves the mouse there.
void warp_to(Tcl_Interp* interp, const std::string& widget, long long x, long long y) {
  if (eval_texts(interp, {"event", "generate", widget, "<Motion>", "-warp", "1", "-x",
                          std::to_string(x), "-y", std::to_string(y)}) != TCL_OK) {
    std::fprintf(stderr, "browse_window: %s\n", Tcl_GetStringResult(interp));
  }
}

// Onto the middle of a heading, or of the total file count label.
void hover_heading_or_totals(const hover_request& request) {
  Tcl_Interp* interp = request.window->interp;
  const std::string& tree = request.window->treeview;
  if (request.totals) {
    const std::string& label = request.window->total_file_count_label;
    long long width = 0;
    long long height = 0;
    if (eval_number(interp, {"winfo", "width", label}, width) &&
        eval_number(interp, {"winfo", "height", label}, height)) {
      warp_to(interp, label, width / 2, height / 2);
    }
    return;
  }
  long long x = 0;
  for (const char* column : COLUMN_IDS) {
    long long width = 0;
    if (!eval_number(interp, {tree, "column", column, "-width"}, width)) return;
    if (request.heading == column) {
      warp_to(interp, tree, x + width / 2, request.window->row_height / 2);
      return;
    }
    x += width;
  }
  std::fprintf(stderr, "browse_window: no column %s\n", request.heading.c_str());
}

// Warps the pointer onto the middle of the row's Folder cell.
void hover_row(ClientData data) {
  const auto& request = *static_cast<hover_request*>(data);
  if (request.totals || !request.heading.empty()) {
    hover_heading_or_totals(request);
    return;
  }
  Tcl_Interp* interp = request.window->interp;
  const std::string& tree = request.window->treeview;
  if (eval_texts(interp, {tree, "children", ""}) != TCL_OK) return;
  const tcl_ref rows(Tcl_GetObjResult(interp));
  Tcl_Obj* row = nullptr;
  if (Tcl_ListObjIndex(interp, rows.get(), request.row, &row) != TCL_OK || row == nullptr) {
    std::fprintf(stderr, "browse_window: no row %d\n", request.row);
    return;
  }
  const tcl_ref row_id(row);
  if (eval_words(interp, {text_obj(tree), text_obj("see"), row_id.get()}) != TCL_OK ||
      eval_texts(interp, {"update", "idletasks"}) != TCL_OK ||
      eval_words(interp, {text_obj(tree), text_obj("bbox"), row_id.get(), text_obj("Folder")}) !=
          TCL_OK) {
    std::fprintf(stderr, "browse_window: %s\n", Tcl_GetStringResult(interp));
    return;
  }
  std::vector<int> box;
  if (!list_numbers(interp, Tcl_GetObjResult(interp), box) || box.size() != 4) return;
  warp_to(interp, tree, box[0] + box[2] / 2, box[1] + box[3] / 2);
}

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--scaling S] [--sort COLUMN]... [--hover ROW] [--hover-heading COLUMN] "
               "[--hover-totals] [--walk-delay SECONDS] [--quit] FOLDER [GEOMETRY]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scaling;
  std::vector<std::string> sorts;
  int hover = -1;
  std::string hover_heading;
  bool hover_totals = false;
  bool quit = false;
  int walk_delay = 0;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--hover-totals") {
      hover_totals = true;
    } else if (arg == "--quit") {
      quit = true;
    } else if ((arg == "--scaling" || arg == "--sort" || arg == "--hover" ||
                arg == "--hover-heading" || arg == "--walk-delay") &&
               i + 1 < argc) {
      const char* value = argv[++i];
      if (arg == "--walk-delay") walk_delay = std::atoi(value);
      if (arg == "--scaling") scaling = value;
      if (arg == "--sort") sorts.emplace_back(value);
      if (arg == "--hover") hover = std::atoi(value);
      if (arg == "--hover-heading") hover_heading = value;
    } else if (arg.starts_with("--")) {
      return usage(argv[0]);
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.empty() || positional.size() > 2) return usage(argv[0]);

  Tcl_FindExecutable(argv[0]);
  Tcl_Interp* interp = Tcl_CreateInterp();
  main_window* window = nullptr;
  if (locate_script_libraries(interp) != TCL_OK || Tcl_Init(interp) != TCL_OK ||
      Tk_Init(interp) != TCL_OK ||
      (!scaling.empty() && eval_texts(interp, {"tk", "scaling", scaling}) != TCL_OK) ||
      (window = build_main_window(interp)) == nullptr) {
    std::fprintf(stderr, "browse_window: %s\n", Tcl_GetStringResult(interp));
    return 1;
  }
  if (positional.size() == 2 && window->settings_port.request_geometry(positional[1])) {
    std::fprintf(stderr, "browse_window: bad geometry %s\n", positional[1].c_str());
    return 1;
  }
  if (walk_delay > 0) {
    window->browse.scan = [walk_delay](const std::string& folder, folder_row_list& results,
                                       const scan_options& options) {
      // A test that must act during the walk waits for this line.
      std::puts("walk started");
      std::fflush(stdout);
      // The delay ends early when the walk is cancelled, as a walk would.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(walk_delay);
      while (std::chrono::steady_clock::now() < end && !options.cancel->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return scan_folder(folder, results, options);
    };
  }
  // The walk's own time, measured on its thread (read after it ended).
  auto walk_seconds = std::make_shared<double>(0);
  if (quit && walk_delay == 0) {
    window->browse.scan = [walk_seconds](const std::string& folder, folder_row_list& results,
                                         const scan_options& options) {
      const auto start = std::chrono::steady_clock::now();
      scan_totals totals = scan_folder(folder, results, options);
      *walk_seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return totals;
    };
  }
  const auto pressed = std::chrono::steady_clock::now();
  // The folder is handed over as a value, never as script text.
  Tcl_SetVar2Ex(interp, "chosen_folder", nullptr, text_obj(positional[0]), TCL_GLOBAL_ONLY);
  if (Tcl_Eval(interp, "proc tk_chooseDirectory {args} {return $::chosen_folder}") != TCL_OK ||
      (walk_delay > 0
           ? eval_texts(interp, {"after", "1000", list_text({window->browse_button, "invoke"})})
           : eval_texts(interp, {window->browse_button, "invoke"})) != TCL_OK ||
      eval_texts(interp, {"update", "idletasks"}) != TCL_OK) {
    std::fprintf(stderr, "browse_window: %s\n", Tcl_GetStringResult(interp));
    return 1;
  }
  for (const std::string& column : sorts) {
    if (eval_texts(interp, {window->treeview, "heading", column, "-command"}) != TCL_OK ||
        Tcl_EvalObjEx(interp, tcl_ref(Tcl_GetObjResult(interp)).get(), TCL_EVAL_GLOBAL) != TCL_OK) {
      std::fprintf(stderr, "browse_window: sort %s: %s\n", column.c_str(),
                   Tcl_GetStringResult(interp));
      return 1;
    }
  }
  if (quit) {
    if (eval_texts(interp, {"update"}) != TCL_OK) {
      std::fprintf(stderr, "browse_window: %s\n", Tcl_GetStringResult(interp));
      return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - pressed;
    std::printf("browse: %.3f s\nwalk: %.3f s\n", took.count(), *walk_seconds);
    return 0;
  }
  hover_request request{window, hover, hover_heading, hover_totals};
  if (hover >= 0 || !hover_heading.empty() || hover_totals) {
    Tcl_CreateTimerHandler(HOVER_AFTER_MS, hover_row, &request);
  }
  Tk_MainLoop();
  Tcl_DeleteInterp(interp);
  return 0;
}
