// sheetfix run for real: in an 80 x 25 tmux pane, typed key by key, and
// with its input piped.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/sheetfix/character_fixture.hpp"
#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/json.hpp"
#include "tmux_harness.hpp"

namespace {

using fixture::Bytes;
using fixture::Character;
using test_support::readBytes;
using test_support::writeBytes;

// Drives sheetfix as a person at a terminal and as a script would, and checks the screen, the
// messages, the exit status and the bytes of the record afterwards. hero() gives the record that
// most tests write to HERO.vok; a test that saves applies the same edits to another hero() and
// compares the file with the bytes built from its saved() form. In a terminal a test has to wait
// for a text before it types on, since the program and the test run side by side. Expected rows
// and colours are given by screen position, counted from 1.
Character hero() {
  Character c;
  c.name = "Hero";
  c.listNames = {{{"Axe"}, {}, {"Map"}, {}}};
  c.seed = 3;
  c.table10x3BColumn3Zero = true;
  const std::pair<int, int> stats[] = {
      {fixture::kStrAt, 12},    {fixture::kDexAt, 7},   {fixture::kConAt, 15},
      {fixture::kRRAt, 3},      {fixture::kMRAt, 4},    {fixture::kIntAt, 1000},
      {fixture::kHitmaxAt, 40}, {fixture::kHitsAt, 38}, {fixture::kPmutAt, 0},
      {fixture::kMmutAt, 13},
  };
  for (const auto& [offset, value] : stats) c.scalarBytes[offset] = fixture::le16(value);
  c.scalarBytes[fixture::kExperienceAt] = fixture::le32(123456);
  c.scalarBytes[fixture::kTimeAt] = fixture::leSingle(12.75f);
  c.scalarBytes[fixture::kClearedOnSaveAt] = fixture::le16(0);
  return c;
}

class SheetfixEndToEnd : public ::testing::Test {
 protected:
  std::unique_ptr<e2e::TmuxSession> start() {
    auto session = startWith("");
    // Keys sent before the prompt stands could be lost, so the session is handed out only after it
    // has appeared. The check is not a fatal one because those can't be used in a function that
    // returns a value.
    EXPECT_TRUE(session->waitForText("Enter filename to alter (.vok assumed):"))
        << session->screenText();
    return session;
  }
  // `arguments` follow the program's name in the shell's command line.
  std::unique_ptr<e2e::TmuxSession> startWith(const std::string& arguments) {
    e2e::Options options;
    options.command = e2e::binPath("sheetfix") + (arguments.empty() ? "" : " " + arguments);
    // The program starts inside the temporary folder, so a bare name such as HERO means the file
    // there and any file it leaves is found by the tests.
    options.workdir = folder_.path();
    return std::make_unique<e2e::TmuxSession>(options);
  }
  std::string path(const std::string& name) const { return folder_ / name; }

