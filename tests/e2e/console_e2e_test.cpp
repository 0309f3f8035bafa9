// The console layer on a real terminal, driven through tmux with the
// termprobe program, and on pipes.
#include <signal.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tmux_harness.hpp"

namespace {

using e2e::TmuxSession;

constexpr const char* kPromptRow = "    Type here:";

e2e::Options probe(const std::string& arguments = "") {
  e2e::Options options;
  options.command = e2e::binPath("termprobe") + (arguments.empty() ? "" : " " + arguments);
  return options;
}

// Modes, colours, auto-wrap and cursor visibility are as before the run.
void expectRestored(TmuxSession& session) {
  EXPECT_TRUE(session.terminalRestored()) << session.terminalModes();
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_TRUE(session.autoWrap());
}

std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

TEST(ConsoleE2eTest, ProbeScreenShowsGlyphsColoursAndCursor) {
  TmuxSession session(probe());
  ASSERT_TRUE(session.waitForText("Type here:")) << session.screenText();

  struct Expected {
    int row;
    int column;
    const char* glyph;
    int fg;
    int bg;
    bool blink;
  };
  const Expected cells[] = {
      {1, 1, " ", 7, 1, false},    // cleared in white on blue
      {2, 10, "T", 14, 1, false},  // yellow on blue
      {3, 1, "S", 15, 1, false},
      {3, 7, "2", 15, 1, false},
      {3, 17, "7", 15, 1, false},
      {5, 1, "\u2588", 10, 0, false},  // full block
      {5, 2, "\u00b7", 8, 0, false},   // middle dot in dark grey
      {5, 3, "\u263a", 12, 2, false},
      {5, 4, "\u2665", 12, 2, false},
      {5, 5, "\u2190", 12, 2, false},
      {5, 6, "B", 14, 1, true},  // blinking yellow on blue (30 on 1)
      {5, 7, "c", 3, 4, false},
      {10, 5, "T", 11, 1, false},  // the prompt, light cyan on blue
      {10, 15, " ", 11, 1, false},
      {25, 1, "b", 7, 0, false},
  };
  for (const Expected& e : cells) {
    SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.column));
    const e2e::Cell cell = session.cell(e.row, e.column);
    EXPECT_EQ(cell.glyph, e.glyph);
    EXPECT_EQ(cell.bg, e.bg);
    // A blank shows its background only; the renderer leaves its foreground be.
    if (std::string_view(e.glyph) != " ") {
      EXPECT_EQ(cell.fg, e.fg);
      EXPECT_EQ(cell.blink, e.blink);
    }
  }
  EXPECT_EQ(session.row(3), "Str: 12   Dex:  7");
  EXPECT_EQ(session.row(25), "bottom row");
  EXPECT_EQ(session.cursor(), (std::pair<int, int>{10, 16}));
}

TEST(ConsoleE2eTest, LineEditingKeyByKeyReturnsTheEditedText) {
  struct Step {
    char op;  // 't' type text, 'p' press a key, 'w' wait for the input row to show text
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* expected;
  };
  const Case cases[] = {
      {"backspace after left", {{'t', "hello"}, {'p', "Left"}, {'p', "BSpace"}}, "helo"},
      {"insert at home", {{'t', "world"}, {'p', "Home"}, {'p', "IC"}, {'t', "a "}}, "a world"},
      {"ctrl+end cuts the rest",
       {{'t', "abcdef"}, {'p', "Home"}, {'p', "Right"}, {'p', "Right"}, {'p', "C-End"}},
       "ab"},
      {"escape clears the line", {{'t', "abc"}, {'p', "Escape"}, {'w', ""}, {'t', "xyz"}}, "xyz"},
      {"delete under the cursor", {{'t', "abc"}, {'p', "Home"}, {'p', "DC"}}, "bc"},
      {"ctrl+left to the previous word",
       {{'t', "one two"}, {'p', "C-Left"}, {'t', "X"}},
       "one Xwo"},
      {"home and end", {{'t', "abc"}, {'p', "Home"}, {'t', "Z"}, {'p', "End"}, {'t', "!"}}, "Zbc!"},
      {"a move ends insert mode",
       {{'t', "abc"}, {'p', "Home"}, {'p', "IC"}, {'p', "Right"}, {'t', "1"}},
       "a1c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession session(probe());
    ASSERT_TRUE(session.waitForText("Type here:"));
    for (const Step& step : c.steps) {
      if (step.op == 't') session.type(step.text);
      if (step.op == 'p') session.press(step.text);
      if (step.op == 'w') {
        const std::string expected = std::string(kPromptRow) + (*step.text ? " " : "") + step.text;
        ASSERT_TRUE(session.waitFor([&] { return session.row(10) == expected; }))
            << session.screenText();
      }
    }
    session.press("Enter");
    EXPECT_TRUE(session.waitForText(std::string("You typed: [") + c.expected + "]"))
        << session.screenText();
    EXPECT_EQ(session.waitForExit(), 0);
  }
}

TEST(ConsoleE2eTest, NormalEndKeepsTheLastScreenAndRestoresTheTerminal) {
  TmuxSession session(probe());
  ASSERT_TRUE(session.waitForText("Type here:"));
  session.type("done");
  session.press("Enter");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.row(10), "    Type here: done");
  EXPECT_EQ(session.row(11), "You typed: [done]");
  EXPECT_EQ(session.row(2), "         TERMPROBE screen");
  EXPECT_EQ(session.cursor(), (std::pair<int, int>{12, 1}));
  EXPECT_EQ(session.screenText().find("Hit any key"), std::string::npos);
  expectRestored(session);
  // The shell's own output after the end is in its default colours again.
  EXPECT_NE(session.terminalModes().find(" icanon"), std::string::npos);
  EXPECT_NE(session.terminalModes().find(" echo"), std::string::npos);
}

