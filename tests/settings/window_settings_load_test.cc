// Loading the saved geometry: what is requested from the window and the one
// line printed for each kind of unusable file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "settings/window_settings.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/child_process.h"

namespace {

using strings = std::vector<std::string>;
using namespace std::string_literals;

// An array rather than a std::string, so it can be a compile-time constant. load_message can add
// it to its std::string argument, but joining it to a plain literal, as the parse error cases do,
// needs the std::string(...) around it.
constexpr char LOAD_PREFIX[] = "Error loading window settings: ";
// 2^20 = 1048576 bytes, the number that the message of the last case spells out, so the two change
// together. The text {"width": 640} is 14 bytes long: SIZE_LIMIT - 14 spaces before it make a file
// of exactly the limit, which loads, and SIZE_LIMIT - 13 make one byte too many.
constexpr std::size_t SIZE_LIMIT = std::size_t{1} << 20;

// The final newline is part of the expected text, so an exact comparison with it also fails on a
// missing newline or a second line.
std::string load_message(const std::string& text) {
  return LOAD_PREFIX + text + "\n";
}

// The requests tell how far a load came: none without a file, one when the window takes the
// geometry, two when the window refuses it and 800x600 follows, and only 800x600 when the file is
// rejected before the window is asked.
struct load_case {
  const char* name;
  std::optional<std::string> file;  // nothing: no settings file at all
  strings requests;
  std::string output;
  bool output_is_prefix = false;  // the JSON reader's wording is its own
};

// A geometry is width x height + x + y, and a missing member takes its value from 800, 600, 100
// and 100, so a lone width of 1024 gives 1024x600+100+100. The plus sign stays before a negative
// number: -5 becomes +-5. String values are pasted in unchanged and left to the window to judge,
// while other values must be integers within a 32-bit int; 600.0 fails although it is whole. Texts
// with a NUL inside carry the s suffix, because a conversion from a plain literal would end at the
// NUL.
const load_case LOAD_CASES[] = {
    {"no file", std::nullopt, {}, ""},
    {"all four", R"({"width": 1024, "height": 768, "x": 10, "y": 20})", {"1024x768+10+20"}, ""},
    {"only width", R"({"width": 1024})", {"1024x600+100+100"}, ""},
    {"empty object", "{}", {"800x600+100+100"}, ""},
    {"other order", R"({"y": 4, "x": 3, "height": 2, "width": 1})", {"1x2+3+4"}, ""},
    {"unknown members",
     R"({"colour": "red", "inner": {"width": 5}, "width": 900})",
     {"900x600+100+100"},
     ""},
    {"negative position", R"({"x": -5, "y": -7})", {"800x600+-5+-7"}, ""},
    {"spread over lines", "{\n  \"width\": 640,\n  \"height\": 480\n}\n", {"640x480+100+100"}, ""},
    {"limits of the toolkit",
     R"({"width": 2147483647, "x": -2147483648})",
     {"2147483647x600+-2147483648+100"},
     ""},
    {"string values",
     R"({"width": "1024", "height": "768", "x": "-5", "y": "7"})",
     {"1024x768+-5+7"},
     ""},
    {"string the toolkit rejects",
     R"({"width": "wide"})",
     {"widex600+100+100", "800x600"},
     load_message(R"(bad geometry specifier "widex600+100+100")")},
    {"script in a string",
     R"({"width": "[exec touch pwned]"})",
     {"[exec touch pwned]x600+100+100", "800x600"},
     load_message(R"(bad geometry specifier "[exec touch pwned]x600+100+100")")},
    {"command separator in a string",
     R"({"x": "; destroy ."})",
     {"800x600+; destroy .+100", "800x600"},
     load_message(R"(bad geometry specifier "800x600+; destroy .+100")")},
    {"empty file", "", {"800x600"}, std::string(LOAD_PREFIX) + "[json.exception.parse_error", true},
    {"not JSON",
     "width=5",
     {"800x600"},
     std::string(LOAD_PREFIX) + "[json.exception.parse_error",
     true},
    {"text after the object",
     R"({"width": 5} x)",
     {"800x600"},
     std::string(LOAD_PREFIX) + "[json.exception.parse_error",
     true},
    {"array",
     "[800, 600]",
     {"800x600"},
     load_message("the settings are a JSON array, not an object")},
    {"number", "42", {"800x600"}, load_message("the settings are a JSON number, not an object")},
    {"string",
     R"("800x600")",
     {"800x600"},
     load_message("the settings are a JSON string, not an object")},
    {"fraction", R"({"width": 1.5})", {"800x600"}, load_message("width is not an integer: 1.5")},
    {"whole fraction",
     R"({"height": 600.0})",
     {"800x600"},
     load_message("height is not an integer: 600.0")},
    {"true", R"({"x": true})", {"800x600"}, load_message("x is not an integer: true")},
    {"null", R"({"y": null})", {"800x600"}, load_message("y is not an integer: null")},
    {"object value",
     R"({"width": {"px": 5}})",
     {"800x600"},
     load_message("width is not an integer: object")},
    {"array value",
     R"({"height": [600]})",
     {"800x600"},
     load_message("height is not an integer: array")},
    {"2^63",
     R"({"width": 9223372036854775808})",
     {"800x600"},
     load_message("width is out of range: 9223372036854775808")},
    {"2^64-1",
     R"({"height": 18446744073709551615})",
     {"800x600"},
     load_message("height is out of range: 18446744073709551615")},
    {"beyond 64 bits",
     R"({"height": 100000000000000000000000})",
     {"800x600"},
     load_message("height is out of range: 9.999999999999999e+22")},
    {"below -2^63",
     R"({"y": -9223372036854775809})",
     {"800x600"},
     load_message("y is out of range: -9.223372036854776e+18")},
    {"number beyond double",
     R"({"x": 1e400})",
     {"800x600"},
     std::string(LOAD_PREFIX) + "[json.exception.out_of_range",
     true},
    {"just above the toolkit's int",
     R"({"width": 2147483648})",
     {"800x600"},
     load_message("width is out of range: 2147483648")},
    {"just below the toolkit's int",
     R"({"x": -2147483649})",
     {"800x600"},
     load_message("x is out of range: -2147483649")},
    {"later member bad",
     R"({"width": 640, "y": 0.5})",
     {"800x600"},
     load_message("y is not an integer: 0.5")},
    // The window gets the whole string, NUL and all, and judges all of it.
    {"NUL inside a string",
     R"({"y": "20\u0000junk"})",
     {"800x600+100+20\0junk"s, "800x600"},
     load_message(R"(bad geometry specifier "800x600+100+20 junk")")},
    {"NUL after the object",
     "{\"width\": 640}\0junk"s,
     {"800x600"},
     load_message("gui_settings.json is not JSON: a NUL byte at offset 14")},
    {"NUL then a second object",
     "{\"width\": 640}\0{\"width\": 1}"s,
     {"800x600"},
     load_message("gui_settings.json is not JSON: a NUL byte at offset 14")},
    {"exactly at the size limit",
     std::string(SIZE_LIMIT - 14, ' ') + R"({"width": 640})",
     {"640x600+100+100"},
     ""},
    {"one byte over the size limit",
     std::string(SIZE_LIMIT - 13, ' ') + R"({"width": 640})",
     {"800x600"},
     load_message("gui_settings.json is larger than 1048576 bytes")},
};

TEST(load_window_settings, applies_the_file_or_falls_back_with_one_message) {
  for (const load_case& test : LOAD_CASES) {
    // All cases share this body, so a failure would not say which row it belongs to without the
    // trace.
    SCOPED_TRACE(test.name);
    // A new folder for each case, entered before the file is written, since the settings name is
    // relative; a file left by one case would otherwise be loaded by the next.
    scoped_temp_cwd scratch;
    // An empty string still creates a file, of 0 bytes, and must end in a parse error; only
    // nullopt leaves the folder empty.
    if (test.file) write_file(SETTINGS_FILE, *test.file);
    fake_window window;
    std::ostringstream out;

    load_window_settings(window.port(), out);

    EXPECT_EQ(window.requests, test.requests);
    const std::string printed = out.str();
    if (test.output_is_prefix) {
      // rfind with position 0 can match only at the start, so this is a test for a prefix.
      EXPECT_EQ(printed.rfind(test.output, 0), 0u) << printed;
      // The first newline must also be the last character, which makes the output one line. Empty
      // output would slip through here, as size() - 1 wraps round to npos, but the prefix check
      // above fails on it.
      EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
    } else {
      EXPECT_EQ(printed, test.output);
    }
    // Loading never writes: the folder holds what the test put there.
    EXPECT_EQ(current_entries(), test.file ? strings{SETTINGS_FILE} : strings{});
  }
}

// The JSON reader quotes the file's own bytes; the message shows those that
// are not UTF-8 as escapes, as the results table does, never as raw bytes.
TEST(load_window_settings, the_message_shows_bytes_that_are_not_utf8_as_escapes) {
  scoped_temp_cwd scratch;
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
  // \xFE1 would be read as one escape.
  write_file(SETTINGS_FILE,
             "{\"width\": \xFF\xFE"
             "1}");
  fake_window window;
  std::ostringstream out;

  load_window_settings(window.port(), out);

  const std::string printed = out.str();
  EXPECT_EQ(printed.rfind(LOAD_PREFIX, 0), 0u) << printed;
  EXPECT_NE(printed.find("\\xFF"), std::string::npos) << printed;
  // Where char is signed, a raw 0xFF is negative and would pass as less than 0x80, hence the cast
  // to unsigned char.
  EXPECT_TRUE(std::all_of(printed.begin(), printed.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  })) << printed;
  EXPECT_EQ(window.requests, strings{"800x600"});
}