  test_support::TempFolder folder_;
};

void expectColours(e2e::TmuxSession& session, int row, int column, int fg, int bg,
                   bool blink = false) {
  // Each call captures the pane again, so the cell is read once and its three properties are
  // compared from the same moment.
  const e2e::Cell cell = session.cell(row, column);
  EXPECT_EQ(cell.bg, bg) << row << "," << column;
  // A blank shows its background only; the renderer leaves its foreground be.
  if (cell.glyph == " ") return;
  EXPECT_EQ(cell.fg, fg) << row << "," << column;
  EXPECT_EQ(cell.blink, blink) << row << "," << column;
}

TEST_F(SheetfixEndToEnd, PromptStandsAtRow4Column10InYellowOnBlue) {
  auto session = start();
  EXPECT_EQ(session->row(4), "         Enter filename to alter (.vok assumed):");
  expectColours(*session, 4, 10, 14, 1);
  expectColours(*session, 20, 70, 14, 1);  // the whole screen is blue
  // The prompt has 39 characters and begins at column 10, so the cursor waits at column 49,
  // directly behind the colon.
  EXPECT_EQ(session->cursor(), std::make_pair(4, 49));
  session->press("C-c");
  EXPECT_TRUE(session->waitForText("Hit any key to return to system")) << session->screenText();
  EXPECT_NE(session->screenText().find("*Break*"), std::string::npos);
  // 130 is 128 plus 2, the number of SIGINT: the status a shell gives for a program ended by
  // Ctrl-C, though this one first shows its message and waits for a key.
  EXPECT_EQ(pressUntilExit(*session), 130);
  EXPECT_TRUE(test_support::entries(folder_.path()).empty());
}

TEST_F(SheetfixEndToEnd, MissingFileDoesNotExistAndLeavesNoFile) {
  auto session = start();
  session->type("NOPE");
  session->press("Enter");
  EXPECT_EQ(session->waitForExit(), 1) << session->screenText();
  EXPECT_EQ(session->row(5), "Doesn't exist");
  // Looking for the file must not create it, so the folder has to be as empty as before.
  EXPECT_TRUE(test_support::entries(folder_.path()).empty());
  EXPECT_TRUE(session->terminalRestored());
}

TEST_F(SheetfixEndToEnd, WrongVersionBlinksYellowOnBlueAtRow8Column10) {
  const Bytes wrong = {0x01, 0x02, 0x03, 0x04, 0x05};
  writeBytes(path("OLD.vok"), wrong);
  auto session = start();
  session->type("OLD");
  session->press("Enter");
  EXPECT_EQ(session->waitForExit(), 1) << session->screenText();
  EXPECT_EQ(session->row(8), "         Incorrect version");
  expectColours(*session, 8, 10, 14, 1, true);
  // "Incorrect version" is 17 characters long from column 10, so this is its last letter; with the
  // check above, both ends of the text blink.
  expectColours(*session, 8, 26, 14, 1, true);
  EXPECT_EQ(readBytes(path("OLD.vok")), wrong);
}

TEST_F(SheetfixEndToEnd, SheetEditsByKeysAndTheSave) {
  writeBytes(path("HERO.vok"), fixture::build(hero()).bytes);
  auto session = start();
  session->type("HERO");
  session->press("Enter");
  // The end of the instructions is waited for before rows are read, as an earlier look could find
  // the sheet half drawn.
  ASSERT_TRUE(session->waitForText("Simply hitting Enter will end")) << session->screenText();

  // The record's time of 12.75 is shown rounded, as 13.
  EXPECT_EQ(session->row(1), "         Name: Hero                     Time:   13");
  // The numbers have a field of three characters. 1000 doesn't fit, so it is printed in full with
  // a percent sign in front and not cut.
  EXPECT_EQ(session->row(2), "         Str: 12   Dex:  7   Con: 15   RR:  3   MR:  4   Int:%1000");
  EXPECT_EQ(session->row(3), "         Hitmax:   40       Hits:   38       Experience:  123456");
  EXPECT_EQ(session->row(4), "         Pmut: 0      Mmut:13");
  EXPECT_EQ(session->row(5), "         Enter stat followed by value (4 characters are sufficient)");
  EXPECT_EQ(session->row(12),
            "1. Electrical Generation   14. Heightened Speed     1. Military Genius");
  EXPECT_EQ(session->row(24),
            "13. Poison Claws                                    13. Psychokinesis");
  expectColours(*session, 1, 10, 11, 1);
  // The last digit of Mmut: 9 blanks, 7 characters of Pmut, 6 blanks and 7 of Mmut make 29
  // columns.
  expectColours(*session, 4, 29, 11, 1);
  expectColours(*session, 5, 10, 13, 1);
  expectColours(*session, 12, 1, 9, 1);
  expectColours(*session, 12, 28, 9, 1);
  // The three lists begin at columns 1, 28 and 53, and the third list's colour at its end differs
  // from that of the two lists checked on row 12.
  expectColours(*session, 24, 53, 2, 1);
  EXPECT_EQ(session->cursor(), std::make_pair(8, 10));

  // "dex 5", back over the 5, insert a 2 in front of it: "dex 25".
  session->type("dex 5");
  session->press("Left");
  // IC is tmux's name for the Insert key. It comes before the 2 so that the digit goes in front of
  // the 5 and doesn't take its place.
  session->press("IC");
  session->type("2");
  // Enter is sent only once the edited line is seen on the screen, so a failure here points to the
  // line editing and not to the stat change.
  ASSERT_TRUE(session->waitForText("dex 25"));
  session->press("Enter");
  ASSERT_TRUE(session->waitForText("Dex: 25")) << session->screenText();
  // Pmut was 0 in the record and nobody typed a value for it; accepting the Dex edit also
  // corrected it. The expected file below has to include this 1.
  EXPECT_EQ(session->row(4), "         Pmut: 1      Mmut:13");  // brought into range

  // A typo rubbed out, then a name with spaces in it.
  session->type("str 99x");
  session->press("BSpace");
  session->press("Enter");
  ASSERT_TRUE(session->waitForText("Str: 99")) << session->screenText();
  // Two blanks inside the name, which have to survive both the splitting of the command and the
  // save.
  session->type("name Al  Bo");
  session->press("Enter");
  ASSERT_TRUE(session->waitForText("Name: Al  Bo")) << session->screenText();

  session->type("xyz 1");
  session->press("Enter");
  ASSERT_TRUE(session->waitForText("Illegal stat name")) << session->screenText();
  // Other text can share this row, so only the 17 characters from column 10 are compared.
  EXPECT_EQ(session->row(14).substr(9, 17), "Illegal stat name");
  expectColours(*session, 14, 10, 13, 1);
  // A refused line leaves the editor running with the cursor back at the prompt; the edits made
  // before it are still there and are saved below.
  EXPECT_EQ(session->cursor(), std::make_pair(8, 10));

  // Enter on an empty line ends the editing and saves.
  session->press("Enter");
  EXPECT_EQ(session->waitForExit(), 0) << session->screenText();
  EXPECT_EQ(session->row(7), "         Saving HERO.vok");
  expectColours(*session, 7, 10, 10, 1);
  expectColours(*session, 1, 1, 10, 1);
  EXPECT_TRUE(session->terminalRestored());

  // The three typed edits and the corrected Pmut are applied to a fresh record. The whole file is
  // compared, so a change to any other byte fails too.
  Character expected = hero();
  expected.name = "Al  Bo";
  expected.scalarBytes[fixture::kDexAt] = fixture::le16(25);
  expected.scalarBytes[fixture::kStrAt] = fixture::le16(99);
  expected.scalarBytes[fixture::kPmutAt] = fixture::le16(1);
  EXPECT_EQ(readBytes(path("HERO.vok")), fixture::build(expected.saved()).bytes);
}

TEST_F(SheetfixEndToEnd, CtrlCAtTheStatPromptBreaksWithoutSaving) {
  const Bytes original = fixture::build(hero()).bytes;
  writeBytes(path("HERO.vok"), original);
  auto session = start();
  session->type("HERO");
  session->press("Enter");
  ASSERT_TRUE(session->waitForText("Simply hitting Enter will end")) << session->screenText();
  // Typed but not entered: the break has to drop the pending line as well as the save.
  session->type("dex 30");
  session->press("C-c");
  ASSERT_TRUE(session->waitForText("Hit any key to return to system")) << session->screenText();
  EXPECT_NE(session->screenText().find("*Break*"), std::string::npos);
  EXPECT_EQ(pressUntilExit(*session), 130);
  EXPECT_EQ(readBytes(path("HERO.vok")), original);
  EXPECT_TRUE(session->terminalRestored());
}

TEST_F(SheetfixEndToEnd, PipedRunEditsTheFile) {
  writeBytes(path("HERO.vok"), fixture::build(hero()).bytes);
  int status = -1;
  // The doubled backslashes leave \n for the shell's printf, which turns them into three lines:
  // the name, one edit and the empty line that saves.
  const std::string output = e2e::runShell(
      "cd '" + folder_.path() + "' && printf 'HERO\\ndex 25\\n\\n' | " + e2e::binPath("sheetfix"),
      &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Str: 12   Dex: 25"), std::string::npos) << output;
  EXPECT_NE(output.find("Saving HERO.vok"), std::string::npos) << output;
  EXPECT_EQ(output.find("\x1b["), std::string::npos);  // no escape sequences into a pipe
  Character expected = hero();
  expected.scalarBytes[fixture::kDexAt] = fixture::le16(25);
  // The same correction as at the terminal: the Dex edit raises Pmut from 0 to 1 here too.
  expected.scalarBytes[fixture::kPmutAt] = fixture::le16(1);
  EXPECT_EQ(readBytes(path("HERO.vok")), fixture::build(expected.saved()).bytes);
}

// `sheetfix NAME` answers the prompt with NAME, one ".vok" dropped: what
// follows is what typing the name gives.
TEST_F(SheetfixEndToEnd, NameOnTheCommandLineEditsAsTypingItDoes) {
  // Built once, outside the loop: both spellings of the name have to lead to the same bytes.
  Character expected = hero();
  expected.scalarBytes[fixture::kDexAt] = fixture::le16(25);
  expected.scalarBytes[fixture::kPmutAt] = fixture::le16(1);
  for (const std::string given : {"HERO", "HERO.vok"}) {
    SCOPED_TRACE(given);
    // Written afresh each time, as the round before has saved Dex 25 and would make the next edit
    // prove nothing.
    writeBytes(path("HERO.vok"), fixture::build(hero()).bytes);
    auto session = startWith(given);
    ASSERT_TRUE(session->waitForText("Simply hitting Enter will end")) << session->screenText();
    EXPECT_EQ(session->row(1), "         Name: Hero                     Time:   13");
    EXPECT_EQ(session->cursor(), std::make_pair(8, 10));
    session->type("dex 25");
    session->press("Enter");
    ASSERT_TRUE(session->waitForText("Dex: 25")) << session->screenText();
    session->press("Enter");
    EXPECT_EQ(session->waitForExit(), 0) << session->screenText();
    EXPECT_EQ(session->row(7), "         Saving HERO.vok");
    EXPECT_TRUE(session->terminalRestored());
    EXPECT_EQ(readBytes(path("HERO.vok")), fixture::build(expected.saved()).bytes);
    // One file only: had the ".vok" been added to a name that already has it, a second file or a
    // refusal would show.
    EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  }
}

TEST_F(SheetfixEndToEnd, NameOnTheCommandLineIsRefusedAsTypedOneIs) {
  const Bytes wrong = {0x01, 0x02, 0x03, 0x04, 0x05};
  writeBytes(path("OLD.vok"), wrong);
  {
    auto session = startWith("NOPE.vok");
    EXPECT_EQ(session->waitForExit(), 1) << session->screenText();
    // The prompt is shown as if answered by hand, with the ending dropped: NOPE and not NOPE.vok.
    EXPECT_EQ(session->row(4), "         Enter filename to alter (.vok assumed):NOPE");
    EXPECT_EQ(session->row(5), "Doesn't exist");
    EXPECT_TRUE(session->terminalRestored());
  }
  {
    // A session of its own, in its own block, so the first one is over before this one starts. The
    // file exists here but its contents are refused, after the name has been accepted.
    auto session = startWith("OLD");
    EXPECT_EQ(session->waitForExit(), 1) << session->screenText();
    EXPECT_EQ(session->row(4), "         Enter filename to alter (.vok assumed):OLD");
    EXPECT_EQ(session->row(8), "         Incorrect version");
    expectColours(*session, 8, 10, 14, 1, true);
  }
  EXPECT_EQ(readBytes(path("OLD.vok")), wrong);
  EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"OLD.vok"});
}

