// Rows ordered by their path texts over the tree of names: each folder's
// subfolders are ordered by their names as they show, and a folder's rows
// follow from its own place and its subfolders' order.
#include "app/folder_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "analysis/dir_reader.h"
#include "analysis/one_line.h"
#include "app/path_cells.h"
#include "app/path_text.h"

namespace {

using row_index = std::uint32_t;

// The slot of the folders above the tops: every top is ordered in it.
constexpr std::uint32_t ABOVE_TOPS = 0;

// How the separator before a subfolder's name shows.
enum lead_kind : std::uint8_t { NO_LEAD, LEAD_SLASH, LEAD_BACKSLASH, LEAD_ESCAPED_BACKSLASH };
constexpr std::string_view LEAD_TEXTS[] = {"", "/", "\\", "\\x5C"};

// What the texts below one folder are ordered among: a row, whose text is
// the folder's text followed by key; or the rows below a subfolder (a
// group), whose texts all begin with the folder's text followed by key. The
// key is the lead, the body and the suffix. Display texts hold no NUL (it
// shows as an escape), so a key's bytes past its end count as zeros.
struct entry {
  std::uint64_t head = 0;  // the key's 8 bytes after those all keys of its folder share
  const char* body_data = nullptr;
  std::uint32_t body_size = 0;
  std::uint32_t target = 0;  // the row's index, or the subfolder's slot
  std::uint32_t slot = 0;    // the folder it is ordered below
  lead_kind lead = NO_LEAD;
  char suffix = '\0';  // none when NUL
  bool group = false;

  std::string_view body() const { return {body_data, body_size}; }
};

// Reads an entry's key from some byte on, a piece at a time.
class key_cursor {
 public:
  key_cursor(const entry& e, std::size_t from)
      : parts_{LEAD_TEXTS[e.lead], e.body(),
               e.suffix != '\0' ? std::string_view(&e.suffix, 1) : std::string_view()} {
    advance(from);
  }
  bool done() const { return part_ == parts_.size(); }
  // The rest of the current piece; not empty unless done.
  std::string_view piece() const { return parts_[part_].substr(offset_); }
  void advance(std::size_t bytes) {
    offset_ += bytes;
    while (part_ < parts_.size() && offset_ >= parts_[part_].size()) {
      offset_ -= parts_[part_].size();
      ++part_;
    }
  }

