// Names and keys on standard error, from the programs themselves: quoted in
// the user's locale, so that no control character reaches the terminal.
#include <gtest/gtest.h>

#include <string>

#include "tests/sheetfix/temp_folder.hpp"
#include "tmux_harness.hpp"

namespace {

using test_support::readBytes;
using test_support::writeBytes;

TEST(QuotingEndToEnd, NamesAndKeysOnStandardErrorAreShownAsTheLocaleCanPrintThem) {
  test_support::TempFolder folder;
  writeBytes(folder / "HERO.vok", readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok"));
  struct Case {
    const char* locale;
    std::string command;  // after "sheetfix", in sh; printf makes the bytes
    std::string err;
  };
  const std::string duplicated = R"sh(printf '{"\\u001b[31mX":1,"\\u001b[31mX":2}' | )sh";
  const Case cases[] = {
      // U+009B, a one-byte CSI in UTF-8 terminals, and U+0085 in a name.
      {"C.UTF-8", R"sh(--print "$(printf 'c1\302\23331m')")sh",
       "sheetfix: 'c1'$'\\302\\233''31m.vok': Doesn't exist\n"},
      {"C", R"sh(--print "$(printf 'c1\302\23331m')")sh",
       "sheetfix: 'c1'$'\\302\\233''31m.vok': Doesn't exist\n"},
      {"C.UTF-8", R"sh(--print "$(printf '\302\205x')")sh",
       "sheetfix: ''$'\\302\\205''x.vok': Doesn't exist\n"},
      // A printable character beyond ASCII: as it is where the locale reads
      // UTF-8, each byte escaped where it does not.
      {"C.UTF-8", R"sh(--print "$(printf 'caf\303\251')")sh",
       "sheetfix: caf\xc3\xa9.vok: Doesn't exist\n"},
      {"C", R"sh(--print "$(printf 'caf\303\251')")sh",
       "sheetfix: 'caf'$'\\303\\251''.vok': Doesn't exist\n"},
      {"C.UTF-8", R"sh(--print "$(printf 'a\033[2Jb')")sh",
       "sheetfix: 'a'$'\\033''[2Jb.vok': Doesn't exist\n"},
      // A key given twice, with an escape in it.
      {"C.UTF-8", "--apply - HERO",
       "sheetfix: standard input: ''$'\\033''[31mX': given more than once\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.command);
    const std::string input = c.command.starts_with("--apply") ? duplicated : "";
    int status = -1;
    const std::string err =
        e2e::runShell("cd '" + folder.path() + "' && " + input + "LC_ALL=" + c.locale + " " +
                          e2e::binPath("sheetfix") + " " + c.command + " 2>&1 >/dev/null",
                      &status);
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    EXPECT_EQ(err.find_first_of("\x1b\x9b\x85"), std::string::npos) << err;
    EXPECT_EQ(status, 1);
  }
}

}  // namespace