TEST_F(SheetfixEndToEnd, PipedRunWithTheNameGivenShowsAndSavesWhatTypingItDoes) {
  const Bytes original = fixture::build(hero()).bytes;
  const std::string cd = "cd '" + folder_.path() + "' && ";
  const std::string sheetfix = e2e::binPath("sheetfix");
  writeBytes(path("HERO.vok"), original);
  int status = -1;
  // The run with the name typed sets the standard for the two below, both in what it prints and in
  // what it saves.
  const std::string typed =
      e2e::runShell(cd + "printf 'HERO\\ndex 25\\n\\n' | " + sheetfix, &status);
  ASSERT_EQ(status, 0) << typed;
  const Bytes saved = readBytes(path("HERO.vok"));
  for (const std::string given : {"HERO", "HERO.vok"}) {
    SCOPED_TRACE(given);
    writeBytes(path("HERO.vok"), original);
    // The input starts with the edit because the name comes from the command line. The output
    // still has to equal the typed run's completely, the answered prompt included.
    const std::string output =
        e2e::runShell(cd + "printf 'dex 25\\n\\n' | " + sheetfix + " " + given, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, typed);
    EXPECT_EQ(readBytes(path("HERO.vok")), saved);
  }
  // A name that looks like an option is refused before anything is touched;
  // after "--" it is a name.
  const std::string refused = e2e::runShell(cd + sheetfix + " -HERO 2>&1 </dev/null", &status);
  EXPECT_EQ(status, 2);
  // The first letter after the dash is taken for an option, so the message names 'H' and not the
  // whole word.
  EXPECT_EQ(refused,
            "sheetfix: invalid option -- 'H'\n"
            "Try 'sheetfix --help' for more information.\n");
  const std::string missing = e2e::runShell(cd + sheetfix + " -- -HERO </dev/null", &status);
  EXPECT_EQ(status, 1) << missing;
  EXPECT_NE(missing.find("Enter filename to alter (.vok assumed):-HERO\nDoesn't exist"),
            std::string::npos)
      << missing;
  // Neither the refused option nor the missing name after "--" has created a file.
  EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
}

