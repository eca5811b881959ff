#include "settings/window_settings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <deque>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "analysis/one_line.h"
#include "settings/file_io.h"
#include "settings/window_placement.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using failure = std::optional<std::string>;

constexpr char LOAD_PREFIX[] = "Error loading window settings: ";
constexpr char SAVE_PREFIX[] = "Error saving window settings: ";
constexpr char FALLBACK_GEOMETRY[] = "800x600";

// Tk keeps every part of a geometry in a C int and silently wraps larger
// numbers, so a value outside that range would place the window somewhere
// unrelated to the file instead of being refused.
constexpr long long GEOMETRY_MIN = INT_MIN;
constexpr long long GEOMETRY_MAX = INT_MAX;

// Attempts at a fresh temporary name before giving up. Each name is random:
// one taken by chance is rare, and a hundred in a row do not happen.
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

// The file holds four numbers; anything this large is not one of ours, and
// reading it whole could take minutes and all memory.
constexpr std::size_t MAX_SETTINGS_SIZE = std::size_t{1} << 20;

// As many links as the system itself follows before it gives up.
constexpr int MAX_LINK_HOPS = 40;

std::string error_text(std::string_view what, const std::error_code& error) {
  std::string text(what);
  text += ": ";
  text += error.message();
  return text;
}

// The message must stay one line whatever the failing operation put in its
// text (the toolkit quotes the geometry, Windows ends its texts with CRLF),
// and readable: the file's own bytes, quoted by the JSON reader, need not be
// UTF-8 (one_line shows them as \xHH, as the results table does in a path).
void write_failure(std::ostream& out, std::string_view prefix, std::string_view text) {
  out << prefix << one_line(text) << '\n' << std::flush;
}

failure out_of_range(const char* key, const std::string& value) {
  return std::string(key) + " is out of range: " + value;
}

// Turns one member into its part of the geometry text. Integers are written
// in plain decimal and strings enter as their characters; anything else
// cannot be part of a geometry, so it is refused here with a clear text
// rather than handed to the toolkit in some printed form.
failure geometry_part(const json& settings, const char* key, long long fallback,
                      std::string& part) {
  const auto member = settings.find(key);
  if (member == settings.end()) {
    part = std::to_string(fallback);
    return std::nullopt;
  }
  const json& value = *member;
  switch (value.type()) {
    case json::value_t::string:
      part = value.get_ref<const std::string&>();
      return std::nullopt;
    case json::value_t::number_integer: {
      const auto number = value.get<std::int64_t>();
      part = std::to_string(number);
      if (number < GEOMETRY_MIN || number > GEOMETRY_MAX) return out_of_range(key, part);
      return std::nullopt;
    }
    case json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      part = std::to_string(number);
      if (number > static_cast<std::uint64_t>(GEOMETRY_MAX)) return out_of_range(key, part);
      return std::nullopt;
    }
    case json::value_t::number_float: {
      // Integers too long for 64 bits arrive here as well.
      const double number = value.get<double>();
      if (std::isfinite(number) && std::trunc(number) == number &&
          std::fabs(number) > static_cast<double>(GEOMETRY_MAX)) {
        return out_of_range(key, value.dump());
      }
      return std::string(key) + " is not an integer: " + value.dump();
    }
    case json::value_t::boolean:
    case json::value_t::null:
      return std::string(key) + " is not an integer: " + value.dump();
    default:
      return std::string(key) + " is not an integer: " + value.type_name();
  }
}

// Where the settings file is: the folder that holds it, open, the file's
// name there, and what that name was when it was examined.
struct settings_place {
  open_folder folder;
  fs::path name;
  entry_kind kind = entry_kind::missing;

  std::string shown() const { return (folder.path / name).string(); }
};

// Puts the steps of the link that examine_entry found at step in folder
// before the steps still to take, and moves folder to the root for an
// absolute link.
failure follow_link(open_folder& folder, const fs::path& step, const native_file& entry,
                    std::deque<fs::path>& steps) {
  const std::string shown = (folder.path / step).string();
  fs::path text;
  if (std::error_code error = read_link(folder, step, entry, text)) {
    return error_text("cannot read the link " + shown, error);
  }
  if (text.has_root_path()) {
    if (std::error_code error = open_start_folder(text.root_path(), folder)) {
      return error_text("cannot open " + text.root_path().string(), error);
    }
  }
  const fs::path relative = text.relative_path();
  steps.insert(steps.begin(), relative.begin(), relative.end());
  return std::nullopt;
}

