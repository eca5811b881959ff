// Path text conversions; no display needed.
#include "app/path_text.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <map>
#include <string>
#include <vector>

#include "app/tcl_objects.h"
#include "tests/app/system_encoding.h"
#include "tests/support/display_text.h"

TEST(display_text, shows_valid_utf8_as_it_is_and_each_invalid_byte_as_hex) {
  struct {
    std::string native;
    std::string expected;
  } cases[] = {
      {"/plain/ascii path", "/plain/ascii path"},
      {"/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x93\x81",
       "/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x93\x81"},
      {"/bad\xFF", "/bad\\xFF"},
      {"/latin1 caf\xE9!", "/latin1 caf\\xE9!"},     // lead byte without continuation
      {"/stray\x80\xBF", "/stray\\x80\\xBF"},        // continuation bytes alone
      {"/overlong\xC0\xAF", "/overlong\\xC0\\xAF"},  // overlong '/'
      {"/overlong3\xE0\x80\xAF", "/overlong3\\xE0\\x80\\xAF"},
      {"/surrogate\xED\xA0\x80", "/surrogate\\xED\\xA0\\x80"},
      {"/too big\xF4\x90\x80\x80", "/too big\\xF4\\x90\\x80\\x80"},
      {"/cut\xE6\x97", "/cut\\xE6\\x97"},  // sequence cut short at the end
      {"/cut\xE6\x97/next", "/cut\\xE6\\x97/next"},
      {"/max\xF4\x8F\xBF\xBF", "/max\xF4\x8F\xBF\xBF"},  // U+10FFFF is valid
      {"/{brace} [x] $y \\z \"q\"", "/{brace} [x] $y \\z \"q\""},
      {"", ""},
      // Control characters: each row one line, each copied line three cells.
      {"/new\nline", "/new\\x0Aline"},
      {"/tab\there", "/tab\\x09here"},
      {"/cr\r del\x7F esc\x1B", "/cr\\x0D del\\x7F esc\\x1B"},
      {"/next line\xC2\x85 c1 end\xC2\x9F", "/next line\\xC2\\x85 c1 end\\xC2\\x9F"},
      {"/nbsp\xC2\xA0 is text", "/nbsp\xC2\xA0 is text"},
      // A backslash shows as itself unless it would read as an escape.
      {"/amb\\xE9", "/amb\\x5CxE9"},
      {"/amb\xE9", "/amb\\xE9"},
      {"/lower\\xe9 \\x4 \\xG0 \\ \\\\", "/lower\\xe9 \\x4 \\xG0 \\ \\\\"},
      {"C:\\Users\\tom\\new\\x", "C:\\Users\\tom\\new\\x"},
      {"/two\\\\x41", "/two\\\\x5Cx41"},
      {"/before a byte\\\xFF", "/before a byte\\\\xFF"},
      {"/escape\\x5C", "/escape\\x5Cx5C"},
      // A Windows name with a lone surrogate reaches the table as WTF-8;
      // one that spells those escapes shows otherwise.
      {"C:\\lone\xED\xA0\x80", "C:\\lone\\xED\\xA0\\x80"},
      {"C:\\lone\\xED\\xA0\\x80", "C:\\lone\\x5CxED\\x5CxA0\\x5Cx80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_text(c.native), c.expected) << c.native;
    EXPECT_EQ(shows_as_itself(c.native), c.native == c.expected) << c.native;
    EXPECT_EQ(native_from_display_text(c.expected), c.native) << c.expected;
  }
}

// One text means one path: every name made of the characters that escapes
// are made of, bytes that are escaped and plain text, up to five of them,
// shows as its own text, and that text reads back as the name.
TEST(display_text, is_reversible_so_that_no_two_paths_share_a_text) {
  const std::string pieces[] = {"\\", "x", "E", "9", "5C", "\xE9", "\n", "\xC2\x85", "a"};
  std::map<std::string, std::string> shown;  // text to the name it showed
  std::vector<std::string> names = {""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const std::string& name : names) {
      for (const std::string& piece : pieces) longer.push_back(name + piece);
    }
    for (const std::string& name : longer) {
      const std::string text = display_text(name);
      ASSERT_EQ(native_from_display_text(text), name) << text;
      ASSERT_EQ(text.find('\n'), std::string::npos) << text;
      const auto [it, added] = shown.emplace(text, name);
      ASSERT_TRUE(added || it->second == name) << text << " shows two names";
    }
    names = std::move(longer);
  }
}

#ifndef _WIN32
namespace {

// The text Tcl makes of native bytes with its system encoding, as when it
// lists a folder.
tcl_ref decoded_by_tcl(const std::string& bytes) {
  Tcl_DString decoded;
  Tcl_ExternalToUtfDString(nullptr, bytes.data(), static_cast<int>(bytes.size()), &decoded);
  tcl_ref text(Tcl_NewStringObj(Tcl_DStringValue(&decoded), Tcl_DStringLength(&decoded)));
  Tcl_DStringFree(&decoded);
  return text;
}

}  // namespace

// Where file names are bytes, the chooser's text is what Tcl decoded from
// them with its system encoding; native_path must give those bytes back
// exactly. (Windows names are UTF-16, which Tcl holds whole.)
TEST(native_path, gives_back_the_bytes_the_system_encoding_decoded) {
  Tcl_FindExecutable(nullptr);
  for (const char* encoding : {"iso8859-1", "utf-8"}) {
    const scoped_system_encoding guard(encoding);
    for (const std::string& bytes :
         {std::string("/tmp/caf\xC3\xA9 \xE6\x97\xA5"), std::string("/tmp/{a} [b] $c\\d")}) {
      EXPECT_EQ(native_path(decoded_by_tcl(bytes).get()), bytes) << encoding;
    }
  }
  // Where no locale is set every byte maps to one character, so even names
  // that are not UTF-8 come back whole.
  const scoped_system_encoding guard("iso8859-1");
  const std::string bytes = "/tmp/bad\xFF\x80";
  EXPECT_EQ(native_path(decoded_by_tcl(bytes).get()), bytes);
}

#endif

TEST(last_name, is_what_follows_the_last_separator) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/srv/data/reports", "reports"},
      {"/srv/data/reports/", "reports"},
      {"reports", "reports"},
      {"/a b {c}", "a b {c}"},
      {"/", ""},
      {"", ""},
#ifdef _WIN32
      {"C:\\Users\\me\\Documents", "Documents"},
      {"C:\\Users\\me\\", "me"},
      {"C:/Users/me", "me"},
      {"C:\\", ""},
      {"\\\\server\\share\\folder", "folder"},
#else
      {"/srv/back\\slash", "back\\slash"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(last_name(c.path), c.name) << "path: " << c.path;
}