 private:
  std::array<std::string_view, 3> parts_;
  std::size_t part_ = 0;
  std::size_t offset_ = 0;
};

std::size_t key_size(const entry& e) {
  return LEAD_TEXTS[e.lead].size() + e.body_size + (e.suffix != '\0' ? 1 : 0);
}

// Compares two keys from byte from on, as bytes: <0, 0 or >0.
int compare_keys(const entry& a, const entry& b, std::size_t from) {
  key_cursor x(a, from);
  key_cursor y(b, from);
  while (!x.done() && !y.done()) {
    const std::string_view px = x.piece();
    const std::string_view py = y.piece();
    const std::size_t n = std::min(px.size(), py.size());
    if (const int order = std::memcmp(px.data(), py.data(), n); order != 0) return order;
    x.advance(n);
    y.advance(n);
  }
  return static_cast<int>(!x.done()) - static_cast<int>(!y.done());
}

// The number of leading bytes two keys share, up to limit.
std::size_t shared_length(const entry& a, const entry& b, std::size_t limit) {
  // Mostly the same lead, and a limit within the bodies.
  const std::size_t lead = LEAD_TEXTS[a.lead].size();
  if (a.lead == b.lead && limit <= lead + std::min(a.body_size, b.body_size)) {
    if (limit <= lead) return limit;
    const std::size_t n = limit - lead;
    return lead + static_cast<std::size_t>(
                      std::mismatch(a.body_data, a.body_data + n, b.body_data).first - a.body_data);
  }
  key_cursor x(a, 0);
  key_cursor y(b, 0);
  std::size_t same = 0;
  while (same < limit && !x.done() && !y.done()) {
    const std::string_view px = x.piece();
    const std::string_view py = y.piece();
    const std::size_t n = std::min({px.size(), py.size(), limit - same});
    const auto equal = static_cast<std::size_t>(
        std::mismatch(px.begin(), px.begin() + static_cast<std::ptrdiff_t>(n), py.begin()).first -
        px.begin());
    same += equal;
    if (equal < n) break;
    x.advance(n);
    y.advance(n);
  }
  return same;
}

std::uint64_t head_at(const entry& e, std::size_t from) {
  // Mostly 8 bytes inside the body.
  const std::size_t lead = LEAD_TEXTS[e.lead].size();
  if (from >= lead && from - lead + 8 <= e.body_size) {
    std::uint64_t head = 0;
    for (std::size_t i = from - lead; i < from - lead + 8; ++i)
      head = (head << 8) | static_cast<unsigned char>(e.body_data[i]);
    return head;
  }
  key_cursor x(e, from);
  std::uint64_t head = 0;
  for (int byte = 0; byte < 8; ++byte) {
    head <<= 8;
    if (!x.done()) {
      head |= static_cast<unsigned char>(x.piece().front());
      x.advance(1);
    }
  }
  return head;
}

// Orders the entries of one folder by key; a row comes before a group of
// the same key (the group's texts are longer), and rows of the same key by
// index. Returns false when a group's texts would interleave with another
// entry's: when that entry's key begins with the group's key.
bool sort_entries(entry* first, entry* last) {
  if (last - first < 2) return true;
  // As in a sort of whole texts: the bytes all keys share are skipped, and
  // the next 8, kept beside each key as one number, decide most comparisons
  // without reaching into the scattered names.
  std::size_t common = key_size(*first);
  for (const entry* e = first + 1; e != last; ++e) common = shared_length(*first, *e, common);
  for (entry* e = first; e != last; ++e) e->head = head_at(*e, common);
  std::sort(first, last, [common](const entry& a, const entry& b) {
    if (a.head != b.head) return a.head < b.head;
    if (const int order = compare_keys(a, b, common); order != 0) return order < 0;
    if (a.group != b.group) return b.group;
    return a.target < b.target;
  });
  for (const entry* e = first; e + 1 != last; ++e) {
    const std::size_t size = key_size(*e);
    if (e->group && shared_length(*e, e[1], size) == size) return false;
  }
  return true;
}

// The byte that joins a folder's path text and its subfolders' names.
char separator_after(const folder_node* folder) {
  const std::string_view name = folder->name;
  return !name.empty() && is_path_separator(name.back()) ? name.back() : PATH_SEPARATOR;
}

lead_kind lead_before(char separator, std::string_view name) {
  if (separator != '\\') return LEAD_SLASH;
  // A backslash before "xHH" shows as an escape.
  std::string joined(1, separator);
  joined.append(name.substr(0, 3));
  return leading_byte_escape(joined) >= 0 ? LEAD_ESCAPED_BACKSLASH : LEAD_BACKSLASH;
}

class tree_order {
 public:
  explicit tree_order(const std::vector<const folder_node*>& folders) : folders_(folders) {}

  std::vector<row_index> run() {
    find_slots();
    make_entries();
    group_by_slot();
    for (std::uint32_t slot = 0; slot < slot_count(); ++slot) {
      if (!sort_entries(entries_.data() + begin_[slot], entries_.data() + begin_[slot + 1]))
        by_whole_text_[slot] = true;
    }
    return walk();
  }

 private:
  std::uint32_t slot_count() const { return static_cast<std::uint32_t>(slot_nodes_.size()); }

  // Every folder with rows below it gets a slot.
  void find_slots() {
    slot_nodes_.push_back(nullptr);
    const folder_node* last_parent = nullptr;
    for (const folder_node* folder : folders_) {
      // Rows of one folder mostly follow each other.
      if (folder->parent == last_parent) continue;
      last_parent = folder->parent;
      for (const folder_node* node = folder->parent; node != nullptr; node = node->parent) {
        if (!slot_of_.try_emplace(node, slot_count()).second) break;
        slot_nodes_.push_back(node);
      }
    }
    by_whole_text_.assign(slot_nodes_.size(), false);
  }

  std::uint32_t slot_of(const folder_node* parent) {
    if (parent == nullptr) return ABOVE_TOPS;
    if (parent != cached_parent_) {
      cached_parent_ = parent;
      cached_slot_ = slot_of_.at(parent);
    }
    return cached_slot_;
  }

  std::string_view shown(std::string_view name) {
    if (shows_as_itself(name)) return name;
    return shown_.emplace_back(display_text(name));
  }