TEST(ConsoleE2eTest, CtrlCDuringLineInputBreaksAndWaitsForAKey) {
  TmuxSession session(probe());
  ASSERT_TRUE(session.waitForText("Type here:"));
  session.type("abc");
  session.press("C-c");
  ASSERT_TRUE(session.waitForText("Hit any key to return to system")) << session.screenText();
  EXPECT_NE(session.screenText().find("*Break*"), std::string::npos);
  EXPECT_EQ(pressUntilExit(session), 130);
  expectRestored(session);
}

TEST(ConsoleE2eTest, CtrlCDuringLongOutputBreaks) {
  TmuxSession session(probe("busy"));
  ASSERT_TRUE(session.waitForText("Busy")) << session.screenText();
  session.press("C-c");
  ASSERT_TRUE(session.waitForText("Hit any key to return to system")) << session.screenText();
  EXPECT_NE(session.screenText().find("*Break*"), std::string::npos);
  EXPECT_EQ(pressUntilExit(session), 130);
  expectRestored(session);
}

TEST(ConsoleE2eTest, FatalErrorReportsAndWaitsForAKey) {
  TmuxSession session(probe("fatal"));
  ASSERT_TRUE(session.waitForText("Hit any key to return to system")) << session.screenText();
  const std::string text = session.screenText();
  EXPECT_NE(text.find("Illegal function call in module TERMPROBE at address "), std::string::npos)
      << text;
  EXPECT_EQ(pressUntilExit(session), 2);
  expectRestored(session);
}

TEST(ConsoleE2eTest, KeysArriveUntranslatedWhateverInputModesTheTerminalHad) {
  // Input translations a terminal may have been left with: raw mode must
  // undo each, or Enter is dropped or a character loses its top bit.
  const char* modes[] = {"igncr", "inlcr", "istrip", "igncr inlcr icrnl"};
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    e2e::Options options = probe();
    options.command = std::string("stty ") + mode + "; " + options.command;
    TmuxSession session(options);
    ASSERT_TRUE(session.waitForText("Type here:")) << session.screenText();
    session.type("a\u00e9");
    session.press("Enter");
    EXPECT_TRUE(session.waitForText("You typed: [a\u00e9]")) << session.screenText();
    EXPECT_EQ(session.waitForExit(), 0);
  }
}

// Returns once the report on the screen waits for its key, past the pause
// that drops keys typed during it. The pause is one sleep in the wait for
// input with a time limit, the wait for the key the next sleep; so the wait
// is for one sleep more than the first one seen. Had the test looked late,
// the first sleep seen is already the wait for the key, none follows, and
// the time limit below ends the wait.
void waitPastTheReportsPause(TmuxSession& session, int pid) {
  std::optional<e2e::Sleeps> first;
  ASSERT_TRUE(session.waitFor([&] {
    first = session.sleepsOf(pid);
    return first && first->waiting;
  })) << "termprobe never waited";
  session.waitFor(
      [&] {
        const std::optional<e2e::Sleeps> now = session.sleepsOf(pid);
        return now && now->waiting && now->count > first->count;
      },
      2000);
}

