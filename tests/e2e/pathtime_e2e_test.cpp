// pathtime run for real: in an 80 x 25 tmux pane, and with its output piped.

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "pathtime/baseline.hpp"
#include "tests/support/json.hpp"
#include "tmux_harness.hpp"

namespace {

// Runs the pathtime program as a user would and checks what it leaves behind: the drawn screen,
// the piped text, the JSON document, the exit status and the files in its folder. Terminal tests
// start a tmux session, wait for the exit and then read rows, cells and cursor; piped tests take
// the output of a shell command and split it with LinesOf. Rows and columns count from 1 on the
// screen, while the split lines count from 0, so row 22 is lines[21]. Measured times differ from
// run to run, so they are matched by pattern or by wide bounds, and the outliers' warning is
// accepted but not required.
const std::string kBlock = "\u2588";
// Twenty characters with consecutive ASCII codes, from '1' (49) to 'D' (68). A count n is drawn as
// the character '0' + n, so 9 is '9', 10 is ':' and 20 is 'D'.
const std::string kLabels = "123456789:;<=>?@ABCD";

// The glyphs of one captured row, one UTF-8 sequence each, padded with
// blanks to 80 columns.
std::vector<std::string> GlyphsOf(const std::string& line) {
  std::vector<std::string> glyphs;
  for (std::size_t k = 0; k < line.size();) {
    const auto lead = static_cast<unsigned char>(line[k]);
    // The lead byte tells the length of the sequence: the floor dot U+00B7 begins with 0xC2 and
    // takes 2 bytes, the wall block U+2588 begins with 0xE2 and takes 3. Cutting by bytes instead
    // would shift each column after the first block.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    glyphs.push_back(line.substr(k, length));
    k += length;
  }
  // Only ever lengthens: a captured row may stop at its last glyph, and the padding makes columns
  // 1 to 80 safe to index, while a longer row keeps its tail.
  glyphs.resize(std::max<std::size_t>(glyphs.size(), 80), " ");
  return glyphs;
}

// A fresh empty directory, removed (if still empty) at the end.
class EmptyDirectory {
 public:
  EmptyDirectory() {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char name[] = "/tmp/pathtime-e2e-XXXXXX";
    // On failure path_ stays empty. The tests that use the directory assert that it is not, since
    // an empty path would make the shell's cd and the file names mean something else.
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  ~EmptyDirectory() {
    // rmdir refuses a directory with anything in it, so a file put there has to be gone first. A
    // ScratchFile declared after the directory is destroyed before it, which gives that order.
    if (!path_.empty()) rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path_.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
    return names;
  }

 private:
  std::string path_;
};

// Splits at newlines without inventing a last line: "a\n\nb\n" gives "a", "" and "b", and empty
// output gives no lines at all. The exact line counts in the tests below depend on this.
std::vector<std::string> LinesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < output.size()) {
    const std::size_t end = output.find('\n', from);
    // Without a closing newline, npos is passed on as the length and substr takes the rest of the
    // output.
    lines.push_back(output.substr(from, end == std::string::npos ? end : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

TEST(PathtimeEndToEnd, LeavesTheDungeonTheTimingLineAndTheCursorOnTheScreen) {
  EmptyDirectory workdir;
  ASSERT_FALSE(workdir.path().empty());
  e2e::Options options;
  options.command = e2e::binPath("pathtime");
  options.workdir = workdir.path();
  e2e::TmuxSession session(options);
  const auto status = session.waitForExit();
  // The optional is empty when no exit was seen, so this must stop the test before the status is
  // dereferenced.
  ASSERT_TRUE(status.has_value()) << session.screenText();
  EXPECT_EQ(*status, 0);

  // One capture for the glyphs; each cell() is a capture of its own, so the
  // colours are read on the wall rows and along a diagonal inside.
  const std::vector<std::string> lines = session.lines();
  // Takes screen coordinates counted from 1 and turns them into indexes from 0. It works on the
  // one capture made above, so asking for a glyph costs no further call to tmux.
  auto glyph = [&](int row, int column) {
    return GlyphsOf(lines[static_cast<std::size_t>(row - 1)])[static_cast<std::size_t>(column - 1)];
  };

  // Outer wall: rows 2 and 20 from column 2 to 50, columns 2 and 50 between.
  for (int column = 2; column <= 50; ++column) {
    for (int row : {2, 20}) {
      EXPECT_EQ(glyph(row, column), kBlock) << "row " << row << ", column " << column;
      const e2e::Cell cell = session.cell(row, column);
      EXPECT_EQ(cell.fg, 8) << "row " << row << ", column " << column;
      EXPECT_EQ(cell.bg, 0) << "row " << row << ", column " << column;
    }
  }
  for (int row = 2; row <= 20; ++row) {
    EXPECT_EQ(glyph(row, 2), kBlock) << "row " << row << ", column 2";
    EXPECT_EQ(glyph(row, 50), kBlock) << "row " << row << ", column 50";
  }
  // Blank margins around it.
  for (int column = 1; column <= 51; ++column) {
    EXPECT_EQ(glyph(1, column), " ") << "row 1, column " << column;
    EXPECT_EQ(glyph(21, column), " ") << "row 21, column " << column;
  }
  for (int row = 1; row <= 21; ++row) {
    EXPECT_EQ(glyph(row, 1), " ") << "row " << row << ", column 1";
    EXPECT_EQ(glyph(row, 51), " ") << "row " << row << ", column 51";
  }
  // Inside: walls, floor dots and step counts.
  int labelled = 0;
  for (int row = 3; row <= 19; ++row) {
    for (int column = 3; column <= 49; ++column) {
      const std::string g = glyph(row, column);
      // A label is a single byte; the block and the dot are longer sequences. A blank is one byte
      // too but is not among the labels, so an undrawn cell inside the wall fails the check below.
      const bool label = g.size() == 1 && kLabels.find(g) != std::string::npos;
      EXPECT_TRUE(g == kBlock || g == "\u00B7" || label)
          << "row " << row << ", column " << column << ": " << g;
      if (label) ++labelled;
    }
  }
  // Without this, a dungeon of walls and dots alone would pass, though no search had left its step
  // counts in it.
  EXPECT_GT(labelled, 0) << session.screenText();
  // The diagonal runs from row 3, column 6 to row 19, column 38: 17 captures, where the whole
  // inside of 17 rows by 47 columns would take 799.
  for (int k = 3; k <= 19; ++k) {
    const e2e::Cell cell = session.cell(k, 2 * k);
    EXPECT_EQ(cell.fg, 8) << "row " << k << ", column " << 2 * k;
    EXPECT_EQ(cell.bg, 0) << "row " << k << ", column " << 2 * k;
  }

  const std::string timing = session.row(22);
  // regex_match has to cover the whole row, so nothing may follow the three decimals. The single
  // digit before the point also means the time has to print as less than 10.
  EXPECT_TRUE(std::regex_match(timing, std::regex(R"( Time to do one path-search:\d\.\d{3})")))
      << timing;
  // The two ends of the timing line: one blank, 27 characters of text and 5 of figure make 33
  // columns, so column 2 is the 'T' and column 33 the last decimal.
  EXPECT_EQ(session.cell(22, 2).fg, 8);
  EXPECT_EQ(session.cell(22, 33).fg, 8);
  // Row first, then column: the cursor waits at the start of the row below the timing line, where
  // the shell's next output doesn't overwrite it.
  EXPECT_EQ(session.cursor(), std::make_pair(23, 1));

  EXPECT_TRUE(session.terminalRestored()) << session.terminalModes();
  EXPECT_EQ(session.errorOutput(), "");
  EXPECT_TRUE(workdir.entries().empty());
}

TEST(PathtimeEndToEnd, PipedRunPrintsTheFinalScreenAsText) {
  EmptyDirectory workdir;
  ASSERT_FALSE(workdir.path().empty());
  int status = -1;
  const std::string output = e2e::runShell(
      "cd '" + workdir.path() + "' && " + e2e::binPath("pathtime") + " </dev/null", &status);
  EXPECT_EQ(status, 0);

  const std::vector<std::string> lines = LinesOf(output);
  // Fatal, because the checks below index up to lines[21].
  ASSERT_GE(lines.size(), 22u) << output;
  // One blank and 49 blocks, which are columns 2 to 50 of the screen. Comparing the whole line
  // also shows that no blanks trail behind the wall, just as the empty rows come out as "" and not
  // as a row of spaces.
  std::string wall = " ";
  for (int k = 0; k < 49; ++k) wall += kBlock;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], wall);
  EXPECT_EQ(lines[19], wall);
  EXPECT_EQ(lines[20], "");
  EXPECT_TRUE(std::regex_match(lines[21], std::regex(R"( Time to do one path-search:\d\.\d{3})")))
      << lines[21];
  EXPECT_TRUE(workdir.entries().empty());
}

// A piped run of pathtime with `arguments`, in an empty directory.
std::string PipedRun(const std::string& arguments, int* status) {
  // The arguments go into the command line unquoted, so the shell splits them and one string can
  // hold several options. Standard input is /dev/null, so the run can't wait for a key.
  return e2e::runShell(e2e::binPath("pathtime") + " " + arguments + " </dev/null", status);
}

TEST(PathtimeEndToEnd, ASeedReplaysTheRunScreenForScreenApartFromTheTimingLine) {
  // Four runs: the seed joined by "=", the seed as a separate word, the same seed with more
  // repetitions, and another seed. The first three have to draw the same dungeon; the last has to
  // differ, which a seed that was read and then ignored would not.
  int status = -1;
  std::vector<std::vector<std::string>> runs;
  for (const char* arguments :
       {"--seed=43200.5", "--seed 43200.5", "--seed=43200.5 --repeat=3", "--seed=1234.5"}) {
    SCOPED_TRACE(arguments);
    runs.push_back(LinesOf(PipedRun(arguments, &status)));
    EXPECT_EQ(status, 0);
    // Exactly 22, so no statistics line appears unasked. Being fatal, it also guarantees that the
    // four entries compared after the loop exist.
    ASSERT_EQ(runs.back().size(), 22u);
    EXPECT_TRUE(
        std::regex_match(runs.back()[21], std::regex(R"( Time to do one path-search:\d\.\d{3})")));
    // The timing line holds a measured time and would make equal runs differ. It is taken off only
    // after its form has been checked.
    runs.back().pop_back();
  }
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(runs[2], runs[0]);
  EXPECT_NE(runs[3], runs[0]);
}

// The warning a run gives when over 1 % of its searches are outliers,
// which a busy machine's real times may well give.
const std::regex kOutlierWarning(
    R"(\d+ outliers? in \d+ searches \(\d+\.\d%\): try --warmup or a quieter machine)");

TEST(PathtimeEndToEnd, StatsLineEndsThePipedFrame) {
  int status = -1;
  std::vector<std::string> lines = LinesOf(PipedRun("--stats --repeat=2", &status));
  EXPECT_EQ(status, 0);
  // 22 lines of screen and one of statistics make 23; a 24th can only be the outliers' warning.
  // Once checked it is dropped, so the exact count below holds for quiet and busy machines alike.
  if (lines.size() == 24u) {
    EXPECT_TRUE(std::regex_match(lines[23].substr(1), kOutlierWarning)) << lines[23];
    lines.pop_back();
  }
  ASSERT_EQ(lines.size(), 23u);
  // A figure is a digit, further digits or points, perhaps a blank, and a unit, such as "23 us" or
  // "1.25ms". The 60 searches expected next are 30 for each of the two repetitions.
  const std::string figure = R"(\d[\d.]* ?(ns|us|ms|s))";
  EXPECT_TRUE(std::regex_match(
      lines[22], std::regex(" 60 searches: min " + figure + ", median " + figure + ", mean " +
                            figure + ", max " + figure + ", sd " + figure)))
      << lines[22];
}

TEST(PathtimeEndToEnd, JsonGoesToStandardOutputAlone) {
  EmptyDirectory workdir;
  ASSERT_FALSE(workdir.path().empty());
  int status = -1;
  // Run twice with different redirections, to look at each stream alone. In "2>&1 >/dev/null" the
  // order matters: standard error is joined to the pipe first, and only then is standard output
  // thrown away.
  const std::string command = "cd '" + workdir.path() + "' && " + e2e::binPath("pathtime") +
                              " --json --seed=43200.5 --repeat=2 </dev/null";
  // Standard error has at most the outliers' warning.
  for (const std::string& line : LinesOf(e2e::runShell(command + " 2>&1 >/dev/null", &status))) {
    // The prefix is 10 characters long. It is tested first because substr(10) throws on a shorter
    // line, and && then skips it.
    EXPECT_TRUE(line.starts_with("pathtime: ") && std::regex_match(line.substr(10), kOutlierWarning))
        << line;
  }
  EXPECT_EQ(status, 0);
  const std::string output = e2e::runShell(command + " 2>/dev/null", &status);
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(output.empty());
  EXPECT_TRUE(output.starts_with("{\n  \"seed\": 43200.5,\n  \"repetitions\": 2,\n")) << output;
  // The last member's value is a string, closed by the quote before the final brace; nothing
  // follows the document but its newline.
  EXPECT_TRUE(output.ends_with("\"\n}\n")) << output;
  // Text as it reads, for grep as much as for a JSON reader: no needless escapes.
  EXPECT_NE(output.find("\n  \"time_line\": \"Time to do one path-search:"), std::string::npos);
  EXPECT_NE(output.find("\n    \" \u2588\u2588\u2588"), std::string::npos);
  EXPECT_EQ(output.find('\f'), std::string::npos);
  // Neither a form feed nor an escape character may occur, so no part of the screen drawing has
  // leaked into the document.
  EXPECT_EQ(output.find('\x1b'), std::string::npos);
  EXPECT_TRUE(workdir.entries().empty());
}

TEST(PathtimeEndToEnd, StatsOnTheTerminalShowOnRowTwentyThree) {
  e2e::Options options;
  options.command = e2e::binPath("pathtime") + " --stats";
  e2e::TmuxSession session(options);
  const auto status = session.waitForExit();
  ASSERT_TRUE(status.has_value()) << session.screenText();
  EXPECT_EQ(*status, 0);
  // One run without --repeat makes 30 searches. The statistics take row 23, so the cursor ends one
  // row lower than in a run without them, and lower again if a warning follows.
  EXPECT_TRUE(std::regex_match(session.row(23), std::regex(R"( 30 searches: min .*, sd .*)")))
      << session.row(23);
  EXPECT_EQ(session.cell(23, 2).fg, 8);
  EXPECT_TRUE(session.terminalRestored()) << session.terminalModes();
  // Many outliers are said on row 24 and again on standard error.
  const std::string errors = session.errorOutput();
  if (errors.empty()) {
    EXPECT_EQ(session.cursor(), std::make_pair(24, 1));
  } else {
    ASSERT_TRUE(errors.starts_with("pathtime: ") && errors.ends_with("\n")) << errors;
    // Cuts off the 10 characters of "pathtime: " and the final newline, hence the 11. The
    // assertion above guarantees at least 11 characters, so the subtraction can't wrap round.
    const std::string warning = errors.substr(10, errors.size() - 11);
    EXPECT_TRUE(std::regex_match(warning, kOutlierWarning)) << errors;
    EXPECT_EQ(session.row(24), " " + warning);
    EXPECT_EQ(session.cursor(), std::make_pair(25, 1));
  }
}

// pathtime run with `arguments` in a terminal: refused with status 2 and
// `error` alone on standard error, before it drew a dungeon, a time line or
// a document, and with the terminal as it found it.
void expectRefusedBeforeTheRun(const std::string& arguments, const std::string& error) {
  SCOPED_TRACE(arguments);
  e2e::Options options;
  options.command = e2e::binPath("pathtime") + " " + arguments;
  e2e::TmuxSession session(options);
  const auto status = session.waitForExit();
  // In a helper a fatal assertion leaves only the helper, so the caller's loop still goes on to
  // its remaining cases. The trace names the arguments that failed.
  ASSERT_TRUE(status.has_value()) << session.screenText();
  EXPECT_EQ(*status, 2);
  EXPECT_EQ(session.errorOutput(), error);
  EXPECT_TRUE(session.terminalRestored()) << session.terminalModes();
  // "Time to do" would show that a screen or a document had been written, and a brace that a
  // document had been begun.
  EXPECT_EQ(session.screenText().find("Time to do"), std::string::npos);
  EXPECT_EQ(session.screenText().find("{"), std::string::npos);
}

// Refused before the terminal is touched: one line, status 2, no screen.
TEST(PathtimeEndToEnd, BadOptionValuesAreRefusedAndLeaveTheTerminalAlone) {
  struct Case {
    const char* arguments;
    const char* error;
  };
  // Several cases pair the bad option with a good --json or --stats, which must not change the
  // message. The seed's limit comes from single precision: near 86400 floats lie 0.0078125 apart,
  // so 86399.996 rounds down to 86399.9921875, while anything closer to 86400 than half a step
  // would round up to it. 1e3 is refused although it equals 1000: the repetitions have to be
  // written as plain digits.
  const Case cases[] = {
      {"--seed=abc",
       "pathtime: invalid argument 'abc' for '--seed': expected seconds since midnight, 0 to "
       "86399.996: below 86400 once rounded to single precision, as the clock's readings are; "
       "such as 43200.5\n"},
      {"--seed=86400 --json",
       "pathtime: invalid argument '86400' for '--seed': expected seconds since midnight, 0 to "
       "86399.996: below 86400 once rounded to single precision, as the clock's readings are; "
       "such as 43200.5\n"},
      {"--stats --seed=NaN",
       "pathtime: invalid argument 'NaN' for '--seed': expected seconds since midnight, 0 to "
       "86399.996: below 86400 once rounded to single precision, as the clock's readings are; "
       "such as 43200.5\n"},
      {"--repeat=0",
       "pathtime: invalid argument '0' for '--repeat': expected a whole number from 1 to "
       "100000\n"},
      {"--json --repeat=1e3",
       "pathtime: invalid argument '1e3' for '--repeat': expected a whole number from 1 to "
       "100000\n"},
      {"--stats=yes",
       "pathtime: option '--stats' doesn't allow an argument\n"
       "Try 'pathtime --help' for more information.\n"},
      {"--seed",
       "pathtime: option '--seed' requires an argument\n"
       "Try 'pathtime --help' for more information.\n"},
  };
  for (const Case& c : cases) expectRefusedBeforeTheRun(c.arguments, c.error);
}

// A file of `text` in `folder`, removed at the end.
class ScratchFile {
 public:
  ScratchFile(const std::string& folder, const std::string& name, const std::string& text)
      : path_(folder + "/" + name) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // program started later finds the whole text.
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Refused before the terminal is touched, as a bad value is.
TEST(PathtimeEndToEnd, ABadBaselineIsRefusedInOneLineBeforeTheRun) {
  if (!pathtime::CompareAvailable()) GTEST_SKIP() << "built without the JSON parser";
  EmptyDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  // Three files that fail one step later each time: not JSON at all, JSON without a "seed", and a
  // document with a seed whose "searches" are empty.
  const ScratchFile text(folder.path(), "notes.json", "Monday: 23 us\n");
  const ScratchFile other(folder.path(), "other.json", "{\"name\": \"HERO\"}\n");
  const ScratchFile empty(folder.path(), "empty.json",
                          "{\"seed\": 1, \"dungeon\": [], \"searches\": []}\n");
  struct Case {
    std::string arguments;
    std::string error;
  };
  // A missing file and a folder given as a file fail on reading, with the system's own words.
  // Bytes are counted from 1, so text whose first letter is already wrong fails at byte 1.
  const Case cases[] = {
      {"--compare=" + folder.path() + "/missing.json",
       "pathtime: cannot read " + folder.path() + "/missing.json: No such file or directory\n"},
      {"--json --compare=" + folder.path(),
       "pathtime: cannot read " + folder.path() + ": Is a directory\n"},
      {"--stats --compare " + text.path(), "pathtime: " + text.path() + " is not JSON (at byte 1)\n"},
      {"--compare=" + other.path(),
       "pathtime: " + other.path() + " is not a pathtime --json document: no \"seed\"\n"},
      {"--json --compare=" + empty.path(),
       "pathtime: " + empty.path() + " is not a pathtime --json document: \"searches\" is empty\n"},
  };
  for (const Case& c : cases) expectRefusedBeforeTheRun(c.arguments, c.error);
}

// Every "ns" of a --json document multiplied by `factor`.
std::string ScaledTimes(const std::string& document, long long factor) {
  static const std::regex kTime(R"("ns": (\d+))");
  std::string scaled;
  auto from = document.cbegin();
  for (std::sregex_iterator it(document.begin(), document.end(), kTime), end; it != end; ++it) {
    // Copies what stands between the last match and this one. Only the matched numbers are
    // rewritten: with factor 2, "ns": 23000 becomes "ns": 46000.
    scaled.append(from, (*it)[0].first);
    scaled += "\"ns\": " + std::to_string(std::stoll((*it)[1].str()) * factor);
    from = (*it)[0].second;
  }
  // The text after the last match; with no match at all this copies the whole document.
  scaled.append(from, document.cend());
  return scaled;
}

TEST(PathtimeEndToEnd, ARunComparedWithItsBaselineSaysHowItDiffers) {
  if (!pathtime::CompareAvailable()) GTEST_SKIP() << "built without the JSON parser";
  EmptyDirectory folder;
  ASSERT_FALSE(folder.path().empty());
  int status = -1;
  // 200 repetitions of 30 searches give the 6000 baseline searches expected below. The same
  // command makes the baseline and is then compared with it, so seed and work agree.
  const std::string run = e2e::binPath("pathtime") + " --json --seed=100 --repeat=200";
  const ScratchFile base(folder.path(), "a.json", e2e::runShell(run + " 2>/dev/null", &status));
  ASSERT_EQ(status, 0);
  // A baseline with each time doubled makes the next run look about twice as fast, whatever the
  // speed of the machine.
  const ScratchFile doubled(folder.path(), "doubled.json",
                            ScaledTimes(e2e::readWholeFile(base.path()), 2));

  const std::string same =
      e2e::runShell(run + " --compare=" + base.path() + " 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  const test_support::Json document = test_support::parseJson(same);
  EXPECT_EQ(document.keys, (std::vector<std::string>{"seed", "repetitions", "warmup", "dungeon",
                                                     "searches", "stats", "comparison",
                                                     "time_line"}));
  const test_support::Json& comparison = document["comparison"];
  EXPECT_EQ(comparison["baseline"].string(), base.path());
  EXPECT_EQ(std::get<bool>(comparison["same_work"].value), true);
  EXPECT_EQ(comparison["baseline_searches"].integer(), 6000);
  // Two runs of the same program may still differ by noise, so here any of the three verdicts will
  // do; only the doubled baseline below has a fixed one.
  EXPECT_TRUE(std::regex_match(comparison["verdict"].string(),
                               std::regex("faster|slower|no difference")));

  // Held by value: the parsed document is a temporary that ends with this statement, unlike the
  // one above, which is named and may be referred to.
  const test_support::Json half = test_support::parseJson(
      e2e::runShell(run + " --compare=" + doubled.path() + " 2>/dev/null", &status))["comparison"];
  ASSERT_EQ(status, 0);
  EXPECT_EQ(half["verdict"].string(), "faster");
  // Near 0.5: the two runs' own noise apart, on however busy a machine.
  EXPECT_GT(std::stod(half["ratio_low"].number()), 0.2);
  EXPECT_LT(std::stod(half["ratio_high"].number()), 0.9);
  // The ratio has to lie strictly inside its interval, so an interval shrunk to a single point
  // fails as well.
  EXPECT_LT(std::stod(half["ratio_low"].number()), std::stod(half["ratio"].number()));
  EXPECT_LT(std::stod(half["ratio"].number()), std::stod(half["ratio_high"].number()));

  // On the screen: the line below the statistics, another dungeon said.
  const std::vector<std::string> lines =
      LinesOf(PipedRun("--seed=101 --warmup=1 --compare=" + doubled.path(), &status));
  EXPECT_EQ(status, 0);
  // At least 24, not exactly: a further line may follow, but the statistics and the comparison
  // have to stand at indexes 22 and 23.
  ASSERT_GE(lines.size(), 24u) << lines.back();
  // --stats was not given, so the comparison brings the statistics line with it. It counts 30
  // searches, and the warm-up round asked for is not among them.
  EXPECT_TRUE(std::regex_match(lines[22], std::regex(" 30 searches: min .*")));
  // The long path is shortened from the front to "..." and its last part kept. Seed 101 against
  // the baseline's 100 gives "other dungeon", and the verdict is left open because the two did
  // different work.
  EXPECT_TRUE(std::regex_match(
      lines[23], std::regex(" vs \\.\\.\\..*/doubled\\.json: \\d\\.\\d\\dx \\(\\d\\.\\d\\d-\\d\\.\\d\\d\\), "
                            "p[<=]\\d\\.\\d+, (faster|slower|no difference), other dungeon")))
      << lines[23];
}

}  // namespace