  static void set_body(entry& e, std::string_view body) {
    e.body_data = body.data();
    // No file system has a name of 4 GB.
    e.body_size = static_cast<std::uint32_t>(
        std::min<std::size_t>(body.size(), std::numeric_limits<std::uint32_t>::max()));
  }

  entry entry_of(const folder_node* node, bool group, std::uint32_t target) {
    entry e;
    e.group = group;
    e.target = target;
    e.slot = slot_of(node->parent);
    std::string_view name = node->name;
    if (node->parent == nullptr) {
      // A top's whole path text; a separator at its end shows as itself,
      // and is also what joins its subfolders.
      if (name.empty()) by_whole_text_[ABOVE_TOPS] = by_whole_text_[ABOVE_TOPS] || group;
      const bool trailing = !name.empty() && is_path_separator(name.back());
      if (trailing) name.remove_suffix(1);
      set_body(e, shown(name));
      if (trailing) e.suffix = node->name.back();
    } else {
      e.lead = lead_before(separator_after(node->parent), name);
      set_body(e, shown(name));
    }
    if (group) e.suffix = separator_after(node);
    return e;
  }

  void make_entries() {
    entries_.reserve(folders_.size() + slot_nodes_.size() - 1);
    for (std::size_t row = 0; row < folders_.size(); ++row)
      entries_.push_back(entry_of(folders_[row], false, static_cast<row_index>(row)));
    for (std::uint32_t slot = 1; slot < slot_count(); ++slot)
      entries_.push_back(entry_of(slot_nodes_[slot], true, slot));
  }

  // Puts each slot's entries together: those of slot s are
  // entries_[begin_[s], begin_[s + 1]).
  void group_by_slot() {
    begin_.assign(slot_nodes_.size() + 1, 0);
    for (const entry& e : entries_) ++begin_[e.slot + 1];
    for (std::size_t slot = 0; slot < slot_nodes_.size(); ++slot) begin_[slot + 1] += begin_[slot];
    if (slot_nodes_.size() == 1) return;
    std::vector<entry> grouped(entries_.size());
    std::vector<std::size_t> next(begin_.begin(), begin_.end() - 1);
    for (const entry& e : entries_) grouped[next[e.slot]++] = e;
    entries_ = std::move(grouped);
  }

  // The rows in order: each folder's entries in turn, a group's rows where
  // the group is.
  std::vector<row_index> walk() {
    std::vector<row_index> ordered;
    ordered.reserve(folders_.size());
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    const auto enter = [&](std::uint32_t slot) {
      if (by_whole_text_[slot]) {
        add_by_whole_text(slot, ordered);
      } else {
        stack.emplace_back(begin_[slot], begin_[slot + 1]);
      }
    };
    enter(ABOVE_TOPS);
    while (!stack.empty()) {
      auto& [next, end] = stack.back();
      if (next == end) {
        stack.pop_back();
        continue;
      }
      const entry& e = entries_[next++];
      if (e.group) {
        enter(e.target);
      } else {
        ordered.push_back(e.target);
      }
    }
    return ordered;
  }

  // Adds the rows below slot ordered by their whole texts.
  void add_by_whole_text(std::uint32_t slot, std::vector<row_index>& ordered) {
    std::vector<std::pair<std::string, row_index>> rows;
    std::vector<std::uint32_t> slots{slot};
    while (!slots.empty()) {
      const std::uint32_t at = slots.back();
      slots.pop_back();
      for (std::size_t i = begin_[at]; i < begin_[at + 1]; ++i) {
        const entry& e = entries_[i];
        if (e.group) {
          slots.push_back(e.target);
        } else {
          rows.emplace_back(folder_display_text(folders_[e.target]), e.target);
        }
      }
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& row : rows) ordered.push_back(row.second);
  }

  const std::vector<const folder_node*>& folders_;
  std::vector<const folder_node*> slot_nodes_;  // by slot: its folder
  std::unordered_map<const folder_node*, std::uint32_t> slot_of_;
  const folder_node* cached_parent_ = nullptr;
  std::uint32_t cached_slot_ = ABOVE_TOPS;
  std::deque<std::string> shown_;  // the names whose display text is not the name
  std::vector<entry> entries_;
  std::vector<std::size_t> begin_;
  std::vector<bool> by_whole_text_;  // by slot
};

}  // namespace

std::vector<std::uint32_t> folder_text_order(const std::vector<const folder_node*>& folders) {
  return tree_order(folders).run();
}
