/*
 * Tests the command-line helpers that the programs share. The parser is run on a small table of
 * options and its result flattened to one line, so that each case is a plain comparison of
 * strings. The functions that print are run through capture(), which gives them scratch files for
 * the two streams and returns the status with both texts. The rest checks the wrapping of exit
 * statuses, the wording of a failed write and the version number against the build's own file.
 */
#include "console/cli.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_file.hpp"

namespace console {
namespace {

// "version" and "verbose" share "ver" on purpose, for the ambiguous cases. A short name of 0 means
// there is none, which is why -h is refused below.
constexpr std::array<OptionRule, 5> kRules{{
    {"backup", 'b', OptionArgument::Optional},
    {"suffix", 'S', OptionArgument::Required},
    {"help", 0, OptionArgument::None},
    {"version", 0, OptionArgument::None},
    {"verbose", 'v', OptionArgument::None},
}};

using test_support::contents;
using test_support::File;
using test_support::scratchFile;

// The parse as one line: options as name or name=value, then operands in
// brackets, then the refusal after "!".
std::string parsed(std::vector<std::string_view> arguments) {
  // The result holds views, so the arguments must outlive it; here they are the parameter itself.
  const ParsedCommandLine line = parseCommandLine(arguments, kRules);
  std::string shown;
  for (const ParsedOption& option : line.options) {
    shown += std::string(option.longName);
    // An empty value still shows its "=", which keeps "--backup=" apart from "--backup".
    if (option.value) shown += "=" + std::string(*option.value);
    shown += " ";
  }
  // Operands come after the options whatever their order on the command line: HERO -b shows as
  // "backup [HERO]". Each part ends in a blank, and the last one is trimmed below.
  for (std::string_view operand : line.operands) shown += "[" + std::string(operand) + "] ";
  if (!line.refusal.empty()) shown += "! " + line.refusal;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

TEST(ParseCommandLineTest, ReadsOptionsAndOperandsTheGnuWay) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string parse;
  };
  // "--vers" fits only version, while "--ver" also fits verbose and is refused. In "-bS" the S is
  // read as the next option and not as a value of b, so b's optional argument can only be given in
  // the long form; S then takes the next word, x.
  const Case cases[] = {
      {{}, ""},
      {{"HERO"}, "[HERO]"},
      {{"--help"}, "help"},
      // A unique abbreviation names its option; an exact name wins.
      {{"--he"}, "help"},
      {{"--vers"}, "version"},
      {{"--ver"}, "! option '--ver' is ambiguous; possibilities: '--version' '--verbose'"},
      {{"--ver=x"}, "! option '--ver' is ambiguous; possibilities: '--version' '--verbose'"},
      {{"--=x"}, "! unrecognized option '--=x'"},  // an empty name abbreviates nothing
      {{"--bogus"}, "! unrecognized option '--bogus'"},
      {{"--bogus=x"}, "! unrecognized option '--bogus=x'"},
      {{"--HELP"}, "! unrecognized option '--HELP'"},
      {{"--help=x"}, "! option '--help' doesn't allow an argument"},
      {{"--he=x"}, "! option '--help' doesn't allow an argument"},
      // An optional argument comes only after "="; the next word is an operand.
      {{"--backup"}, "backup"},
      {{"--backup=simple"}, "backup=simple"},
      {{"--backup="}, "backup="},
      {{"--backup", "simple"}, "backup [simple]"},
      // A required argument after "=" or as the next word, even one like an option.
      {{"--suffix=.bak"}, "suffix=.bak"},
      {{"--suffix", "--help"}, "suffix=--help"},
      {{"--suffix"}, "! option '--suffix' requires an argument"},
      // Short options group; a required argument takes the rest of the group.
      {{"-b"}, "backup"},
      {{"-vb"}, "verbose backup"},
      {{"-S.old"}, "suffix=.old"},
      {{"-bS", "x"}, "backup suffix=x"},
      {{"-S"}, "! option requires an argument -- 'S'"},
      {{"-x"}, "! invalid option -- 'x'"},
      {{"-bx"}, "backup ! invalid option -- 'x'"},
      {{"-h"}, "! invalid option -- 'h'"},
      // A '-' inside a group is no option, in the middle as at the end.
      {{"-b-v"}, "backup ! invalid option -- '-'"},
      {{"-v-"}, "verbose ! invalid option -- '-'"},
      // Operands and options in any order; "--" ends the options; "-" is an operand.
      {{"HERO", "-b"}, "backup [HERO]"},
      {{"--", "-b", "--help"}, "[-b] [--help]"},
      {{"-b", "--", "--"}, "backup [--]"},
      {{"-"}, "[-]"},
      {{""}, "[]"},
      // Parsing stops at the first refusal: an option before it counts, one after it not.
      {{"--help", "--bogus"}, "help ! unrecognized option '--bogus'"},
      {{"--bogus", "--help"}, "! unrecognized option '--bogus'"},
      {{"HERO", "--bogus", "X"}, "[HERO] ! unrecognized option '--bogus'"},
      {{"--\x1b[2J"}, "! unrecognized option '--\\x1B[2J'"},
  };
  for (const Case& c : cases) {
    // Shows the arguments in brackets when a case fails, so that empty ones and blanks can be
    // seen.
    std::string shown;
    for (std::string_view argument : c.arguments) shown += "[" + std::string(argument) + "]";
    EXPECT_EQ(parsed(c.arguments), c.parse) << shown;
  }
}

TEST(QuoteArgumentTest, ControlCharactersAndOtherBytesAreShownAsHex) {
  struct Case {
    std::string argument;
    std::string shown;
  };
  // The backslash is written as hex as well, so that an argument holding the four characters \x1B
  // cannot look like one holding the escape byte. Bytes above 7F are shown one by one: an é in
  // UTF-8 becomes \xC3\xA9.
  const Case cases[] = {
      {"\x1b[2J", "'\\x1B[2J'"},
      {"a\nb", "'a\\x0Ab'"},
      {"tab\there", "'tab\\x09here'"},
      {"back\\slash", "'back\\x5Cslash'"},
      {"\xc3\xa9t\xc3\xa9", "'\\xC3\\xA9t\\xC3\\xA9'"},
      {"\x7f", "'\\x7F'"},
      {"plain ~text", "'plain ~text'"},
      {"", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteArgument(c.argument), c.shown);
}

// What one call left behind: its return value and the full text of each stream.
struct Written {
  int status = 0;
  std::string out;
  std::string err;
};

template <typename Write>
Written capture(Write write) {
  File out = scratchFile();
  File err = scratchFile();
  EXPECT_NE(out, nullptr);
  EXPECT_NE(err, nullptr);
  Written written;
  // The files are read back only after the call has returned; a function that uses one stream
  // simply ignores the other.
  written.status = write(out.get(), err.get());
  written.out = contents(out.get());
  written.err = contents(err.get());
  return written;
}

TEST(ProgramTextTest, RefusalNamesTheProgramAndPointsToHelp) {
  const Written one = capture([](std::FILE*, std::FILE* err) {
    return refuseArguments("demo", "unrecognized option '--bogus'", err);
  });
  EXPECT_EQ(one.status, 2);
  EXPECT_EQ(one.err,
            "demo: unrecognized option '--bogus'\n"
            "Try 'demo --help' for more information.\n");
  // Only the first line of a longer complaint carries the name.
  const Written two = capture([](std::FILE*, std::FILE* err) {
    // The message brings its own line breaks, and the expected text shows them passed through as
    // they are, with the pointer to --help after the last line.
    return refuseArguments("demo", "invalid argument 'x'\nValid arguments are:\n  - 'a'", err);
  });
  EXPECT_EQ(two.err,
            "demo: invalid argument 'x'\nValid arguments are:\n  - 'a'\n"
            "Try 'demo --help' for more information.\n");
}

TEST(ProgramTextTest, VersionIsNamePackageVersionThenCopyrightAndLicence) {
  const Written run = capture(
      [](std::FILE* out, std::FILE* err) { return printVersion("demo", "4.5.6", out, err); });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "demo (sheetfix-pathtime) 4.5.6\n"
            "Copyright (C) 2026 The sheetfix and pathtime authors\n"
            "License MIT: <https://opensource.org/licenses/MIT>\n");
  // Success must leave standard error empty.
  EXPECT_EQ(run.err, "");
}

TEST(ProgramTextTest, UsageEndsWithExactlyOneLineEnd) {
  // One text without a line end, one with it, and one with a blank line inside, which must
  // survive.
  for (const std::string_view usage : {"Usage: demo", "Usage: demo\n", "a\n\nb\n"}) {
    const Written run = capture(
        [usage](std::FILE* out, std::FILE* err) { return printUsage("demo", usage, out, err); });
    EXPECT_EQ(run.status, 0);
    // Adds the line end only where it is missing. Reading back() requires a text that is not
    // empty, as all three are.
    std::string want(usage);
    if (want.back() != '\n') want += '\n';
    EXPECT_EQ(run.out, want);
  }
}

TEST(ProgramTextTest, ExitStatusesAreOneParagraphWrappedBeforeColumn80) {
  struct Case {
    const char* name;
    std::vector<ExitStatusMeaning> statuses;
    const char* text;
  };
  // Words of nine letters and a blank make cuts easy to count: the first 55 characters are five
  // whole words with their blanks, 50, and five letters f.
  const std::string_view long60(
      "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffffffff");
  // "Exit status: 0 done, 2 " takes 23 columns; 55 more and the full stop make 79, which still
  // fits, and 56 make 80, which wraps. In the last case the first line ends at column 69. " 130"
  // alone would fit, up to 73, but " Ctrl+C," would reach 81, so the number moves down with its
  // word.
  const Case cases[] = {
      {"one", {{0, "done"}}, "Exit status: 0 done.\n"},
      {"a line of exactly 79 columns stays one line",
       {{0, "done"}, {2, long60.substr(0, 55)}},
       "Exit status: 0 done, 2 aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffff.\n"},
      {"one column more wraps at the last blank",
       {{0, "done"}, {2, long60.substr(0, 56)}},
       "Exit status: 0 done, 2 aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee\nffffff.\n"},
      {"a status goes over with the first word of its meaning",
       {{0, long60.substr(0, 53)}, {130, "Ctrl+C"}, {143, "SIGTERM"}},
       "Exit status: 0 aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fff,\n"
       "130 Ctrl+C, 143 SIGTERM.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exitStatusText(c.statuses), c.text);
  }
}

TEST(ProgramTextTest, UnwritableOutputIsAFailureInTheOneWording) {
  // Writes to this device fail for lack of space. Text this short may sit in the stream's buffer
  // first, so the failure shows only once the functions under test flush it.
  File full(std::fopen("/dev/full", "w"));
  if (!full) GTEST_SKIP() << "no /dev/full here";
  for (const bool version : {false, true}) {
    // A new file in each round, so that the second message is not read together with the first.
    File err = scratchFile();
    const int status = version ? printVersion("demo", "1", full.get(), err.get())
                               : printUsage("demo", "Usage: demo\n", full.get(), err.get());
    EXPECT_EQ(status, 2);
    EXPECT_EQ(contents(err.get()),
              "demo: cannot write to standard output: No space left on device\n");
  }
  // Error number 0 means no reason is known: the line then ends without a colon and a reason.
  EXPECT_EQ(outputFailureLine("demo", 0), "demo: cannot write to standard output");
}

TEST(ProgramVersionTest, IsTheProjectVersionOfTheBuild) {
  std::ifstream lists(std::string(SPT_SOURCE_DIR) + "/CMakeLists.txt");
  ASSERT_TRUE(lists) << "cannot read the root CMakeLists.txt";
  std::stringstream text;
  text << lists.rdbuf();
  // Has to be a named string: the match keeps iterators into it, and match[1] is read after the
  // search.
  const std::string all = text.str();
  std::smatch match;
  // [^)]* lets other words and line breaks stand before VERSION but does not pass a closing
  // parenthesis, so the number comes from inside project(...). From "project(demo VERSION 1.2.3)"
  // the group takes 1.2.3.
  const std::regex projectVersion(R"(project\([^)]*VERSION\s+([0-9][0-9.]*))");
  ASSERT_TRUE(std::regex_search(all, match, projectVersion));
  EXPECT_EQ(programVersion(), match[1].str());
}

}  // namespace
}  // namespace console
