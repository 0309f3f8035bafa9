#include "console/core/quoting.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/locale.hpp"

namespace console {
namespace {

// Names a shell or a terminal treats specially, and how each is shown in a
// UTF-8 locale and in the C locale.
struct NameCase {
  std::string name;
  std::string inUtf8;
  std::string inC;
};

const std::vector<NameCase>& nameCases() {
  static const std::vector<NameCase> cases = {
      {"HERO.vok", "HERO.vok", "HERO.vok"},
      {"/tmp/a-b_c/HERO.vok~", "/tmp/a-b_c/HERO.vok~", "/tmp/a-b_c/HERO.vok~"},
      {"a#b{c}]%+,:@", "a#b{c}]%+,:@", "a#b{c}]%+,:@"},
      {"a b.vok", "'a b.vok'", "'a b.vok'"},
      {"~x", "'~x'", "'~x'"},
      {"#x", "'#x'", "'#x'"},
      {"a=b", "'a=b'", "'a=b'"},
      {"a^b", "'a^b'", "'a^b'"},
      {"it's", "\"it's\"", "\"it's\""},
      {"~it's", "\"~it's\"", "\"~it's\""},
      {"it's~", "'it'\\''s~'", "'it'\\''s~'"},
      {"it's$x", "'it'\\''s$x'", "'it'\\''s$x'"},
      {"it's\\", "'it'\\''s\\'", "'it'\\''s\\'"},
      {"a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
      {"\x1b[2J", "''$'\\033''[2J'", "''$'\\033''[2J'"},
      {"a\t\r", "'a'$'\\t\\r'", "'a'$'\\t\\r'"},
      {"\x7f", "''$'\\177'", "''$'\\177'"},
      {"\x01\x02\x03\x04\x05\x06\x07\x08", "''$'\\001\\002\\003\\004\\005\\006\\a\\b'",
       "''$'\\001\\002\\003\\004\\005\\006\\a\\b'"},
      {"\x0b\x0c\x0e\x1f", "''$'\\v\\f\\016\\037'", "''$'\\v\\f\\016\\037'"},
      // UTF-8 is printed where the locale reads it; each of its bytes is
      // escaped where it does not.
      {"H\xc3\xa9RO.vok", "H\xc3\xa9RO.vok", "'H'$'\\303\\251''RO.vok'"},
      {"it's\xc3\xa9", "\"it's\xc3\xa9\"", "'it'\\''s'$'\\303\\251'"},
      // C1 controls: U+009B is a one-byte CSI, U+0085 a line end.
      {"c1\xc2\x9b"
       "31m",
       "'c1'$'\\302\\233''31m'", "'c1'$'\\302\\233''31m'"},
      {"\xc2\x85x", "''$'\\302\\205''x'", "''$'\\302\\205''x'"},
      {"\xc2\x80\xc2\x9f", "''$'\\302\\200\\302\\237'", "''$'\\302\\200\\302\\237'"},
      {"\xc2\xa0", "\xc2\xa0", "''$'\\302\\240'"},
      // Characters the C library calls unprintable: a line separator, a
      // noncharacter.
      {"a\xe2\x80\xa8", "'a'$'\\342\\200\\250'", "'a'$'\\342\\200\\250'"},
      {"\xef\xbf\xbe", "''$'\\357\\277\\276'", "''$'\\357\\277\\276'"},
      // Bytes that are no UTF-8, each on its own: Latin-1, a lone
      // continuation byte, a cut-short character, an overlong form, a
      // surrogate.
      {"caf\xe9.vok", "'caf'$'\\351''.vok'", "'caf'$'\\351''.vok'"},
      {"\x9b"
       "2J",
       "''$'\\233''2J'", "''$'\\233''2J'"},
      {"\xe2\x82"
       "A",
       "''$'\\342\\202''A'", "''$'\\342\\202''A'"},
      {"\xc0\x80", "''$'\\300\\200'", "''$'\\300\\200'"},
      {"\xed\xa0\x80", "''$'\\355\\240\\200'", "''$'\\355\\240\\200'"},
      {"", "''", "''"},
  };
  return cases;
}

TEST(QuoteFileNameTest, ShowsWhatTheLocaleCannotPrintAsEscapes) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    const test_support::CharacterSetLocale held(locale);
    if (!held.active()) {
      ADD_FAILURE() << locale << " is not installed";
      continue;
    }
    const bool utf8 = std::string(locale) != "C";
    for (const NameCase& c : nameCases()) {
      EXPECT_EQ(quoteFileName(c.name), utf8 ? c.inUtf8 : c.inC) << locale << ": " << c.name;
    }
  }
}

TEST(QuoteFileNameTest, AKeyIsQuotedAsANameIs) {
  const test_support::CharacterSetLocale held("C.UTF-8");
  ASSERT_TRUE(held.active());
  EXPECT_EQ(quoteKey("Dex"), "Dex");
  EXPECT_EQ(quoteKey("\x1b[31mX"), "''$'\\033''[31mX'");
}

// The names as `ls --quoting-style=shell-escape` lists them in a folder,
// one a line (none of the names holds a newline), in the given locale.
std::set<std::string> listedByLs(const std::string& folder, const std::string& locale) {
  const std::string command =
      "cd '" + folder + "' && LC_ALL=" + locale + " ls -A --quoting-style=shell-escape 2>/dev/null";
  std::set<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string all;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    all.append(buffer, got);
  }
  ::pclose(pipe);
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find('\n', start);
    std::string line = all.substr(start, end - start);
    if (line.starts_with("'''")) line.erase(0, 2);
    lines.insert(line);
    start = end == std::string::npos ? all.size() : end + 1;
  }
  return lines;
}

// ls itself is the reference: the same names, quoted here and by ls, in
// each locale. Left out are names ls cannot hold in a folder (empty, a '/'
// or a newline in them). Where a single quote comes before an escape, ls
// opens with an extra empty pair of quotes ("'''it'\''s'$'\233'"), which
// changes nothing a shell reads: listedByLs drops that pair.
TEST(QuoteFileNameTest, QuotesNamesAsLsDoesInTheSameLocale) {
  test_support::TempFolder folder;
  std::vector<std::string> names;
  for (const NameCase& c : nameCases()) {
    const std::string& name = c.name;
    if (name.empty() || name.find_first_of("/\n") != std::string::npos) continue;
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
    names.push_back(name);
  }
  for (const char* locale : {"C.UTF-8", "C"}) {
    const std::set<std::string> listed = listedByLs(folder.path(), locale);
    if (listed.size() != names.size()) GTEST_SKIP() << "no ls with --quoting-style=shell-escape";
    const test_support::CharacterSetLocale held(locale);
    ASSERT_TRUE(held.active()) << locale;
    std::set<std::string> quoted;
    for (const std::string& name : names) quoted.insert(quoteFileName(name));
    EXPECT_EQ(quoted, listed) << locale;
  }
}

}  // namespace
}  // namespace console