// Follows symbolic links from SETTINGS_FILE to the file that a load reads
// and a save writes: replacing a link itself would leave its target with
// the old settings, and a dangling link means its target is to be created.
// The links are followed here, not by the system, one step at a time, each
// relative to the folder it is in, held open (open_folder): no link that the
// rule for shared folders forbids is followed, whether or not this system
// enforces that rule itself, and each link read is the one examined.
// Unreachable is set when a folder on the way is missing.
failure find_settings_file(settings_place& place, bool& unreachable) {
  unreachable = false;
  if (std::error_code error = open_start_folder({}, place.folder)) {
    return error_text("cannot open the working folder", error);
  }
  std::deque<fs::path> steps{fs::path(SETTINGS_FILE)};
  for (int hops = 0; !steps.empty();) {
    fs::path step = std::move(steps.front());
    steps.pop_front();
    // A link's text ending in a slash ends on its folder itself.
    if (step.empty()) step = ".";
    if (step == "." && !steps.empty()) continue;
    const std::string shown = (place.folder.path / step).string();
    native_file entry;
    entry_facts facts;
    if (std::error_code error = examine_entry(place.folder, step, entry, facts)) {
      return error_text("cannot examine " + shown, error);
    }
    if (facts.kind == entry_kind::link) {
      if (facts.foreign_in_shared_folder) {
        return error_text("cannot follow the link " + shown,
                          std::make_error_code(std::errc::permission_denied));
      }
      if (++hops > MAX_LINK_HOPS) {
        return error_text(std::string("cannot resolve ") + SETTINGS_FILE,
                          std::make_error_code(std::errc::too_many_symbolic_link_levels));
      }
      if (auto failed = follow_link(place.folder, step, entry, steps)) return failed;
    } else if (steps.empty()) {
      place.name = step;
      place.kind = facts.kind;
    } else if (facts.kind == entry_kind::folder) {
      enter_folder(place.folder, step, std::move(entry));
    } else {
      unreachable = true;
      return error_text("cannot reach " + shown,
                        std::make_error_code(facts.kind == entry_kind::missing
                                                 ? std::errc::no_such_file_or_directory
                                                 : std::errc::not_a_directory));
    }
  }
  return std::nullopt;
}

// Reads the settings file whole, or says why it is not used.
failure read_settings_file(std::string& text, bool& missing) {
  settings_place place;
  if (auto failed = find_settings_file(place, missing)) return missing ? std::nullopt : failed;
  std::error_code error;
  switch (read_regular_file(place.folder, place.name, MAX_SETTINGS_SIZE, text, error)) {
    case read_result::read:
      break;
    case read_result::missing:
      missing = true;
      return std::nullopt;
    case read_result::open_failed:
      return error_text(std::string("cannot open ") + SETTINGS_FILE, error);
    case read_result::directory:
      return error_text(std::string("cannot read ") + SETTINGS_FILE,
                        std::make_error_code(std::errc::is_a_directory));
    case read_result::not_regular:
      // A FIFO or device would block start-up or never end.
      return std::string(SETTINGS_FILE) + " is not a regular file";
    case read_result::too_large:
      return std::string(SETTINGS_FILE) + " is larger than " + std::to_string(MAX_SETTINGS_SIZE) +
             " bytes";
    case read_result::read_failed:
      return error_text(std::string("cannot read ") + SETTINGS_FILE, error);
  }
  // The JSON reader takes a NUL byte for the end of its input and would
  // ignore whatever follows; JSON allows none anywhere.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    return std::string(SETTINGS_FILE) + " is not JSON: a NUL byte at offset " + std::to_string(nul);
  }
  return std::nullopt;
}

// Reads a part of the geometry as a number, if it is one that the window
// takes as it is: an integer in decimal within int's range.
std::optional<long long> plain_number(const std::string& part) {
  long long value = 0;
  const char* const last = part.data() + part.size();
  const auto [end, failed] = std::from_chars(part.data(), last, value);
  if (failed != std::errc() || end != last || value < GEOMETRY_MIN || value > GEOMETRY_MAX) {
    return std::nullopt;
  }
  return value;
}