TEST(load_window_settings, directory_in_place_of_the_file) {
  scoped_temp_cwd scratch;
  // The name exists but holds no text, so this must count as a failure with a message, unlike a
  // missing file, which loads silently.
  std::filesystem::create_directory(SETTINGS_FILE);
  fake_window window;
  std::ostringstream out;

  load_window_settings(window.port(), out);

  EXPECT_EQ(window.requests, strings{"800x600"});
  EXPECT_EQ(out.str(), load_message("cannot read gui_settings.json: Is a directory"));
}

TEST(load_window_settings, unreadable_file) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, R"({"width": 1024})");
  std::filesystem::permissions(SETTINGS_FILE, std::filesystem::perms::none);

  // The load runs in a child process, where a failed expectation would not reach this test; the
  // child therefore returns its findings as text and the parent compares them.
  const child_report outcome = run_in_child([] {
    // Mode 000 does not stop a privileged user such as root. The child tries the access itself,
    // since a readable file would load as 1024x600+100+100 and prove nothing here.
    if (can_read(SETTINGS_FILE)) {
      return child_report{child_report::kind::skipped, "this user can read a file with mode 000"};
    }
    fake_window window;
    std::ostringstream out;
    load_window_settings(window.port(), out);
    std::string text = out.str();
    // The requests follow the printed text, one per line, so that a single string carries both
    // back to the parent.
    for (const std::string& request : window.requests) text += "request " + request + "\n";
    return child_report{child_report::kind::passed, text};
  });

  // This has to come before the assertion below, which would report a skipped child as a failure.
  if (outcome.result == child_report::kind::skipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.result, child_report::kind::passed) << outcome.text;
  EXPECT_EQ(outcome.text,
            load_message("cannot open gui_settings.json: Permission denied") + "request 800x600\n");
}

