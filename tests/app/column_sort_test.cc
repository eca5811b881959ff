// Sorting the table by heading clicks, on rows shown by populate_treeview.
#include "app/column_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/size_text.h"
#include "app/tcl_objects.h"
#include "tests/app/gui_fixture.h"

namespace {

struct row_data {
  std::string folder;
  std::uint64_t count;
  std::uint64_t bytes;
};

constexpr std::uint64_t KB = 1024;
constexpr std::uint64_t MB = 1024 * KB;
constexpr std::uint64_t GB = 1024 * MB;

class column_sort_test : public gui_test {
 protected:
  // Makes the rows the results of a scan and shows them.
  void show(const std::vector<row_data>& rows) {
    window->table.directory_results.clear();
    for (const row_data& row : rows)
      window->table.directory_results.add(row.folder, {row.count, row.bytes});
    ASSERT_EQ(populate_treeview(window->table), TCL_OK) << Tcl_GetStringResult(interp);
  }

  // The Folder cells in display order.
  std::vector<std::string> folders() {
    std::vector<std::string> result;
    for (const auto& row : rows()) result.push_back(row.at(0));
    return result;
  }

  // Presses and releases the mouse on the heading of column `clicks` times
  // before the event loop runs any heading command, as quick clicks do; then
  // lets the event loop run them.
  void click_heading_with_mouse(std::string_view column, int clicks) {
    eval({"update"});
    int x = 0;
    for (const char* id : COLUMN_IDS) {
      const int width = std::stoi(eval({window->treeview, "column", id, "-width"}));
      if (id == column) {
        x += width / 2;
        break;
      }
      x += width;
    }
    const std::string x_text = std::to_string(x);
    ASSERT_EQ(eval({window->treeview, "identify", "region", x_text, "5"}), "heading");
    for (int i = 0; i < clicks; ++i) {
      eval({"event", "generate", window->treeview, "<ButtonPress-1>", "-x", x_text, "-y", "5"});
      eval({"event", "generate", window->treeview, "<ButtonRelease-1>", "-x", x_text, "-y", "5"});
    }
    eval({"update"});
  }

  std::string heading_image(std::string_view column) {
    return eval({window->treeview, "heading", column, "-image"});
  }
};

std::vector<std::string> names_of(const std::vector<row_data>& rows) {
  std::vector<std::string> names;
  names.reserve(rows.size());
  for (const row_data& row : rows) names.push_back(row.folder);
  return names;
}

}  // namespace