// Reduces a saved size larger than the screen it lands on to that screen,
// and moves a saved position that no screen shows onto the nearest one.
// Parts that are not plain numbers are the window's to judge, and left alone.
void fit_on_a_visible_area(const window_port& window, std::string& width, std::string& height,
                           std::string& x, std::string& y) {
  if (!window.visible_areas) return;
  const auto w = plain_number(width);
  const auto h = plain_number(height);
  const auto left = plain_number(x);
  const auto top = plain_number(y);
  if (!w || !h || !left || !top || *w < 0 || *h < 0) return;
  const window_geometry saved{*w, *h, *left, *top};
  const window_geometry placed = fit_on_a_screen(saved, window.visible_areas());
  if (placed.width != saved.width) width = std::to_string(placed.width);
  if (placed.height != saved.height) height = std::to_string(placed.height);
  if (placed.x != saved.x || placed.y != saved.y) {
    x = std::to_string(placed.x);
    y = std::to_string(placed.y);
  }
}

failure apply_saved_geometry(const window_port& window) {
  std::string text;
  bool missing = false;
  if (auto error = read_settings_file(text, missing)) return error;
  if (missing) return std::nullopt;
  json settings;
  try {
    settings = json::parse(text);
  } catch (const json::exception& error) {
    return std::string(error.what());
  }
  if (!settings.is_object()) {
    return std::string("the settings are a JSON ") + settings.type_name() + ", not an object";
  }

  const window_geometry defaults;
  std::string width, height, x, y;
  if (auto error = geometry_part(settings, "width", defaults.width, width)) return error;
  if (auto error = geometry_part(settings, "height", defaults.height, height)) return error;
  if (auto error = geometry_part(settings, "x", defaults.x, x)) return error;
  if (auto error = geometry_part(settings, "y", defaults.y, y)) return error;
  fit_on_a_visible_area(window, width, height, x, y);
  return window.request_geometry(width + "x" + height + "+" + x + "+" + y);
}

std::string settings_text(const window_geometry& geometry) {
  return "{\"width\": " + std::to_string(geometry.width) +
         ", \"height\": " + std::to_string(geometry.height) +
         ", \"x\": " + std::to_string(geometry.x) + ", \"y\": " + std::to_string(geometry.y) + "}";
}

void reached(save_step step) {
  if (save_step_reached != nullptr) save_step_reached(step);
}

// Makes text the content of the file without replacing it. The new text,
// padded with spaces to the old length (JSON allows white space after the
// object), goes over the old one before the length is cut, and each step
// reaches the storage device before the next, so a reader, or the next start
// after a crash, finds one whole object at every moment. The caller holds
// the save lock, so no other save writes in between.
failure write_in_place(const native_file& file, const std::string& text, const std::string& shown) {
  file_facts facts;
  std::error_code error = describe_file(file, facts);
  std::string padded = text;
  // A file larger than any load accepts holds no settings worth keeping whole.
  if (!error && facts.size > text.size() && facts.size <= MAX_SETTINGS_SIZE) {
    padded.resize(facts.size, ' ');
  }
  if (!error && !(error = write_from_start(file, padded)) && !(error = flush_to_storage(file))) {
    reached(save_step::padded);
    if (!(error = cut_to_size(file, text.size())) && !(error = flush_to_storage(file))) {
      reached(save_step::cut);
    }
  }
  if (error) return error_text("cannot write " + shown, error);
  return std::nullopt;
}

// Opens the existing file for writing, checks that the rule for shared
// folders lets this user write it, then waits for its save lock, which is
// held until the file is closed.
failure open_locked(const settings_place& place, native_file& file) {
  const std::string shown = place.shown();
  std::error_code error = open_for_update(place.folder, place.name, file);
  if (!error) error = check_may_be_written(place.folder, file);
  if (error) {
    file = native_file();
    return error_text("cannot write " + shown, error);
  }
  if ((error = lock_for_saving(file))) {
    if (error == std::errc::resource_unavailable_try_again)
      return "cannot write " + shown + ": the file is locked by another program";
    return error_text("cannot lock " + shown, error);
  }
  return std::nullopt;
}

// Temporary names are FILE.folder-analyzer-save-PID-N: a name no person
// picks by chance, unlike FILE.tmp-1 or a dated backup. N is drawn from the
// system's random source, so that no other user can make the next names in
// advance (in a folder everyone may write) and so stop every save. A process
// killed between naming its temporary file and renaming it leaves one behind
// (where nameless files are not available, for the whole save); any later
// save removes those whose process no longer runs.
fs::path::string_type temporary_prefix(const fs::path& file_name) {
  return file_name.native() + fs::path(".folder-analyzer-save-").native();
}

// Reads a number as this program writes it: digits only, without a leading
// zero (but 0 itself), no larger than an unsigned long.
bool read_plain_number(std::string_view digits, unsigned long& value) {
  const char* const last = digits.data() + digits.size();
  const auto [end, failed] = std::from_chars(digits.data(), last, value);
  return failed == std::errc() && end == last && !digits.empty() &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         (digits.size() == 1 || digits.front() != '0');
}