TEST(load_window_settings, toolkit_error_stays_one_line) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, R"({"width": 1, "height": 2, "x": 3, "y": 4})");
  fake_window window;
  // The judge returns nullopt to accept a geometry and a text to refuse it. Only the fallback is
  // accepted, so the one message must come from the first request.
  window.judge = [](const std::string& geometry) -> std::optional<std::string> {
    if (geometry == "800x600") return std::nullopt;
    return "X server refused\r\nthe geometry\n";
  };
  std::ostringstream out;

  load_window_settings(window.port(), out);

  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(window.requests, (strings{"1x2+3+4", "800x600"}));
  // The carriage return and the newline in the middle become one space each, hence the two spaces,
  // and the newline at the end is dropped.
  EXPECT_EQ(out.str(), load_message("X server refused  the geometry"));
}

TEST(load_window_settings, fallback_refused_as_well_prints_once) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, R"({"width": 1})");
  fake_window window;
  // Every geometry is refused, the fallback included; the second refusal must neither add a line
  // nor lead to a third request.
  window.judge = [](const std::string&) -> std::optional<std::string> { return "no window"; };
  std::ostringstream out;

  load_window_settings(window.port(), out);

  EXPECT_EQ(window.requests, (strings{"1x600+100+100", "800x600"}));
  EXPECT_EQ(out.str(), load_message("no window"));
}

TEST(load_window_settings, throwing_window_becomes_the_message) {
  scoped_temp_cwd scratch;
  write_file(SETTINGS_FILE, R"({"width": 1})");
  int calls = 0;
  // The port is filled in by hand because this window throws instead of returning its error, and a
  // counter takes the place of the list of requests.
  window_port port;
  port.request_geometry = [&](const std::string&) -> std::optional<std::string> {
    // Counted before the throw, so that failed calls are included.
    ++calls;
    throw std::runtime_error("interpreter gone");
  };
  std::ostringstream out;

  EXPECT_NO_THROW(load_window_settings(port, out));

  // One call for 1x600+100+100 and one for the fallback: an exception is treated like a returned
  // error, and the second one is not printed.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(out.str(), load_message("interpreter gone"));
}

}  // namespace