TEST(ConsoleE2eTest, KeyThatEndsTheReportIsReadWholeSoNoneOfItReachesTheShell) {
  struct Case {
    const char* name;
    char op;  // 'p' press a tmux key name, 't' type literal text
    const char* key;
  };
  const Case cases[] = {
      {"arrow key", 'p', "Left"},
      {"function key", 'p', "F1"},
      {"non-ASCII character", 't', "\u00e9"},
      {"plain key", 't', "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // After the run, whatever is still waiting on the terminal is shown in hex.
    e2e::Options options = probe("fatal");
    options.command +=
        "; rc=$?; stty -icanon min 0 time 5; "
        "echo \"left:[$(dd bs=64 count=1 2>/dev/null | od -An -tx1 | tr -d ' \\n')] rc=$rc\"";
    TmuxSession session(options);
    ASSERT_TRUE(session.waitForText("Hit any key to return to system")) << session.screenText();
    const std::optional<int> pid = session.pidOf("termprobe");
    ASSERT_TRUE(pid.has_value());
    waitPastTheReportsPause(session, *pid);
    if (c.op == 'p') session.press(c.key);
    if (c.op == 't') session.type(c.key);
    ASSERT_TRUE(session.waitForText("left:[")) << session.screenText();
    EXPECT_NE(session.screenText().find("left:[] rc=2"), std::string::npos) << session.screenText();
  }
}

TEST(ConsoleE2eTest, SignalsEndTheRunWithTheTerminalRestored) {
  struct Case {
    const char* mode;
    int signal;
  };
  const Case cases[] = {
      {"", SIGTERM},     {"", SIGHUP},     {"", SIGQUIT},     {"", SIGINT},
      {"busy", SIGTERM}, {"busy", SIGHUP}, {"busy", SIGQUIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " signal " + std::to_string(c.signal));
    TmuxSession session(probe(c.mode));
    ASSERT_TRUE(session.waitForText(*c.mode ? "Busy" : "Type here:")) << session.screenText();
    ASSERT_TRUE(session.signalProcess("termprobe", c.signal));
    EXPECT_EQ(session.waitForExit(), 128 + c.signal);
    expectRestored(session);
  }
}

TEST(ConsoleE2eTest, CrashRestoresTheTerminal) {
  TmuxSession session(probe("crash"));
  ASSERT_TRUE(session.waitForText("Crash?")) << session.screenText();
  session.press("Enter");
  EXPECT_EQ(session.waitForExit(), 128 + SIGSEGV);
  expectRestored(session);
}

TEST(ConsoleE2eTest, CtrlZSuspendsAndAContinueRepaints) {
  TmuxSession session(probe());
  ASSERT_TRUE(session.waitForText("Type here:"));
  session.type("ab");
  const std::optional<int> pid = session.pidOf("termprobe");
  ASSERT_TRUE(pid.has_value());
  session.press("C-z");
  ASSERT_TRUE(session.waitFor([&] { return session.processState(*pid) == 'T'; }))
      << session.screenText();

  // While stopped the terminal is back in the shell's modes.
  int status = 0;
  const std::string modes = e2e::runShell("stty -g < " + session.paneTty(), &status);
  EXPECT_EQ(modes, e2e::readWholeFile(session.directory() + "/stty.before"));
  EXPECT_TRUE(session.cursorVisible());
  // Something else writes on the terminal meanwhile.
  e2e::runShell("printf 'JUNK JUNK' > " + session.paneTty());
  ASSERT_TRUE(session.waitForText("JUNK"));

  kill(*pid, SIGCONT);
  ASSERT_TRUE(session.waitFor([&] {
    return session.screenText().find("JUNK") == std::string::npos;
  })) << session.screenText();
  EXPECT_EQ(session.row(2), "         TERMPROBE screen");
  EXPECT_EQ(session.row(10), "    Type here: ab");
  EXPECT_EQ(session.cell(5, 6).blink, true);
  // Raw mode is back: the next keys edit the line.
  session.type("c");
  session.press("Enter");
  EXPECT_TRUE(session.waitForText("You typed: [abc]")) << session.screenText();
  EXPECT_EQ(session.waitForExit(), 0);
  expectRestored(session);
}

TEST(ConsoleE2eTest, TerminalTooSmallFromTheStartIsNamedOnlyAfterTheRun) {
  e2e::Options options = probe();
  options.columns = 70;
  options.rows = 24;
  TmuxSession session(options);
  ASSERT_TRUE(session.waitForText("Type here:")) << session.screenText();
  EXPECT_EQ(session.errorOutput(), "");
  session.type("ok");
  session.press("Enter");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.errorOutput(),
            "termprobe: the terminal was 70 columns by 24 rows; the screen needs 80 by 25, so part "
            "of it was not shown\n");
  expectRestored(session);
}