// Whether name is one of this program's temporary names beside the file
// whose prefix is given, and if so, the id of the process that made it.
bool is_temporary_name(const fs::path::string_type& name, const fs::path::string_type& prefix,
                       unsigned long& id) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  // What follows the prefix, with every character that cannot be part of
  // "PID-N" made one that fails the parse.
  std::string rest;
  for (std::size_t at = prefix.size(); at < name.size(); ++at) {
    const auto c = name[at];
    rest += (c == '-' || (c >= '0' && c <= '9')) ? static_cast<char>(c) : 'x';
  }
  const std::size_t dash = rest.find('-');
  unsigned long count = 0;
  return dash != std::string::npos &&
         read_plain_number(std::string_view(rest).substr(0, dash), id) &&
         read_plain_number(std::string_view(rest).substr(dash + 1), count);
}

// Removes what saves of ended processes left beside the settings file: only
// files this program could have made, by their name and by what they are (a
// regular file of this user with no other name, see remove_own_leftover).
void remove_leftovers(const settings_place& place) {
  const fs::path::string_type prefix = temporary_prefix(place.name);
  std::vector<fs::path> names;
  if (list_names(place.folder, names)) return;
  for (const fs::path& name : names) {
    unsigned long id = 0;
    if (!is_temporary_name(name.native(), prefix, id)) continue;
    if (id == current_process_id() || process_is_running(id)) continue;
    (void)remove_own_leftover(place.folder, name);
  }
}

// Calls attempt with fresh temporary names beside the settings file until
// one is not taken (attempt fails with errc::file_exists for a taken one),
// and leaves the last name tried in name. Each name is random, so a few
// tries find a free one whatever others made there.
template <typename Attempt>
std::error_code with_fresh_name(const settings_place& place, fs::path& name,
                                const Attempt& attempt) {
  const fs::path::string_type prefix =
      temporary_prefix(place.name) + fs::path(std::to_string(current_process_id()) + "-").native();
  std::error_code result = std::make_error_code(std::errc::file_exists);
  for (int tries = 0; tries < TEMPORARY_NAME_ATTEMPTS && result == std::errc::file_exists;
       ++tries) {
    unsigned long number = 0;
    if (std::error_code error = random_number(number)) return error;
    name = prefix + fs::path(std::to_string(number)).native();
    result = attempt();
  }
  return result;
}

// How the settings file is to be saved, after a look at what is there.
enum class save_way { create, replace, in_place };

// Looks at what the settings name holds. A file that is there is opened and
// locked in existing (a file this user may not write stays as it is), and is
// to be written in place when a rename cannot keep what it is: it has other
// names, which would keep the old text, or extended attributes such as an
// ACL, which a new file would lack.
failure look_at_the_file(const settings_place& place, native_file& existing, save_way& way) {
  const std::string shown = place.shown();
  way = save_way::create;
  switch (place.kind) {
    case entry_kind::missing:
      // Nothing to keep: the file, or the target of a dangling link, is new.
      return std::nullopt;
    case entry_kind::folder:
      return error_text("cannot replace " + shown, std::make_error_code(std::errc::is_a_directory));
    case entry_kind::regular:
      break;
    case entry_kind::link:
    case entry_kind::other:
      return "cannot replace " + shown + ": not a regular file";
  }
  // What is opened is checked again: the name may hold something else by now.
  if (auto failed = open_locked(place, existing)) return failed;
  file_facts facts;
  if (std::error_code error = describe_file(existing, facts))
    return error_text("cannot examine " + shown, error);
  if (!facts.regular) return "cannot replace " + shown + ": not a regular file";
  way = facts.link_count > 1 || facts.has_attributes ? save_way::in_place : save_way::replace;
  return std::nullopt;
}

// A temporary file beside the settings file, named once it is complete.
struct temporary_file {
  native_file file;
  fs::path name;
  bool named = false;
};

// Removes the temporary file and returns the failure what, cause.
failure discard(const settings_place& place, temporary_file& temporary, const std::string& what,
                const std::error_code& cause) {
  (void)temporary.file.close();
  if (temporary.named) (void)remove_name(place.folder, temporary.name);
  return error_text(what, cause);
}