// A script that throws the screens away still hears of every refusal, one
// line each on standard error; at a terminal the screen says it alone.
TEST_F(SheetfixEndToEnd, RefusalsOfPipedLinesGoToStandardErrorAndTypedOnesDoNot) {
  const Bytes original = fixture::build(hero()).bytes;
  const std::string cd = "cd '" + folder_.path() + "' && ";
  struct Case {
    const char* lines;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {"HERO\\nstrength 10\\n\\n", 0,
       "sheetfix: standard input, line 2: 'strength 10': Illegal stat name\n"},
      {"HERO\\ndex 25\\n\\n", 0, ""},
      {"NOPE\\n", 1, "sheetfix: standard input, line 1: 'NOPE': Doesn't exist\n"},
      {"", 2, "sheetfix: standard input, line 1: Input past end of file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    writeBytes(path("HERO.vok"), original);
    int status = -1;
    // The file err lands in the test's folder because of the cd, and its redirection applies to
    // sheetfix and not to the printf before it.
    e2e::runShell(cd + "printf '" + c.lines + "' | " + e2e::binPath("sheetfix") +
                      " 2>err >/dev/null",
                  &status);
    EXPECT_EQ(status, c.status);
    const Bytes error = readBytes(path("err"));
    EXPECT_EQ(std::string(error.begin(), error.end()), c.error);
  }
  // Typed: keys on a terminal, and lines in a terminal's own line mode.
  for (const char* term : {"xterm-256color", "dumb"}) {
    SCOPED_TRACE(term);
    writeBytes(path("HERO.vok"), original);
    e2e::Options options;
    // The shell inside the pane sends standard error to a file, so a message written there can't
    // be mistaken for one drawn on the screen.
    options.command = e2e::binPath("sheetfix") + " 2>err";
    options.workdir = folder_.path();
    options.env = {{"TERM", term}};
    e2e::TmuxSession session(options);
    ASSERT_TRUE(session.waitForText("(.vok assumed):")) << session.screenText();
    session.type("HERO");
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("Simply hitting Enter")) << session.screenText();
    session.type("strength 10");
    session.press("Enter");
    ASSERT_TRUE(session.waitForText("Illegal stat name")) << session.screenText();
    session.press("Enter");
    EXPECT_EQ(session.waitForExit(), 0) << session.screenText();
    // The screen has already shown the refusal, so the same run that would write one line for
    // piped input must write none here.
    EXPECT_TRUE(readBytes(path("err")).empty());
  }
}

