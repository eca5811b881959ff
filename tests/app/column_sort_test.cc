// Sorting the table by a heading click, on rows inserted through Tcl.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/column_sort.h"
#include "app/tcl_objects.h"
#include "tests/app/gui_fixture.h"

namespace {

struct row_text {
  const char* folder;
  const char* count;
  const char* size;
};

}  // namespace

// Each case: rows in insertion order, then the folder texts (which name the
// rows) after the first click (ascending) and after the second (descending,
// starting from the ascending order). Equal keys must keep their order.
TEST_F(gui_test, heading_clicks_sort_by_the_column_key_stably_both_ways) {
  struct {
    const char* column;
    std::vector<row_text> rows;
    std::vector<std::string> ascending;
    std::vector<std::string> descending;
  } cases[] = {
      {"File Count",
       {{"A", "2", "0 Bytes"}, {"B", "1", "0 Bytes"}, {"C", "2", "0 Bytes"}, {"D", "10", "0 Bytes"},
        {"E", "1", "0 Bytes"}},
       {"B", "E", "A", "C", "D"},
       {"D", "A", "C", "B", "E"}},
      {"Total Size",
       {{"mb", "1", "1.0 MB"}, {"bytes", "1", "999.0 Bytes"}, {"kb1024", "1", "1024.0 KB"}, {"kb1.5", "1", "1.5 KB"},
        {"kb1", "1", "1.0 KB"}, {"zero", "1", "0 Bytes"}, {"gb", "1", "2 GB"}},
       {"zero", "bytes", "kb1", "kb1.5", "mb", "kb1024", "gb"},
       {"gb", "mb", "kb1024", "kb1.5", "kb1", "bytes", "zero"}},
      {"Folder",
       {{"/b", "1", "1 Bytes"}, {"/B", "1", "1 Bytes"}, {"/a", "1", "1 Bytes"}, {"/\xC3\xA9", "1", "1 Bytes"},
        {"/z", "1", "1 Bytes"}, {"/Z", "1", "1 Bytes"}, {"/\xF0\x9F\x93\x81", "1", "1 Bytes"},
        {"/\xEF\xBC\xA1", "1", "1 Bytes"}, {"/a b", "1", "1 Bytes"}, {"/", "1", "1 Bytes"}},
       {"/", "/B", "/Z", "/a", "/a b", "/b", "/z", "/\xC3\xA9", "/\xEF\xBC\xA1", "/\xF0\x9F\x93\x81"},
       {"/\xF0\x9F\x93\x81", "/\xEF\xBC\xA1", "/\xC3\xA9", "/z", "/b", "/a b", "/a", "/Z", "/B", "/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    eval({window->treeview, "delete", eval({window->treeview, "children", ""})});
    for (const auto& row : c.rows) insert_row(row.folder, row.count, row.size);
    const auto folders = [&] {
      std::vector<std::string> result;
      for (const auto& row : rows()) result.push_back(row.at(0));
      return result;
    };
    click_heading(c.column);
    EXPECT_EQ(folders(), c.ascending);
    click_heading(c.column);
    EXPECT_EQ(folders(), c.descending);
    click_heading(c.column);
    EXPECT_EQ(folders(), c.ascending);
  }
}

TEST_F(gui_test, descending_is_a_stable_sort_not_the_ascending_order_reversed) {
  for (const auto& row : std::vector<row_text>{
           {"A", "2", "1 KB"}, {"B", "1", "1 Bytes"}, {"C", "2", "1024 Bytes"}, {"D", "10", "5 KB"}, {"E", "1", "1 Bytes"}}) {
    insert_row(row.folder, row.count, row.size);
  }
  const auto folders = [&] {
    std::string result;
    for (const auto& row : rows()) result += row.at(0);
    return result;
  };
  eval({SORT_COLUMN_COMMAND, window->treeview, "File Count", "1"});
  EXPECT_EQ(folders(), "DACBE");
  eval({SORT_COLUMN_COMMAND, window->treeview, "Total Size", "1"});
  EXPECT_EQ(folders(), "DACBE");
  eval({SORT_COLUMN_COMMAND, window->treeview, "Total Size", "0"});
  EXPECT_EQ(folders(), "BEACD");
}

TEST_F(gui_test, each_heading_alternates_its_own_direction) {
  const auto command = [&](const char* column) { return eval({window->treeview, "heading", column, "-command"}); };
  // On an empty table nothing moves, but the direction still turns.
  click_heading("File Count");
  EXPECT_EQ(command("File Count"), "::folder_analyzer::sort_column .table_frame.treeview {File Count} 1");
  EXPECT_EQ(command("Folder"), "::folder_analyzer::sort_column .table_frame.treeview Folder 0");
  EXPECT_EQ(command("Total Size"), "::folder_analyzer::sort_column .table_frame.treeview {Total Size} 0");
  click_heading("Folder");
  click_heading("File Count");
  EXPECT_EQ(command("File Count"), "::folder_analyzer::sort_column .table_frame.treeview {File Count} 0");
  EXPECT_EQ(command("Folder"), "::folder_analyzer::sort_column .table_frame.treeview Folder 1");
  EXPECT_TRUE(rows().empty());
}

TEST_F(gui_test, sorting_keeps_row_ids_values_selection_and_focus) {
  const std::string first = insert_row("/c {x}", "3", "3 KB");
  const std::string second = insert_row("/a [y]", "1", "1 KB");
  const std::string third = insert_row("/b $z", "2", "2 KB");
  eval_objects({text_obj(window->treeview), text_obj("selection"), text_obj("set"),
                list_obj({text_obj(first), text_obj(third)})});
  eval({window->treeview, "focus", third});
  const auto values_before = rows();

  click_heading("Folder");

  EXPECT_EQ(row_ids(), (std::vector<std::string>{second, third, first}));
  EXPECT_EQ(eval({window->treeview, "item", first, "-values"}), "{/c {x}} 3 {3 KB}");
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{values_before[1], values_before[2], values_before[0]}));
  EXPECT_EQ(eval({window->treeview, "selection"}), third + " " + first);
  EXPECT_EQ(eval({window->treeview, "focus"}), third);
}

TEST_F(gui_test, a_count_that_is_not_a_whole_number_is_an_error_and_moves_nothing) {
  const std::string first = insert_row("/a", "2", "1 KB");
  const std::string second = insert_row("/b", "one", "1 KB");
  EXPECT_EQ(eval_texts(interp, {SORT_COLUMN_COMMAND, window->treeview, "File Count", "0"}), TCL_ERROR);
  EXPECT_EQ(row_ids(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(eval_texts(interp, {SORT_COLUMN_COMMAND, window->treeview, "File Count"}), TCL_ERROR);
  EXPECT_EQ(eval_texts(interp, {SORT_COLUMN_COMMAND, window->treeview, "File Count", "maybe"}), TCL_ERROR);
}