// Writes the complete new text to a temporary file beside the settings file,
// with the permissions and owner of existing (when open), forced to the
// storage device and named. Sets cannot_create when no new file can be made
// there at all, which leaves it to be written in place.
failure write_temporary(const settings_place& place, const native_file& existing,
                        const std::string& text, temporary_file& temporary, bool& cannot_create) {
  const std::string shown = place.shown();
  const native_file* like = existing.is_open() ? &existing : nullptr;
  std::error_code error = with_fresh_name(place, temporary.name, [&] {
    return create_temporary(place.folder, temporary.name, like, temporary.file, temporary.named);
  });
  cannot_create =
      error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
  if (error) return error_text("cannot create a temporary file beside " + shown, error);
  reached(save_step::created);
  if ((error = write_from_start(temporary.file, text)))
    return discard(place, temporary, "cannot write " + shown, error);
  reached(save_step::written);
  if ((error = flush_to_storage(temporary.file)))
    return discard(place, temporary, "cannot write " + shown, error);
  reached(save_step::flushed);
  if (!temporary.named) {
    error = with_fresh_name(place, temporary.name, [&] {
      return name_temporary(temporary.file, place.folder, temporary.name);
    });
    if (error) return discard(place, temporary, "cannot write " + shown, error);
    temporary.named = true;
  }
  reached(save_step::named);
  if ((error = temporary.file.close()))
    return discard(place, temporary, "cannot write " + shown, error);
  return std::nullopt;
}

// Renames the temporary file onto the settings name. A file mounted over the
// name, or from another file system, cannot be replaced: it is written in
// place instead.
failure replace_with_temporary(const settings_place& place, temporary_file& temporary,
                               native_file& existing, const std::string& text) {
  // Windows renames nothing onto a file that is open.
  const bool replacing = existing.is_open();
  (void)existing.close();
  const std::error_code error = rename_in_folder(place.folder, temporary.name, place.name);
  if (!error) {
    reached(save_step::replaced);
    return std::nullopt;
  }
  failure failed = discard(place, temporary, "cannot replace " + place.shown(), error);
  if (!replacing ||
      (error != std::errc::device_or_resource_busy && error != std::errc::cross_device_link) ||
      open_locked(place, existing).has_value()) {
    return failed;
  }
  return write_in_place(existing, text, place.shown());
}

// Writes the complete new text beside the settings file and only then
// renames it onto that file, so a failure at any point leaves the previous
// file whole; where a rename cannot keep what the file is, or no new file
// can be made there, the file is written in place (look_at_the_file,
// write_temporary, replace_with_temporary).
failure write_settings_file(const settings_place& place, const std::string& text) {
  native_file existing;
  save_way way = save_way::create;
  if (auto failed = look_at_the_file(place, existing, way)) return failed;
  if (way == save_way::in_place) return write_in_place(existing, text, place.shown());
  temporary_file temporary;
  bool cannot_create = false;
  if (auto failed = write_temporary(place, existing, text, temporary, cannot_create)) {
    if (cannot_create && existing.is_open()) return write_in_place(existing, text, place.shown());
    return failed;
  }
  return replace_with_temporary(place, temporary, existing, text);
}

failure replace_settings_file(const std::string& text) {
  settings_place place;
  bool unreachable = false;
  if (auto error = find_settings_file(place, unreachable)) return error;
  if (auto error = write_settings_file(place, text)) return error;
  // The settings are saved, replaced or in place; tidying up after others
  // is only worth a try.
  try {
    remove_leftovers(place);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

failure store_current_geometry(const window_port& window) {
  const geometry_reading reading = window.current_geometry();
  if (!reading.geometry) {
    return reading.error.empty() ? std::string("cannot read the window geometry") : reading.error;
  }
  return replace_settings_file(settings_text(*reading.geometry));
}

// Settings failures never stop the program and nothing may escape into the
// toolkit's event handler that called us, so every exception becomes the one
// message line.
template <typename Operation>
failure run_guarded(Operation operation) {
  try {
    return operation();
  } catch (const std::exception& error) {
    return std::string(error.what());
  } catch (...) {
    return std::string("unknown error");
  }
}

}  // namespace

void load_window_settings(const window_port& window, std::ostream& out) {
  const failure error = run_guarded([&] { return apply_saved_geometry(window); });
  if (!error) return;
  write_failure(out, LOAD_PREFIX, *error);
  // The size alone: the position stays the window system's choice. Should
  // even this be refused there is nothing left to fall back to.
  run_guarded([&]() -> failure { return window.request_geometry(FALLBACK_GEOMETRY); });
}

void save_window_settings(const window_port& window, std::ostream& out) {
  const failure error = run_guarded([&] { return store_current_geometry(window); });
  if (error) write_failure(out, SAVE_PREFIX, *error);
}