TEST_F(SheetfixEndToEnd, UnwritableScreenEndsAtOnceWithTheTerminalRestoredAndNoFileTouched) {
  struct Case {
    const char* name;
    const char* arguments;
    const char* error;
  };
  // /dev/full accepts being opened and fails each write for lack of space, while ">&-" closes the
  // output so that a write meets a bad descriptor. Each is tried with and without a name, since a
  // given name skips the wait for the first answer.
  const Case cases[] = {
      {"a full device", " >/dev/full", "sheetfix: cannot write to standard output: No space left on device\n"},
      {"a full device, name given", " HERO >/dev/full",
       "sheetfix: cannot write to standard output: No space left on device\n"},
      {"output closed", " >&-",
       "sheetfix: cannot write to standard output: Bad file descriptor\n"},
      {"output closed, name given", " HERO >&-",
       "sheetfix: cannot write to standard output: Bad file descriptor\n"},
  };
  const Bytes original = fixture::build(hero()).bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path("HERO.vok"), original);
    e2e::Options options;
    options.command = e2e::binPath("sheetfix") + c.arguments;
    options.workdir = folder_.path();
    e2e::TmuxSession session(options);
    // Nothing is typed: the keyboard is still the terminal's.
    EXPECT_EQ(session.waitForExit(), 2);
    // The message is compared exactly, so the failure is reported once and not again for each
    // further write.
    EXPECT_EQ(session.errorOutput(), c.error);
    EXPECT_TRUE(session.terminalRestored());
    EXPECT_EQ(readBytes(path("HERO.vok")), original);
    EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  }
}