// Each case: rows in walk order, then the folder texts after the first click
// (ascending), after the second (descending, from the ascending order) and
// after the third. Equal keys keep their order.
TEST_F(column_sort_test, heading_clicks_sort_by_the_column_key_stably_both_ways) {
  struct {
    const char* column;
    std::vector<row_data> rows;
    std::vector<std::string> ascending;
    std::vector<std::string> descending;
  } cases[] = {
      {"File Count",
       {{"A", 2, 0}, {"B", 1, 0}, {"C", 2, 0}, {"D", 10, 0}, {"E", 1, 0}},
       {"B", "E", "A", "C", "D"},
       {"D", "A", "C", "B", "E"}},
      // 1048575 bytes show as "1024.0 KB", the same value as "1.0 MB";
      // 10240 and 10241 bytes both show as "10.0 KB".
      {"Total Size",
       {{"mb", 1, MB},
        {"bytes", 1, 999},
        {"kb1024", 1, MB - 1},
        {"kb10+1", 1, 10 * KB + 1},
        {"kb1.5", 1, 1536},
        {"kb10", 1, 10 * KB},
        {"kb1", 1, KB},
        {"zero", 1, 0},
        {"gb", 1, 2 * GB}},
       {"zero", "bytes", "kb1", "kb1.5", "kb10+1", "kb10", "mb", "kb1024", "gb"},
       {"gb", "mb", "kb1024", "kb10+1", "kb10", "kb1.5", "kb1", "bytes", "zero"}},
      {"Folder",
       {{"/b", 1, 1},
        {"/B", 1, 1},
        {"/a", 1, 1},
        {"/\xC3\xA9", 1, 1},
        {"/z", 1, 1},
        {"/Z", 1, 1},
        {"/\xF0\x9F\x93\x81", 1, 1},
        {"/\xEF\xBC\xA1", 1, 1},
        {"/a b", 1, 1},
        {"/abcdefghij1", 1, 1},
        {"/abcdefghij0", 1, 1},
        {"/", 1, 1}},
       {"/", "/B", "/Z", "/a", "/a b", "/abcdefghij0", "/abcdefghij1", "/b", "/z", "/\xC3\xA9",
        "/\xEF\xBC\xA1", "/\xF0\x9F\x93\x81"},
       {"/\xF0\x9F\x93\x81", "/\xEF\xBC\xA1", "/\xC3\xA9", "/z", "/b", "/abcdefghij1",
        "/abcdefghij0", "/a b", "/a", "/Z", "/B", "/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    show(c.rows);
    click_heading(c.column);
    EXPECT_EQ(folders(), c.ascending);
    click_heading(c.column);
    EXPECT_EQ(folders(), c.descending);
    click_heading(c.column);
    EXPECT_EQ(folders(), c.ascending);
  }
}

// Many rows share each key, so an unstable sort would mix up each group.
TEST_F(column_sort_test, rows_with_equal_keys_keep_their_order_in_a_large_table) {
  constexpr int ROWS = 300;
  constexpr std::uint64_t GROUPS = 3;
  std::vector<row_data> table;
  for (int i = 0; i < ROWS; ++i) {
    const auto group = static_cast<std::uint64_t>(i * 7 + i / 5) % GROUPS;
    table.push_back({"/r" + std::to_string(i), group, (GROUPS - group) * KB});
  }
  show(table);
  const auto group_order = [&](const std::vector<std::string>& within, bool by_count_descending) {
    std::vector<std::string> expected;
    for (std::uint64_t k = 0; k < GROUPS; ++k) {
      const std::uint64_t group = by_count_descending ? GROUPS - 1 - k : k;
      for (const std::string& name : within) {
        const auto& row = *std::find_if(table.begin(), table.end(),
                                        [&](const auto& r) { return r.folder == name; });
        if (row.count == group) expected.push_back(name);
      }
    }
    return expected;
  };
  const std::vector<std::string> walk_order = names_of(table);

  click_heading("File Count");
  const std::vector<std::string> count_ascending = group_order(walk_order, false);
  ASSERT_EQ(folders(), count_ascending);
  click_heading("File Count");
  EXPECT_EQ(folders(), group_order(count_ascending, true));
  // Sizes fall as counts rise: ascending by size is descending by count,
  // each group in the order the table showed it.
  const std::vector<std::string> before_size = folders();
  click_heading("Total Size");
  EXPECT_EQ(folders(), group_order(before_size, true));
}

TEST_F(column_sort_test, descending_is_a_stable_sort_not_the_ascending_order_reversed) {
  show({{"A", 2, KB}, {"B", 1, 1}, {"C", 2, KB}, {"D", 10, 5 * KB}, {"E", 1, 1}});
  const auto joined = [&] {
    std::string result;
    for (const auto& folder : folders()) result += folder;
    return result;
  };
  click_heading("File Count");
  EXPECT_EQ(joined(), "BEACD");
  click_heading("File Count");
  EXPECT_EQ(joined(), "DACBE");
  click_heading("Total Size");
  EXPECT_EQ(joined(), "BEACD");
  click_heading("Total Size");
  EXPECT_EQ(joined(), "DACBE");
}

TEST_F(column_sort_test, each_heading_alternates_its_own_direction_also_on_an_empty_table) {
  // On an empty table nothing moves, but the direction still turns.
  click_heading("File Count");
  EXPECT_TRUE(rows().empty());
  show({{"b", 1, 1}, {"c", 3, 1}, {"a", 2, 1}});
  click_heading("Folder");
  EXPECT_EQ(folders(), (std::vector<std::string>{"a", "b", "c"}));
  click_heading("File Count");
  EXPECT_EQ(folders(), (std::vector<std::string>{"c", "a", "b"}));
  click_heading("Folder");
  EXPECT_EQ(folders(), (std::vector<std::string>{"c", "b", "a"}));
  click_heading("Total Size");
  EXPECT_EQ(folders(), (std::vector<std::string>{"c", "b", "a"}));
  click_heading("File Count");
  EXPECT_EQ(folders(), (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(column_sort_test, quick_clicks_on_a_heading_alternate) {
  std::vector<row_data> table;
  table.reserve(20);
  for (int i = 0; i < 20; ++i)
    table.push_back({"/f" + std::to_string(i), static_cast<std::uint64_t>(i % 7), 1});
  show(table);
  std::vector<std::string> ascending = names_of(table);
  std::stable_sort(ascending.begin(), ascending.end(),
                   [&](const std::string& a, const std::string& b) {
                     return std::stoi(a.substr(2)) % 7 < std::stoi(b.substr(2)) % 7;
                   });
  std::vector<std::string> descending;
  for (int group = 6; group >= 0; --group) {
    for (const std::string& name : ascending) {
      if (std::stoi(name.substr(2)) % 7 == group) descending.push_back(name);
    }
  }
  // Clicks 1, 3 and 5 of each burst sort ascending, clicks 2 and 4 descending.
  for (const int clicks : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(clicks);
    show(table);
    click_heading_with_mouse("File Count", clicks);
    // Each burst leaves the next click one direction on; one more click
    // brings it back to ascending for the next burst.
    EXPECT_EQ(folders(), clicks % 2 == 1 ? ascending : descending);
    if (clicks % 2 == 1) click_heading("File Count");
  }
}

// A reference of the sort that reads every cell back from the table, as the
// rows' keys are defined: the order the program keeps must always be the one
// this gives.
TEST_F(column_sort_test, every_click_gives_the_order_that_reading_the_cells_gives) {
  // Equal size texts from different byte counts, equal values from different
  // texts, counts past the shared ones, and two folders that show the same
  // text (an undecodable byte and the escape that shows it).
  show({{"/t/m", 5, 10 * KB},
        {"/t/\xFF", 2, MB},
        {"/t/a", 2000, 10 * KB + 1},
        {"/t/\\xFF", 5, MB - 1},
        {"/t/\xC3\xA9", 7, 999},
        {"/t/\xFF\\xFF", 2000, 0},
        {"/t/m/x", 1, 10 * KB},
        {"/t/\\xFF\xFF", 2, 3 * KB},
        {"/t", 5, 1536},
        {"/t/\\xFF/y", 1, MB - 1}});
  const auto cell_order = [&](std::string_view column, bool reverse) {
    struct cell_row {
      std::string id;
      std::string text;
    };
    std::vector<cell_row> table;
    for (const std::string& id : row_ids())
      table.push_back({id, eval({window->treeview, "set", id, column})});
    const auto less = [&](const cell_row& a, const cell_row& b) {
      if (column == "File Count") return std::stoull(a.text) < std::stoull(b.text);
      if (column == "Total Size") return parse_size(a.text) < parse_size(b.text);
      return a.text != b.text ? a.text < b.text : a.id < b.id;
    };
    std::stable_sort(table.begin(), table.end(), [&](const cell_row& a, const cell_row& b) {
      return reverse ? less(b, a) : less(a, b);
    });
    std::vector<std::string> ids;
    ids.reserve(table.size());
    for (const cell_row& row : table) ids.push_back(row.id);
    return ids;
  };
  std::map<std::string, bool, std::less<>> reverse;
  for (const char* column :
       {"Total Size", "Total Size", "File Count", "Folder", "Total Size", "Folder", "Folder",
        "File Count", "File Count", "Total Size", "Folder", "File Count"}) {
    SCOPED_TRACE(column);
    const std::vector<std::string> expected = cell_order(column, reverse[column]);
    reverse[column] = !reverse[column];
    click_heading(column);
    EXPECT_EQ(row_ids(), expected);
  }
}

TEST_F(column_sort_test, sorting_keeps_row_ids_values_selection_and_focus) {
  show({{"/c {x}", 3, 3 * KB}, {"/a [y]", 1, KB}, {"/b $z", 2, 2 * KB}});
  const std::vector<std::string> ids = row_ids();
  ASSERT_EQ(ids.size(), 3U);
  eval_objects({text_obj(window->treeview), text_obj("selection"), text_obj("set"),
                list_obj({text_obj(ids[0]), text_obj(ids[2])})});
  eval({window->treeview, "focus", ids[2]});
  const auto values_before = rows();

  click_heading("Folder");

  EXPECT_EQ(row_ids(), (std::vector<std::string>{ids[1], ids[2], ids[0]}));
  EXPECT_EQ(eval({window->treeview, "item", ids[0], "-values"}), "{/c {x}} 3 {3.0 KB}");
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{values_before[1], values_before[2],
                                                           values_before[0]}));
  EXPECT_EQ(eval({window->treeview, "selection"}), ids[2] + " " + ids[0]);
  EXPECT_EQ(eval({window->treeview, "focus"}), ids[2]);
}

TEST_F(column_sort_test, the_sort_command_takes_one_column_of_the_table) {
  show({{"/b", 1, 1}, {"/a", 2, 2}});
  EXPECT_EQ(eval_texts(interp, {SORT_COLUMN_COMMAND}), TCL_ERROR);
  EXPECT_EQ(eval_texts(interp, {SORT_COLUMN_COMMAND, "File Count", "1"}), TCL_ERROR);
  EXPECT_EQ(eval_texts(interp, {SORT_COLUMN_COMMAND, "folder"}), TCL_ERROR);
  EXPECT_EQ(result_text(interp), "invalid column \"folder\"");
  EXPECT_EQ(folders(), (std::vector<std::string>{"/b", "/a"}));
  click_heading("Folder");
  EXPECT_EQ(folders(), (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(column_sort_test, the_last_clicked_heading_shows_the_arrow_of_its_direction) {
  show({{"/a", 1, 1}, {"/b", 2, 2}});
  for (const char* column : COLUMN_IDS) EXPECT_EQ(heading_image(column), "") << column;

  click_heading("Total Size");
  const std::string up = heading_image("Total Size");
  ASSERT_NE(up, "");
  EXPECT_EQ(heading_image("Folder"), "");
  EXPECT_EQ(heading_image("File Count"), "");
  EXPECT_EQ(eval({window->treeview, "heading", "Total Size", "-text"}), "Total Size");

  click_heading("Total Size");
  const std::string down = heading_image("Total Size");
  EXPECT_NE(down, up);
  EXPECT_NE(down, "");

  click_heading("Folder");
  EXPECT_EQ(heading_image("Folder"), up);
  EXPECT_EQ(heading_image("Total Size"), "");
  click_heading("Folder");
  EXPECT_EQ(heading_image("Folder"), down);

  // A new fill lists the rows in walk order again: no arrow.
  show({{"/a", 1, 1}});
  for (const char* column : COLUMN_IDS) EXPECT_EQ(heading_image(column), "") << column;
}

// The up arrow is narrow at the top and wide at the bottom, the down arrow
// the other way round; both grow with the display's scaling.
TEST_F(column_sort_test, arrows_point_their_way_and_scale_with_the_display) {
  show({{"/a", 1, 1}});
  struct {
    const char* scaling;
    int width;
    int height;
  } cases[] = {{"1.3333333", 9, 5}, {"2.6666667", 18, 10}, {"1.3333333", 9, 5}};
  for (const auto& c : cases) {
    const int width = c.width;
    const int height = c.height;
    const char* const scaling = c.scaling;
    SCOPED_TRACE(scaling);
    eval({"tk", "scaling", scaling});
    click_heading("Folder");
    const std::string up = heading_image("Folder");
    click_heading("Folder");
    const std::string down = heading_image("Folder");
    const auto opaque_in_row = [&](const std::string& image, int y) {
      int count = 0;
      for (int x = 0; x < width; ++x) {
        count += eval({image, "transparency", "get", std::to_string(x), std::to_string(y)}) == "0"
                     ? 1
                     : 0;
      }
      return count;
    };
    for (const std::string& image : {up, down}) {
      EXPECT_EQ(eval({"image", "width", image}), std::to_string(width));
      EXPECT_EQ(eval({"image", "height", image}), std::to_string(height));
    }
    EXPECT_LT(opaque_in_row(up, 0), opaque_in_row(up, height - 1));
    EXPECT_GT(opaque_in_row(down, 0), opaque_in_row(down, height - 1));
    EXPECT_EQ(opaque_in_row(up, height - 1), width);
    EXPECT_EQ(opaque_in_row(down, 0), width);
  }
}

// Tcl 8.6 hashes a text by h += (h << 3) + c over its bytes and picks the
// bucket from the low bits; a table grows to four times as many buckets
// whenever it holds three entries per bucket. The tree view finds every row
// by its id in such a table, so the ids of a large table must spread evenly.
namespace {

unsigned tcl_string_hash(const std::string& text) {
  unsigned hash = 0;
  for (const char c : text) hash += (hash << 3) + static_cast<unsigned char>(c);
  return hash;
}

std::size_t longest_chain(const std::vector<std::string>& keys) {
  std::size_t buckets = 4;
  while (keys.size() >= 3 * buckets) buckets *= 4;
  std::vector<std::size_t> chains(buckets);
  for (const std::string& key : keys) ++chains[tcl_string_hash(key) & (buckets - 1)];
  return *std::max_element(chains.begin(), chains.end());
}

}  // namespace

TEST(row_ids, a_million_row_ids_spread_one_to_a_bucket_in_tcl_hash_tables) {
  constexpr std::size_t ROWS = 1000000;
  std::vector<std::string> ids;
  ids.reserve(ROWS);
  const int width = row_id_width(ROWS);
  for (std::size_t row = 0; row < ROWS; ++row) ids.push_back(row_id(row, width));
  EXPECT_LE(longest_chain(ids), 1U);

  // The reference tells bad ids from good ones: the toolkit's own pile up.
  std::vector<std::string> toolkit_ids;
  toolkit_ids.reserve(ROWS);
  char id[16];
  for (std::size_t row = 1; row <= ROWS; ++row) {
    std::snprintf(id, sizeof id, "I%03zX", row);
    toolkit_ids.emplace_back(id);
  }
  EXPECT_GT(longest_chain(toolkit_ids), 10U);
}

TEST(row_ids, are_unique_of_one_width_and_in_row_order_as_text) {
  for (const std::size_t rows : {std::size_t{1}, std::size_t{9}, std::size_t{10}, std::size_t{81},
                                 std::size_t{82}, std::size_t{100000}}) {
    SCOPED_TRACE(rows);
    const int width = row_id_width(rows);
    std::set<std::string> seen;
    std::string previous;
    for (std::size_t row = 0; row < rows; ++row) {
      const std::string id = row_id(row, width);
      EXPECT_EQ(id.size(), static_cast<std::size_t>(width));
      EXPECT_LT(previous, id);
      seen.insert(id);
      previous = id;
    }
    EXPECT_EQ(seen.size(), rows);
  }
  EXPECT_EQ(row_id_width(1), 1);
  EXPECT_EQ(row_id_width(9), 1);
  EXPECT_EQ(row_id_width(10), 2);
  EXPECT_EQ(row_id_width(1000000), 7);
}