TEST(ConsoleE2eTest, FullSizeTerminalGetsNoNote) {
  TmuxSession session(probe());
  ASSERT_TRUE(session.waitForText("Type here:")) << session.screenText();
  session.type("ok");
  session.press("Enter");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.errorOutput(), "");
}

TEST(ConsoleE2eTest, SmallerTerminalShowsTheTopLeftPartAndGrowingRepaints) {
  TmuxSession session(probe());
  ASSERT_TRUE(session.waitForText("Type here:"));
  const std::vector<std::string> full = session.lines();

  session.resize(60, 20);
  std::vector<std::string> expected(full.begin(), full.begin() + 20);
  for (std::string& line : expected) {
    if (line.size() > 60) line.resize(60);
  }
  EXPECT_TRUE(session.waitFor([&] { return session.lines() == expected; })) << session.screenText();
  EXPECT_EQ(session.cursor(), (std::pair<int, int>{10, 16}));
  EXPECT_EQ(session.cell(5, 6).bg, 1);

  session.resize(80, 25);
  EXPECT_TRUE(session.waitFor([&] { return session.lines() == full; })) << session.screenText();
  session.type("ok");
  session.press("Enter");
  EXPECT_TRUE(session.waitForText("You typed: [ok]"));
  EXPECT_EQ(session.waitForExit(), 0);
  // Once the terminal is restored the user learns why part was missing.
  EXPECT_EQ(session.errorOutput(),
            "termprobe: the terminal was 60 columns by 20 rows; the screen needs 80 by 25, so part "
            "of it was not shown\n");
}