// Standard input that cannot be read (nohup leaves it open for writing only)
// or was closed is no end of the commands: nothing is saved.
TEST_F(SheetfixEndToEnd, UnreadableInputIsFatalAndTouchesNoFile) {
  struct Case {
    const char* name;
    const char* arguments;
  };
  // "0>" opens the input for writing only, and "0<&-" closes it. With a name given the record
  // could already be loaded, so taking the failed read for the end of the commands would lead to a
  // save.
  const Case cases[] = {
      {"input open for writing only, name given", " HERO 0>/dev/null"},
      {"input closed, name given", " HERO 0<&-"},
      {"input closed", " 0<&-"},
  };
  const Bytes original = fixture::build(hero()).bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path("HERO.vok"), original);
    int status = -1;
    const std::string error =
        e2e::runShell("cd '" + folder_.path() + "' && " + e2e::binPath("sheetfix") + c.arguments +
                          " 2>&1 >/dev/null",
                      &status);
    EXPECT_EQ(status, 2) << error;
    // Both ways give the same system error, and the exact comparison lets no second message
    // through.
    EXPECT_EQ(error, "sheetfix: cannot read standard input: Bad file descriptor\n");
    EXPECT_EQ(readBytes(path("HERO.vok")), original);
    EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  }
}

std::map<std::string, std::string> snapshot(const std::string& folder) {
  return test_support::snapshot(folder, test_support::ChangeTimes::Compared);
}

TEST_F(SheetfixEndToEnd, PrintWritesTheRecordAsJsonAndTouchesNoFile) {
  const std::string examples = std::string(SPT_SOURCE_DIR) + "/examples/";
  for (const char* name : {"HERO", "VETERAN", "BIGLISTS"}) {
    writeBytes(path(std::string(name) + ".vok"), readBytes(examples + name + ".vok"));
  }
  Bytes cut = readBytes(examples + "VETERAN.vok");
  // Cuts the record short, so that its later fields are missing from the file; the check of gridB
  // below reads one of those.
  cut.resize(3000);
  writeBytes(path("CUT.vok"), cut);
  writeBytes(path("OLD.vok"), {1, 2, 3, 4, 5});
  writeBytes(path("EMPTY.vok"), {});
  // Times long past, so that even a write within the same second shows.
  for (const std::string& name : test_support::entries(folder_.path())) {
    // The first entry is the access time and the second the modification time; both are set to the
    // same old moment.
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, path(name).c_str(), past, 0);
  }
  // Taken after the times are set back, since that changes the files' state too, and compared once
  // after all the runs below.
  const std::map<std::string, std::string> before = snapshot(folder_.path());

  const std::string cd = "cd '" + folder_.path() + "' && ";
  const std::string sheetfix = e2e::binPath("sheetfix");
  int status = -1;
  for (const char* name : {"HERO", "VETERAN.vok", "BIGLISTS", "CUT"}) {
    SCOPED_TRACE(name);
    const std::string out =
        e2e::runShell(cd + sheetfix + " --print " + name + " </dev/null", &status);
    EXPECT_EQ(status, 0);
    // parseJson throws on text it can't read. Caught here, that becomes a failure that shows the
    // output, and the remaining names are still tried.
    try {
      const test_support::Json json = test_support::parseJson(out);
      if (std::string(name) == "CUT") {
        // The last cell of the grid lies beyond the 3000 bytes that are left, and a field the file
        // doesn't reach is printed as 0.
        EXPECT_EQ(json["gridB"][49][19].integer(), 0);
      }
      if (std::string(name) == "HERO") {
        EXPECT_EQ(json["Name"].string(), "Tam");
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << out;
    }
  }
  for (const char* name : {"NOPE", "EMPTY", "OLD"}) {
    SCOPED_TRACE(name);
    const std::string err =
        e2e::runShell(cd + sheetfix + " --print " + name + " </dev/null 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, 1);
    // An empty file is reported like a missing one; only a file with contents of the wrong kind is
    // called an incorrect version.
    EXPECT_EQ(err, "sheetfix: " + std::string(name) + ".vok: " +
                       (std::string(name) == "OLD" ? "Incorrect version" : "Doesn't exist") + "\n");
  }
  EXPECT_EQ(snapshot(folder_.path()), before);
}

}  // namespace
