/*
 * Builds the main window inside the test process and lets tests press its buttons and read its
 * texts through Tcl commands. SetUp enters a temporary folder and calls rebuild_window, which
 * leaves interp and window ready for the other helpers; TearDown deletes the interpreter and goes
 * back to the previous folder. The last two helpers replace window->browse.scan so that a walk
 * waits on an atomic flag, which a Tcl command sets from the window thread; they have to be called
 * before the browse() they affect.
 */
#include "tests/app/gui_fixture.h"

#include <tk.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "app/tcl_objects.h"

namespace fs = std::filesystem;

// Derived suites share this function and its flag, so Tcl_FindExecutable runs once per process,
// before the first interpreter is created.
void gui_test::SetUpTestSuite() {
  static bool found = false;
  if (!found) {
    Tcl_FindExecutable(nullptr);
    found = true;
  }
}

void gui_test::SetUp() {
  // The close request writes the settings file into the current folder.
  previous_cwd = fs::current_path();
  fs::current_path(cwd.root());

  rebuild_window(SCALING_96_DPI);
}

void gui_test::rebuild_window(double scaling) {
  if (interp != nullptr) {
    if (Tk_MainWindow(interp) != nullptr) Tcl_Eval(interp, "destroy .");
    Tcl_DeleteInterp(interp);
    // An ASSERT below may return early; window is then null instead of still pointing at the
    // previous window.
    window = nullptr;
  }
  interp = Tcl_CreateInterp();
  // A failed ASSERT leaves only this method. When SetUp made the call, googletest then skips the
  // test body but still runs TearDown.
  ASSERT_EQ(Tcl_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
  ASSERT_EQ(Tk_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
  // The scaling belongs to the display connection, which outlives the
  // interpreter: every window is built at a known one.
  ASSERT_EQ(eval_words(interp, {text_obj("tk"), text_obj("scaling"), Tcl_NewDoubleObj(scaling)}),
            TCL_OK);
  window = build_main_window(interp);
  ASSERT_NE(window, nullptr) << Tcl_GetStringResult(interp);
  // Defined after Tk_Init, whose scripts bring the real chooser, so that this procedure replaces
  // it.
  ASSERT_EQ(Tcl_Eval(interp,
                     "set ::test_chooser_calls 0\n"
                     "proc tk_chooseDirectory {args} {\n"
                     "  incr ::test_chooser_calls\n"
                     "  set ::test_chooser_args $args\n"
                     "  return $::test_chooser_answer\n"
                     "}"),
            TCL_OK);
  eval({"update", "idletasks"});
}

void gui_test::TearDown() {
  if (interp != nullptr) {
    // The main window is already gone when a test has sent the close request.
    if (Tk_MainWindow(interp) != nullptr) Tcl_Eval(interp, "destroy .");
    Tcl_DeleteInterp(interp);
  }
  // With an error code, a previous folder that has vanished does not make TearDown throw.
  std::error_code ignored;
  fs::current_path(previous_cwd, ignored);
}

std::string gui_test::eval(std::initializer_list<std::string_view> words) {
  const int status = eval_texts(interp, words);
  std::string result = result_text(interp);
  EXPECT_EQ(status, TCL_OK) << *words.begin() << ": " << result;
  return result;
}

std::string gui_test::eval_objects(std::initializer_list<Tcl_Obj*> words) {
  const int status = eval_words(interp, words);
  std::string result = result_text(interp);
  EXPECT_EQ(status, TCL_OK) << result;
  return result;
}

void gui_test::browse(std::string_view answer) {
  Tcl_SetVar2Ex(interp, "test_chooser_answer", nullptr, text_obj(answer), TCL_GLOBAL_ONLY);
  eval({window->browse_button, "invoke"});
  eval({"update", "idletasks"});
}

void gui_test::click_heading(std::string_view column) {
  ASSERT_EQ(eval_texts(interp, {window->treeview, "heading", column, "-command"}), TCL_OK);
  // Evaluating the command replaces the interpreter's result, so the command object needs a
  // reference of its own until then.
  const tcl_ref command(Tcl_GetObjResult(interp));
  ASSERT_EQ(Tcl_EvalObjEx(interp, command.get(), TCL_EVAL_GLOBAL), TCL_OK)
      << Tcl_GetStringResult(interp);
}

std::vector<std::string> gui_test::row_ids() {
  std::vector<std::string> ids;
  EXPECT_EQ(eval_texts(interp, {window->treeview, "children", ""}), TCL_OK);
  // The elements array belongs to this list object, which must stay held until the ids are copied
  // out.
  const tcl_ref list(Tcl_GetObjResult(interp));
  int count = 0;
  Tcl_Obj** elements = nullptr;
  EXPECT_EQ(Tcl_ListObjGetElements(interp, list.get(), &count, &elements), TCL_OK);
  ids.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ids.emplace_back(obj_text(elements[i]));
  return ids;
}

std::vector<std::vector<std::string>> gui_test::rows() {
  std::vector<std::vector<std::string>> result;
  for (const std::string& id : row_ids()) {
    EXPECT_EQ(eval_texts(interp, {window->treeview, "item", id, "-values"}), TCL_OK);
    const tcl_ref list(Tcl_GetObjResult(interp));
    int count = 0;
    Tcl_Obj** elements = nullptr;
    EXPECT_EQ(Tcl_ListObjGetElements(interp, list.get(), &count, &elements), TCL_OK);
    std::vector<std::string> cells;
    cells.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) cells.emplace_back(obj_text(elements[i]));
    result.push_back(cells);
  }
  return result;
}

std::string gui_test::insert_row(std::string_view folder, std::string_view count,
                                 std::string_view size) {
  // The cells travel as one nested list, so a folder such as "/data/folder 1" stays one cell
  // despite its space.
  return eval_objects({text_obj(window->treeview), text_obj("insert"), text_obj(""),
                       text_obj("end"), text_obj("-values"),
                       list_obj({text_obj(folder), text_obj(count), text_obj(size)})});
}

std::string gui_test::label_text(const std::string& label) {
  return eval({label, "cget", "-text"});
}

void gui_test::run_during_next_walk(const std::string& script) {
  script_ran = false;
  Tcl_CreateObjCommand(
      interp, "::test_script_ran",
      [](ClientData data, Tcl_Interp*, int, Tcl_Obj* const*) {
        static_cast<std::atomic<bool>*>(data)->store(true);
        return TCL_OK;
      },
      &script_ran, nullptr);
  // The flag is set only if the script finishes without an error, as an error ends the evaluation
  // before the last line.
  eval({"after", "20", script + "\n::test_script_ran"});
  window->browse.scan = [this](const std::string& path, folder_row_list& results,
                               const scan_options& options) {
    // Waits at least 10 s (2000 sleeps of 5 ms) before giving up. Later walks pass straight
    // through, since script_ran stays true.
    for (int i = 0; i < 2000 && !script_ran; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(script_ran) << "the window thread did not run the script during the walk";
    return scan_folder(path, results, options);
  };
}

void gui_test::hold_next_walk_until(const std::string& condition) {
  condition_met = false;
  Tcl_CreateObjCommand(
      interp, "::test_condition_met",
      [](ClientData data, Tcl_Interp*, int, Tcl_Obj* const*) {
        static_cast<std::atomic<bool>*>(data)->store(true);
        return TCL_OK;
      },
      &condition_met, nullptr);
  Tcl_SetVar2Ex(interp, "::test_condition", nullptr, text_obj(condition), TCL_GLOBAL_ONLY);
  // The condition is evaluated inside this procedure, so its global variables need the :: prefix.
  eval(
      {"proc", "::test_check_condition", "",
       "if {[expr $::test_condition]} ::test_condition_met else {after 5 ::test_check_condition}"});
  eval({"after", "5", "::test_check_condition"});
  // Captures the current scan by value, so calling run_during_next_walk first combines both waits;
  // called afterwards, it would replace this one.
  window->browse.scan = [this, scan = window->browse.scan](const std::string& path,
                                                           folder_row_list& results,
                                                           const scan_options& options) {
    scan_totals totals = scan(path, results, options);
    // The limit counts from the end of the scan, however long that took.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition_met && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return totals;
  };
}