TEST(ConsoleE2eTest, KeysTypedDuringLongOutputReachTheNextLineInput) {
  TmuxSession session(probe("ahead"));
  ASSERT_TRUE(session.waitForText("Busy")) << session.screenText();
  session.type("early");
  session.press("Enter");
  EXPECT_TRUE(session.waitForText("You typed: [early]", 10000)) << session.screenText();
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST(ConsoleE2eTest, PipedInputWithTheScreenOnTheTerminalEchoesTheLine) {
  e2e::Options options;
  options.command = "printf 'piped line\\n' | " + e2e::binPath("termprobe");
  TmuxSession session(options);
  EXPECT_TRUE(session.waitForText("You typed: [piped line]")) << session.screenText();
  EXPECT_EQ(session.row(10), "    Type here: piped line");
  EXPECT_EQ(session.waitForExit(), 0);
  expectRestored(session);
}

TEST(ConsoleE2eTest, KeysFromTheTerminalWithOutputToAFileAreNotEchoed) {
  TmuxSession session(probe("> out.txt"));
  // Nothing on the screen to wait for: the frame in the file says it waits.
  ASSERT_TRUE(session.waitFor([&] {
    return e2e::readWholeFile(session.directory() + "/out.txt").find("Type here:") !=
           std::string::npos;
  }));
  session.type("secret");
  session.press("Enter");
  EXPECT_EQ(session.waitForExit(), 0);
  const std::string out = e2e::readWholeFile(session.directory() + "/out.txt");
  EXPECT_NE(out.find("You typed: [secret]"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(session.screenText().find("secret"), std::string::npos) << session.screenText();
  EXPECT_TRUE(session.terminalRestored());
}

TEST(ConsoleE2eTest, OutputPipeClosedEarlyStillRestoresTheKeyboard) {
  // head takes the start of the first frame and leaves; the end frame then
  // meets a closed pipe while the keyboard is in raw mode.
  TmuxSession session(probe("| head -c 20"));
  ASSERT_TRUE(session.waitForText("TERMPROBE")) << session.screenText();
  ASSERT_TRUE(session.waitFor([&] { return !session.pidOf("head").has_value(); }));
  session.press("Enter");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.terminalRestored()) << session.terminalModes();
}

TEST(ConsoleE2eTest, PipedRunWritesPlainTextFramesWithFormFeedSeparators) {
  struct Case {
    const char* name;
    std::string command;
    std::vector<std::string> frameNeedles;  // one per frame, in order
    int status;
  };
  const std::string termprobe = "env -u LC_ALL LANG=C.UTF-8 " + e2e::binPath("termprobe");
  const Case cases[] = {
      {"one line",
       "printf 'hello\\n' | " + termprobe,
       {"    Type here:\n", "You typed: [hello]\n"},
       0},
      {"last line without LF, CR LF ends",
       "printf 'a\\r\\nb' | " + termprobe + " lines",
       {"Line:\n", "Got: [a]\n", "Got: [b]\n", "End of input"},
       0},
      {"no input at all",
       termprobe + " < /dev/null",
       {"    Type here:\n", "You typed: [<end>]\n"},
       0},
      {"fatal report does not wait",
       termprobe + " fatal < /dev/null",
       {"Illegal function call in module TERMPROBE"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    const std::string out = e2e::runShell(c.command, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find("Hit any key"), std::string::npos);
    std::vector<std::string> frames;
    std::size_t start = 0;
    for (std::size_t at = out.find("\f\n"); at != std::string::npos; at = out.find("\f\n", start)) {
      frames.push_back(out.substr(start, at - start));
      start = at + 2;
    }
    frames.push_back(out.substr(start));
    ASSERT_EQ(frames.size(), c.frameNeedles.size()) << out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_NE(frames[i].find(c.frameNeedles[i]), std::string::npos) << "frame " << i << ":\n"
                                                                      << frames[i];
      // Rows end without trailing blanks, and the frame is the screen's rows 1.. only.
      EXPECT_EQ(frames[i].find(" \n"), std::string::npos);
      EXPECT_LE(countOf(frames[i], "\n"), 25u);
      EXPECT_NE(frames[i].find("\u2588\u00b7"), std::string::npos);
    }
  }
}

TEST(ConsoleE2eTest, NonUtf8LocaleGetsAsciiStandIns) {
  int status = -1;
  const std::string out =
      e2e::runShell("printf 'x\\n' | env -u LC_ALL LANG=C " + e2e::binPath("termprobe"), &status);
  EXPECT_EQ(status, 0);
  for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << out;
  EXPECT_NE(out.find("#."), std::string::npos) << out;

  TmuxSession session([] {
    e2e::Options options = probe();
    options.env = {{"LANG", "C"}};
    return options;
  }());
  ASSERT_TRUE(session.waitForText("Type here:"));
  EXPECT_EQ(session.cell(5, 1).glyph, "#");
  EXPECT_EQ(session.cell(5, 2).glyph, ".");
  session.press("Enter");
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST(ConsoleE2eTest, HarnessDecodesStyledCaptureByMeaning) {
  // The decoder behind cell(): colours carry across rows, 90-97 and
  // 38;5;n are bright, defaults are 7 on 0.
  const auto rows =
      e2e::parseStyledText("\x1b[31m\x1b[44mA\x1b[5;93mB\n\x1b[38;5;9mC\x1b[0m\x1b[39m\x1b[49mD");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 2u);
  ASSERT_EQ(rows[1].size(), 2u);
  EXPECT_EQ(rows[0][0].fg, 4);
  EXPECT_EQ(rows[0][0].bg, 1);
  EXPECT_FALSE(rows[0][0].blink);
  EXPECT_EQ(rows[0][1].fg, 14);
  EXPECT_TRUE(rows[0][1].blink);
  EXPECT_EQ(rows[1][0].fg, 12);
  EXPECT_EQ(rows[1][0].bg, 1);
  EXPECT_EQ(rows[1][1].glyph, "D");
  EXPECT_EQ(rows[1][1].fg, 7);
  EXPECT_EQ(rows[1][1].bg, 0);
}

TEST(ConsoleE2eTest, ScreenThatCannotBeWrittenIsAFailureNamedOnStandardError) {
  // A full device takes nothing: the run must not end as a success.
  int status = -1;
  const std::string err =
      e2e::runShell("printf 'x\\n' | " + e2e::binPath("termprobe") + " 2>&1 >/dev/full", &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, "termprobe: cannot write to standard output: No space left on device\n");
}

}  // namespace
