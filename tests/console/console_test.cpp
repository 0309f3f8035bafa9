/*
 * Drives a Console from keys or lines held in memory and checks what it returns, what it leaves on
 * the screen and how its runs end. Rig hands an input and an output to the Console but keeps plain
 * pointers to both, so a test can read recorded frames, bells and discards afterwards. A key
 * script passes through the line editor and is a hangup when it runs out; a line script gives
 * whole lines and then nullopt. Input methods called directly let Hangup and BreakRequest reach
 * the test, while run() turns them into exit statuses. The last tests take the scripts and the
 * item parser on their own.
 */
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/core/quoting.hpp"
#include "console/memory_io.hpp"

#include "tests/support/keys.hpp"

namespace console {
namespace {

using test_support::typed;

// A list of one key, so that a special key can be joined to typed text with the operator below.
// The code is 0 because such a key stands for no character.
std::vector<Key> key(KeyKind kind) { return {Key{kind, 0}}; }

// Takes the first list by value and appends to it, so chains build up from left to right:
// typed("HELLO") + key(KeyKind::Home) + typed("J") gives seven keys.
std::vector<Key> operator+(std::vector<Key> first, const std::vector<Key>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Row `row` as text, trailing blanks dropped.
std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column)
    text += static_cast<char>(screen.at(row, column).code);
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

int occurrences(const std::string& text, std::string_view part) {
  int count = 0;
  // The search goes on one character after each match, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Counts the discards a Console's key reader asks of its source.
class CountingKeys : public KeyScript {
 public:
  using KeyScript::KeyScript;
  // With the flag set, the error comes out of the read itself, which lets a test make the wait for
  // a key fail after a fatal error has been reported.
  Status read(int timeoutMs, std::vector<Arrival>& out) override {
    if (failWhileReading) raiseFatal(kDeviceIoError);
    return KeyScript::read(timeoutMs, out);
  }
  // Only counts. The scripted keys stay where they are, so later reads still find them.
  void discard() override { ++discards; }

  int discards = 0;
  bool failWhileReading = false;
};

// A keyboard nobody types on.
class SilentKeys : public KeySource {
 public:
  // Never reports Ended. A script that has run out would be a hangup at the first poll, which
  // would cut long output short.
  Status read(int, std::vector<Arrival>&) override { return Status::TimedOut; }
};

// Keeps every moment offered and where the cursor was at each.
class MomentLog : public Output {
 public:
  // The cursor is copied at once because the screen goes on changing after the call.
  void show(const Screen& screen, Moment moment) override {
    moments.push_back(moment);
    cursors.emplace_back(screen.cursorRow(), screen.cursorColumn());
  }
  void bell() override {}
  int count(Moment moment) const {
    int n = 0;
    for (Moment m : moments) n += m == moment ? 1 : 0;
    return n;
  }

  std::vector<Moment> moments;
  std::vector<std::pair<int, int>> cursors;
};

// A Console with its memory input and output still reachable.
template <typename In, typename Out = FrameRecorder>
struct Rig {
  // Both plain pointers are taken before the owners are moved into the Console. They stay usable
  // as long as the Console lives, so tests read them only while the rig exists.
  explicit Rig(std::unique_ptr<In> in, bool interactive = false) : input(in.get()) {
    auto out = std::make_unique<Out>();
    output = out.get();
    console = std::make_unique<Console>("TestProg", std::move(in), std::move(out), interactive);
    // Tests that do not move the cursor rely on this: their output starts in row 1, column 1 of an
    // empty screen.
    console->clearScreen();
  }
  In* input;
  Out* output;
  std::unique_ptr<Console> console;
};

Rig<KeyScript> withKeys(std::vector<Key> keys) {
  return Rig<KeyScript>(std::make_unique<KeyScript>(std::move(keys)));
}

Rig<LineScript> withLines(std::vector<std::string> lines) {
  return Rig<LineScript>(std::make_unique<LineScript>(std::move(lines)));
}

// Key editing is checked with the keys running out before Enter (a hangup):
// the echo and the cursor are left exactly as the last key put them.
TEST(ConsoleLineEditTest, EchoFollowsTheEditorAndTheWritingRules) {
  struct Case {
    const char* name;
    int startRow;
    int startColumn;
    std::vector<Key> keys;
    std::vector<std::pair<int, std::string>> rows;  // rows to check, trailing blanks dropped
    int cursorRow;
    int cursorColumn;
    std::uint32_t scrolls;
  };
  // The blanks in front of the echo as rowText sees them: text that starts in column 5 has 4
  // before it, and likewise for 71 and 75.
  const std::string at5(4, ' ');
  const std::string at71(70, ' ');
  const std::string at75(74, ' ');
  // From column 75 six characters fit, so ABCDEF ends row 5 and GHIJ starts row 6, leaving the
  // cursor in column 5. On row 24 the same wrap scrolls the screen once, and the start of the echo
  // must move up to row 23, or Home and later deletions would work on the wrong cells. Ten
  // characters from column 71 end exactly in column 80, which moves the cursor on and scrolls at
  // once. Row 25 does not scroll: its text goes on in column 1 of the same row.
  const Case cases[] = {
      {"typed text echoes at the start", 3, 5, typed("HELLO"), {{3, at5 + "HELLO"}}, 3, 10, 0},
      {"backspace blanks the freed cell", 3, 5, typed("HELLO\b\b"), {{3, at5 + "HEL"}}, 3, 8, 0},
      {"left keys move only the cursor",
       3,
       5,
       typed("HELLO") + key(KeyKind::Left) + key(KeyKind::Left),
       {{3, at5 + "HELLO"}},
       3,
       8,
       0},
      {"overwrite replaces under the cursor",
       3,
       5,
       typed("HELLO") + key(KeyKind::Home) + typed("J"),
       {{3, at5 + "JELLO"}},
       3,
       6,
       0},
      {"insert mode moves the rest right",
       3,
       5,
       typed("HELLO") + key(KeyKind::Home) + key(KeyKind::Insert) + typed("J"),
       {{3, at5 + "JHELLO"}},
       3,
       6,
       0},
      {"escape blanks the whole echo",
       3,
       5,
       typed("HELLO") + key(KeyKind::Escape),
       {{3, ""}},
       3,
       5,
       0},
      {"a long line wraps onto the next row",
       5,
       75,
       typed("ABCDEFGHIJ"),
       {{5, at75 + "ABCDEF"}, {6, "GHIJ"}},
       6,
       5,
       0},
      {"an echo that scrolls moves its start up",
       24,
       75,
       typed("ABCDEFGHIJ") + key(KeyKind::Home),
       {{23, at75 + "ABCDEF"}, {24, "GHIJ"}},
       23,
       75,
       1},
      {"shrinking after a scroll blanks the right cells",
       24,
       75,
       typed("ABCDEFGHIJ\b\b\b\b\b"),
       {{23, at75 + "ABCDE"}, {24, ""}},
       23,
       80,
       1},
      {"ending in column 80 of row 24 scrolls",
       24,
       71,
       typed("ABCDEFGHIJ"),
       {{23, at71 + "ABCDEFGHIJ"}, {24, ""}},
       24,
       1,
       1},
      {"deleting from there does not scroll again",
       24,
       71,
       typed("ABCDEFGHIJ\b"),
       {{23, at71 + "ABCDEFGHI"}, {24, ""}},
       23,
       80,
       1},
      {"an echo on row 25 wraps within the row",
       25,
       75,
       typed("ABCDEFGHIJ"),
       {{25, "GHIJ" + std::string(70, ' ') + "ABCDEF"}, {24, ""}},
       25,
       5,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rig = withKeys(c.keys);
    Screen& screen = rig.console->screen();
    rig.console->moveCursor(c.startRow, c.startColumn);
    // Called outside run(), so the Hangup reaches the test and the screen can be checked as the
    // editor left it.
    EXPECT_THROW(rig.console->inputLine(""), Hangup);
    for (const auto& [row, text] : c.rows) {
      SCOPED_TRACE("row " + std::to_string(row));
      EXPECT_EQ(rowText(screen, row), text);
    }
    EXPECT_EQ(screen.cursorRow(), c.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), c.cursorColumn);
    EXPECT_EQ(screen.scrollCount(), c.scrolls);
  }
}

TEST(ConsoleLineEditTest, EnterEndsTheLineBelowTheWholeEcho) {
  auto rig = withKeys(typed("ABCDEFGHIJ") + key(KeyKind::Home) + typed("\r"));
  rig.console->moveCursor(5, 75);
  EXPECT_EQ(rig.console->inputLine(""), "ABCDEFGHIJ");
  // Home has put the cursor back on row 5, but the echo reaches row 6, so the line ends on row 7.
  // Going down from the cursor alone would land on GHIJ, and the next output would overwrite it.
  EXPECT_EQ(rig.console->screen().cursorRow(), 7);
  EXPECT_EQ(rig.console->screen().cursorColumn(), 1);
  EXPECT_EQ(rowText(rig.console->screen(), 6), "GHIJ");
}

TEST(ConsoleLineEditTest, TwoHundredFiftySixthKeyRingsTheBellAndIsNotStored) {
  auto rig = withKeys(typed(std::string(256, 'a') + "\r"));
  const auto line = rig.console->inputLine("");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, std::string(255, 'a'));
  EXPECT_EQ(rig.output->bells, 1);
  // The echo starts in row 1, and 255 = 3 * 80 + 15, so row 4 holds 15 characters. A sixteenth
  // would mean that the refused key had been echoed.
  EXPECT_EQ(rowText(rig.console->screen(), 4), std::string(15, 'a'));
}

TEST(ConsoleLineEditTest, EachKeyWaitShowsTheEchoSoFar) {
  Rig<KeyScript, MomentLog> rig(std::make_unique<KeyScript>(typed("AB\r")));
  rig.console->moveCursor(2, 10);
  EXPECT_EQ(rig.console->inputLine("> "), "AB");
  // The script gives one key per read, so there are three waits: for A, for B and for Enter. The
  // first is the wait for the line, the later ones are waits within it. No End follows, because
  // run() is not used.
  const std::vector<Moment> expected = {Moment::LineWait, Moment::KeyWait, Moment::KeyWait};
  EXPECT_EQ(rig.output->moments, expected);
  // The prompt starts in column 10 and takes two cells, so the first wait is in column 12, and
  // each echoed key moves the next wait one column on.
  const std::vector<std::pair<int, int>> cursors = {{2, 12}, {2, 13}, {2, 14}};
  EXPECT_EQ(rig.output->cursors, cursors);
}

TEST(ConsoleInputItemTest, ItemsAreParsedAndBadLinesAskAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    QuestionMark questionMark;
    std::optional<std::string> item;
    const char* frame;
  };
  // A refused line keeps its echo, then come an empty row, the message and the prompt again. An
  // empty line is a valid item, "", whereas the end of input gives nullopt, also when it comes
  // while asking again.
  const Case cases[] = {
      {"blanks around a name are dropped",
       {"  HERO  "},
       QuestionMark::Suppressed,
       "HERO",
       "Name:  HERO\n"},
      {"an unquoted comma asks again",
       {"A,B", "C"},
       QuestionMark::Suppressed,
       "C",
       "Name:A,B\n\nRedo from start\nName:C\n"},
      {"a quoted comma is kept", {"\"A,B\""}, QuestionMark::Suppressed, "A,B", "Name:\"A,B\"\n"},
      {"the question mark follows the prompt", {"X"}, QuestionMark::Shown, "X", "Name:? X\n"},
      {"an empty line is an empty item", {""}, QuestionMark::Suppressed, "", "Name:\n"},
      {"end of input after a bad line",
       {"A,B"},
       QuestionMark::Suppressed,
       std::nullopt,
       "Name:A,B\n\nRedo from start\nName:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rig = withLines(c.lines);
    EXPECT_EQ(rig.console->inputItem("Name:", c.questionMark), c.item);
    EXPECT_EQ(textFrame(rig.console->screen()), c.frame);
  }
}

TEST(ConsoleInputItemTest, TypedItemIsParsedLikeAPipedOne) {
  auto rig = withKeys(typed("  x,y\r \"x,y\" \r"));
  EXPECT_EQ(rig.console->inputItem("?", QuestionMark::Suppressed), "x,y");
  // The echo keeps the blanks and quotes as typed, though the item returned has lost both. The
  // second answer shows as "x,y" in its quotes, and those quotes are why its comma is accepted.
  EXPECT_EQ(textFrame(rig.console->screen()), "?  x,y\n\nRedo from start\n? \"x,y\"\n");
}

TEST(ConsoleInputLineTest, PipedLinesComeBackAsTyped) {
  struct Case {
    const char* name;
    std::string line;
    std::string result;
  };
  // The literals are split after a hex escape because the escape would take the following b as one
  // more digit. In the tab case A fills one cell, so the tab becomes 7 blanks and B stands in the
  // ninth. In the last case neither the delete byte nor the escape sequence edits anything: both
  // are dropped whole, and the b before them stays.
  const Case cases[] = {
      {"commas, quotes and leading blanks are kept", "  a, \"b\" ,c", "  a, \"b\" ,c"},
      {"a tab expands to the next multiple of 8", "A\tB", "A       B"},
      {"a line longer than 255 is cut", std::string(300, 'x'), std::string(255, 'x')},
      {"an empty line is empty", "", ""},
      {"UTF-8 text becomes screen codes",
       "a\xe2\x96\x88"
       "b",
       "a\xdb"
       "b"},
      {"a character the screen lacks is skipped",
       "a\xe2\x82\xac"
       "b",
       "ab"},
      {"editing keys in a pipe are taken literally or dropped", "ab\x7f\x1b[Dc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rig = withLines({c.line});
    EXPECT_EQ(rig.console->inputLine(""), c.result);
    // A piped line that is too long is cut without a sound, unlike the 256th typed key, which
    // rings the bell.
    EXPECT_EQ(rig.output->bells, 0);
    // The echo shows the line as the editor took it, then the line end.
    const Screen& screen = rig.console->screen();
    int row = 1;
    for (std::size_t at = 0; at < c.result.size(); at += kColumns, ++row)
      EXPECT_EQ(rowText(screen, row), c.result.substr(at, kColumns));
    EXPECT_EQ(rowText(screen, row), "");
    // The loop leaves row just below the echo: 255 characters fill rows 1 to 4 and row is 5. An
    // empty line never enters the loop and leaves it at 1, but its line end still moves the cursor
    // to row 2.
    EXPECT_EQ(screen.cursorRow(), std::max(row, 2));
    EXPECT_EQ(rig.console->screen().cursorColumn(), 1);
  }
}

TEST(ConsoleInputLineTest, PromptIsWrittenWithoutAnythingAdded) {
  auto rig = withLines({"B"});
  rig.console->moveCursor(4, 10);
  EXPECT_EQ(rig.console->inputLine("Enter:"), "B");
  EXPECT_EQ(rowText(rig.console->screen(), 4), std::string(9, ' ') + "Enter:B");
  EXPECT_EQ(rig.console->screen().cursorRow(), 5);
}

TEST(ConsoleInputLineTest, EndOfPipedInputGivesNothing) {
  auto lines = withLines({});
  EXPECT_EQ(lines.console->inputLine("> "), std::nullopt);
  // Asking again after the end gives nullopt again, by either method.
  EXPECT_EQ(lines.console->inputItem("> ", QuestionMark::Suppressed), std::nullopt);
}

// Lines a terminal gives in its own line mode: no script.
class TerminalLines : public LineScript {
 public:
  using LineScript::LineScript;
  // The one difference from a plain script. The lines are the same, so a difference in the notes
  // can only come from this answer.
  bool fromTerminal() const override { return true; }
};

// The same answers refused in the same order, from each kind of input: only
// a script's refusals reach standard error, each naming its line.
TEST(ConsoleRefusalNoteTest, OnlyAScriptsRefusedLinesAreNotedByNumber) {
  const std::vector<std::string> lines = {"ok", "a,b", "c\x01\xff'", "d"};
  const auto refuseInTurn = [](Console& console) {
    EXPECT_EQ(console.inputLine(""), "ok");
    console.typeAhead("ahead");  // given, not read: neither noted nor counted
    EXPECT_EQ(console.inputLine(""), "ahead");
    console.noteRefusedLine("Overflow");
    EXPECT_TRUE(console.inputItem("", QuestionMark::Suppressed));  // a,b asks again
    console.noteRefusedLine("Illegal stat name");
    EXPECT_EQ(console.inputLine(""), "d");
    EXPECT_EQ(console.inputLine(""), std::nullopt);
    console.noteRefusedLine("Input past end of file");
  };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Console>()> make;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"a script",
       [&] {
         return std::make_unique<Console>("t", std::make_unique<LineScript>(lines),
                                          std::make_unique<NoOutput>());
       },
       {"standard input, line 2: 'a,b': Redo from start",
        // Quoted by the quoting of complaints, so no control byte goes out.
        "standard input, line 3: " + quoteArgument(lines[2]) + ": Illegal stat name",
        "standard input, line 5: Input past end of file"}},
      {"a terminal's line mode",
       [&] {
         return std::make_unique<Console>("t", std::make_unique<TerminalLines>(lines),
                                          std::make_unique<NoOutput>());
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Console> console = c.make();
    // Only the script expects notes, so having some also tells whether the input must count as a
    // script.
    EXPECT_EQ(console->inputIsScript(), !c.notes.empty());
    refuseInTurn(*console);
    EXPECT_EQ(console->closingNotes(), c.notes);
  }
  // Typed keys are no script either.
  auto keys = withKeys(typed("a,b\rx\r"));
  EXPECT_FALSE(keys.console->inputIsScript());
  // The first answer is refused here as well, but neither that refusal nor the one below may leave
  // a note.
  EXPECT_EQ(keys.console->inputItem("", QuestionMark::Suppressed), "x");
  keys.console->noteRefusedLine("Overflow");
  EXPECT_TRUE(keys.console->closingNotes().empty());
}

TEST(ConsoleInputLineTest, KeysThatEndAreAHangupThatEndsTheRunAt129) {
  struct Case {
    const char* name;
    std::function<void(Console&)> read;
  };
  const Case cases[] = {
      {"line input", [](Console& c) { c.inputLine("> "); }},
      {"item input", [](Console& c) { c.inputItem("> ", QuestionMark::Suppressed); }},
  };
  for (const Case& c : cases) {
    for (const bool interactive : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (interactive ? ", interactive" : ""));
      Rig<KeyScript> rig(std::make_unique<KeyScript>(typed("abc")), interactive);
      bool returned = false;
      // The three keys without Enter are no answer. The body is left from within its read, so a
      // program cannot act on half a line, and run() turns the hangup into the status.
      EXPECT_EQ(rig.console->run([&](Console& con) {
        c.read(con);
        returned = true;
      }),
                kExitHangup);
      EXPECT_FALSE(returned);
      // No report, no wait: the text typed so far is all there is.
      EXPECT_EQ(textFrame(rig.console->screen()), "> abc\n");
      EXPECT_TRUE(rig.console->closingNotes().empty());
    }
  }
}

TEST(ConsoleRunTest, EachEndingGivesItsStatusAndReport) {
  struct Case {
    const char* name;
    std::function<void(Console&)> body;
    int status;
    const char* report;  // regex the last rows must match; empty: no report
  };
  // Returning and endProgram leave no report, and the number given to endProgram becomes the
  // status. The standard exceptions do not get out of run() either: std::bad_alloc has a message
  // of its own, and the std::runtime_error is reported as an unprintable error, without its text.
  const Case cases[] = {
      {"normal end", [](Console& c) { c.printText("done"); }, kExitNormal, ""},
      {"end with a status", [](Console& c) { c.endProgram(1); }, 1, ""},
      {"fatal error from a bad cursor row", [](Console& c) { c.moveCursor(0, 1); }, kExitFatal,
       "Illegal function call in module TESTPROG at address [0-9A-F]{4}:[0-9A-F]{4}"},
      {"fatal error raised by the program", [](Console& c) { c.fatalError(kFileNotFound); },
       kExitFatal, "File not found in module TESTPROG at address [0-9A-F]{4}:[0-9A-F]{4}"},
      {"out of memory", [](Console&) { throw std::bad_alloc(); }, kExitFatal,
       "Out of memory in module TESTPROG at address [0-9A-F]{4}:[0-9A-F]{4}"},
      {"another failure", [](Console&) { throw std::runtime_error("x"); }, kExitFatal,
       "Unprintable error in module TESTPROG at address [0-9A-F]{4}:[0-9A-F]{4}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rig = withLines({});
    EXPECT_EQ(rig.console->run(c.body), c.status);
    const std::string frame = textFrame(rig.console->screen());
    if (c.report[0] == '\0') {
      EXPECT_EQ(frame.find(" in module "), std::string::npos) << frame;
    } else {
      EXPECT_TRUE(std::regex_search(frame, std::regex(std::string("\n") + c.report + "\n$")))
          << frame;
    }
    EXPECT_EQ(frame.find("Hit any key"), std::string::npos);
    // The body waits for no line, so the only frame is the one at the end. It must equal the final
    // screen, which means that it is taken after the report has been written.
    ASSERT_EQ(rig.output->frames.size(), 1u);
    EXPECT_EQ(rig.output->frames.back(), frame);
  }
}

TEST(ConsoleRunTest, FileErrorKeepsTheScreenReportAndAddsOneClosingNote) {
  struct Case {
    const char* name;
    std::function<void(Console&)> body;
    const char* report;
    std::vector<std::string> notes;
  };
  // The error number chooses the message on the screen, which does not name the file. The name and
  // the system's own wording go to the closing note. An error raised without a file has nothing to
  // add, so it leaves no note.
  const Case cases[] = {
      {"a folder in the file's place",
       [](Console&) { raiseFileError(EISDIR, "D.vok"); },
       "Path/File access error",
       {"D.vok: Is a directory"}},
      {"a missing folder",
       [](Console&) { raiseFileError(ENOENT, "no/HERO.vok"); },
       "File not found",
       {"no/HERO.vok: No such file or directory"}},
      {"an error without a file", [](Console& c) { c.fatalError(kOverflow); }, "Overflow", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rig = withLines({});
    EXPECT_EQ(rig.console->run(c.body), kExitFatal);
    // The report stands below an empty first row. The nine characters of the address are two
    // groups of four hex digits and the colon between them.
    EXPECT_TRUE(std::regex_search(textFrame(rig.console->screen()),
                                  std::regex(std::string("^\n") + c.report +
                                             " in module TESTPROG at address [0-9A-F:]{9}\n$")))
        << textFrame(rig.console->screen());
    EXPECT_EQ(rig.console->closingNotes(), c.notes);
  }
}

// Fails to write its frames from the given moment on, as TextOutput does.
class FailingOutput : public Output {
 public:
  explicit FailingOutput(Moment from) : from_(from) {}
  void show(const Screen&, Moment moment) override {
    // Throws just when the moment is the one given and lets the others pass, so the second case
    // below gets through its line wait and fails at the end. The text given here is what the
    // closing note must show.
    if (moment == from_) throw FatalError(kDiskFull, CodeSite{}, "cannot write: Disk full");
  }
  void bell() override {}

 private:
  Moment from_;
};

TEST(ConsoleRunTest, ScreenThatCannotBeShownEndsTheRunWithStatus2AndANote) {
  struct Case {
    const char* name;
    Moment failing;
    bool asked;  // the body got its line
  };
  const Case cases[] = {
      {"at the first line wait", Moment::LineWait, false},
      {"only at the end", Moment::End, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console console("t", std::make_unique<LineScript>(std::vector<std::string>{"x"}),
                    std::make_unique<FailingOutput>(c.failing));
    bool asked = false;
    // The screen is shown before the line is read, so a failure there leaves the body without its
    // answer. In the other case the body has already returned normally, but the last frame is
    // still to be shown, and its failure turns the status into kExitFatal.
    EXPECT_EQ(console.run([&](Console& con) {
      con.inputLine("? ");
      asked = true;
    }),
              kExitFatal);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(console.closingNotes(), std::vector<std::string>{"cannot write: Disk full"});
  }
}

TEST(ConsoleRunTest, ShortProgramNameIsPaddedToEight) {
  auto in = std::make_unique<LineScript>(std::vector<std::string>{});
  auto out = std::make_unique<FrameRecorder>();
  Console console("pt", std::move(in), std::move(out));
  console.clearScreen();
  EXPECT_EQ(console.run([](Console& c) { c.fatalError(kOverflow); }), kExitFatal);
  // The name is put in capitals and filled up with six blanks, and one more blank separates it
  // from "at". Rig is not used here because its name already has eight letters.
  EXPECT_NE(textFrame(console.screen()).find("Overflow in module PT       at address "),
            std::string::npos);
}

TEST(ConsoleRunTest, InteractiveFatalReportWaitsForAKey) {
  // CountingKeys keeps its keys when told to discard them, so both are still in the script when
  // the pause reads. They do not change the status, which the fatal error has already settled.
  Rig<CountingKeys> rig(std::make_unique<CountingKeys>(typed("ab")), true);
  EXPECT_EQ(rig.console->run([](Console& c) { c.fatalError(kIllegalFunctionCall); }), kExitFatal);
  // The pause drops what was typed ahead; the keys are read to their end.
  EXPECT_EQ(rig.input->discards, 1);
  EXPECT_TRUE(std::regex_search(textFrame(rig.console->screen()),
                                std::regex("\nIllegal function call in module TESTPROG at address "
                                           "[0-9A-F:]{9}\n\nHit any key to return to system\n$")));
  EXPECT_EQ(rig.console->screen().cursorColumn(), 1);
}

TEST(ConsoleRunTest, FailureWhileReportingEndsTheRunAnyway) {
  Rig<CountingKeys> rig(std::make_unique<CountingKeys>(std::vector<Key>{}), true);
  // Set only after the Console is built, so that the read during the pause is the one that fails.
  // That second error must neither replace the first status nor keep the last frame from being
  // shown.
  rig.input->failWhileReading = true;
  EXPECT_EQ(rig.console->run([](Console& c) { c.fatalError(kOverflow); }), kExitFatal);
  EXPECT_NE(textFrame(rig.console->screen()).find("Hit any key"), std::string::npos);
  EXPECT_EQ(rig.output->frames.size(), 1u);
}

TEST(ConsoleRunTest, CtrlCDuringKeyInputBreaks) {
  struct Case {
    const char* name;
    bool interactive;
  };
  for (const Case c : {Case{"piped output", false}, Case{"interactive", true}}) {
    SCOPED_TRACE(c.name);
    // The keys after Ctrl+C would complete the line if they were still read, so a body that
    // returns shows that the break came too late.
    Rig<CountingKeys> rig(std::make_unique<CountingKeys>(typed("ab\x03zz\r")), c.interactive);
    bool returned = false;
    EXPECT_EQ(rig.console->run([&](Console& con) {
      con.inputLine("? ");
      returned = true;
    }),
              kExitBreak);
    EXPECT_FALSE(returned);
    // The break drops what was typed ahead, and so does the report's pause.
    EXPECT_EQ(rig.input->discards, c.interactive ? 2 : 1);
    const std::string frame = textFrame(rig.console->screen());
    // With a start position of 0, rfind can match only at the beginning, so this asks whether the
    // frame starts with the text. The break is written straight after the echo, without a line end
    // between them.
    EXPECT_EQ(frame.rfind("? ab*Break*", 0), 0u) << frame;
    EXPECT_EQ(occurrences(frame, "Hit any key to return to system"), c.interactive ? 1 : 0);
  }
}

TEST(ConsoleRunTest, FramesAreTakenAtEachLineWaitAndAtTheEnd) {
  auto rig = withLines({"one", "two"});
  EXPECT_EQ(rig.console->run([](Console& c) {
    c.inputLine("first:");
    c.inputLine("second:");
    c.printText("bye");
  }),
            kExitNormal);
  // A frame is taken when the prompt is out but the answer is not, so "one" first shows in the
  // second frame. The last is taken after the body has returned.
  const std::vector<std::string> expected = {"first:\n", "first:one\nsecond:\n",
                                             "first:one\nsecond:two\nbye\n"};
  EXPECT_EQ(rig.output->frames, expected);
}

TEST(ConsoleTickTest, LongOutputOffersBusyFramesAndPollsInput) {
  struct Case {
    const char* name;
    std::function<void(Console&)> write;  // writes one character's worth or more
    int repeats;
  };
  // Each case comes to 64 characters, the length of one tick. A line end counts as one, so
  // printLine("abc") counts 4 and needs 16 calls, and a tab counts the 8 blanks it writes.
  const Case cases[] = {
      {"printChar", [](Console& c) { c.printChar('x'); }, 64},
      {"printText", [](Console& c) { c.printText("abcd"); }, 16},
      {"printLine", [](Console& c) { c.printLine("abc"); }, 16},
      {"tabToColumn", [](Console& c) { c.tabToColumn(c.screen().cursorColumn() + 8); }, 8},
      {"newLine", [](Console& c) { c.newLine(); }, 64},
      {"printFormatted",
       [](Console& c) {
         // The template writes two characters and endOutput(false) adds none, so 32 calls make 64.
         c.setTemplate("##");
         c.printFormatted(std::int16_t{12});
         c.endOutput(false);
       },
       32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig<SilentKeys, MomentLog> rig(std::make_unique<SilentKeys>());
    // Stops one call short of 64 characters, where no busy frame may have been shown yet. The next
    // call reaches the tick, and the full round after it must bring exactly one more, so the count
    // starts anew after each tick.
    for (int i = 0; i < c.repeats - 1; ++i) c.write(*rig.console);
    EXPECT_EQ(rig.output->count(Moment::Busy), 0);
    c.write(*rig.console);
    EXPECT_EQ(rig.output->count(Moment::Busy), 1);
    for (int i = 0; i < c.repeats; ++i) c.write(*rig.console);
    EXPECT_EQ(rig.output->count(Moment::Busy), 2);
  }
}

TEST(ConsoleTickTest, KeyboardGoneDuringLongOutputIsAHangup) {
  Rig<KeyScript> rig(std::make_unique<KeyScript>(std::vector<Key>{}));
  // The input has ended from the start, but nothing asks it before the tick. The first 63
  // characters therefore pass, and the 64th polls and finds the keyboard gone.
  for (int i = 0; i < 63; ++i) rig.console->printChar('x');
  EXPECT_THROW(rig.console->printChar('x'), Hangup);
}

TEST(ConsoleTickTest, CtrlCTypedDuringLongOutputBreaksAtTheNextTick) {
  Rig<CountingKeys> rig(std::make_unique<CountingKeys>(typed("a\x03")));
  // The first tick reads the 'a', the next one the Ctrl+C.
  for (int i = 0; i < 64; ++i) rig.console->printChar('x');
  EXPECT_NO_THROW(rig.console->printChar('x'));
  // This makes 127 characters, one short of the second tick, and none of them may break although
  // Ctrl+C is next in the script.
  for (int i = 0; i < 62; ++i) rig.console->printChar('x');
  // Polls come at most every few milliseconds, so a tick may find nothing new.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool broke = false;
  try {
    // Each round of 64 characters holds one tick, and the rounds go on until one of them polls.
    // The deadline makes a break that never comes a failed test instead of an endless loop.
    while (std::chrono::steady_clock::now() < deadline) {
      for (int i = 0; i < 64; ++i) rig.console->printChar('x');
    }
  } catch (const BreakRequest&) {
    broke = true;
  }
  EXPECT_TRUE(broke);
}

// Lines from a terminal in its own line mode, whose interrupt key arrives
// as a signal while the program writes.
class InterruptedLines : public LineScript {
 public:
  using LineScript::LineScript;
  bool breakPending() const override { return interrupted; }
  // Clears the interrupt along with the input. If it stayed set, breakPending() would still be
  // true after the break had been dealt with.
  void discard() override {
    ++discards;
    interrupted = false;
  }
  bool interrupted = false;
  int discards = 0;
};

TEST(ConsoleTickTest, ATerminalsInterruptDuringLongOutputBreaksAtTheNextTick) {
  Rig<InterruptedLines> rig(std::make_unique<InterruptedLines>(std::vector<std::string>{}));
  InterruptedLines* lines = rig.input;
  const int status = rig.console->run([lines](Console& console) {
    // The first tick falls on the last x and finds nothing pending. That the script holds no lines
    // is no hangup here, as output does not need any.
    for (int i = 0; i < 64; ++i) console.printChar('x');
    lines->interrupted = true;
    // The second tick falls on the last y and sees the interrupt, so the body is left there.
    for (int i = 0; i < 64; ++i) console.printChar('y');
    console.printChar('z');  // never reached
  });
  EXPECT_EQ(status, kExitBreak);
  EXPECT_EQ(lines->discards, 1);
  ASSERT_FALSE(rig.output->frames.empty());
  EXPECT_NE(rig.output->frames.back().find("*Break*"), std::string::npos);
  EXPECT_EQ(rig.output->frames.back().find('z'), std::string::npos);
}

TEST(MemoryIoTest, TypedTextMapsControlBytesToKeys) {
  const std::vector<Key> expected = {
      {KeyKind::Character, 'a'}, {KeyKind::Tab, 0},    {KeyKind::Backspace, 0},
      {KeyKind::Backspace, 0},   {KeyKind::Escape, 0}, {KeyKind::CtrlC, 0},
      {KeyKind::Enter, 0},       {KeyKind::Enter, 0},  {KeyKind::Character, 0xDB}};
  // Both \b and 0x7f are Backspace, and both \r and \n are Enter, so a script that writes \r\n
  // presses Enter twice. The byte 0xDB stays a character with that code.
  EXPECT_EQ(KeyScript::typed("a\t\b\x7f\x1b\x03\r\n\xdb"), expected);
}

TEST(MemoryIoTest, ScriptsRunOutIntoEndOfInput) {
  LineScript lines({"a", ""});
  EXPECT_EQ(lines.readLine({}), "a");
  EXPECT_EQ(lines.readLine({}), "");
  // An empty line is still a line; only nullopt means the end.
  EXPECT_EQ(lines.readLine({}), std::nullopt);
  KeyScript keys(typed("xy"));
  std::vector<Arrival> got;
  // Each read adds one key to the list and leaves the earlier ones in it. A read that finds the
  // script ended adds nothing, so two keys remain after three reads.
  EXPECT_EQ(keys.read(-1, got), KeySource::Status::Ready);
  EXPECT_EQ(keys.read(0, got), KeySource::Status::Ready);
  EXPECT_EQ(keys.read(-1, got), KeySource::Status::Ended);
  const std::vector<Arrival> expected = {Key{KeyKind::Character, 'x'},
                                         Key{KeyKind::Character, 'y'}};
  EXPECT_EQ(got, expected);
}

TEST(ParseInputItemTest, OneItemOrRedo) {
  struct Case {
    std::string_view line;
    // nullopt means that the line must be asked for again. An empty item is a value like any
    // other.
    std::optional<std::string> item;
  };
  // Blanks, tabs and line feeds around an item are dropped, those inside it are kept, and a comma
  // outside quotes refuses the line. A quote opens a quoted item only as the first character after
  // the blanks, so a"b" is kept as it stands. After the closing quote only blanks may follow; a
  // doubled quote is no escape and refuses the line. Without a closing quote the item runs to the
  // end of the line, commas included.
  const Case cases[] = {
      {"", ""},
      {"    ", ""},
      {"HERO", "HERO"},
      {"  HERO  ", "HERO"},
      {"  name  ", "name"},
      {"HERO.vok", "HERO.vok"},
      {"two words", "two words"},
      {"\t\n  HERO", "HERO"},
      {"HERO\t ", "HERO"},
      {"A,B", std::nullopt},
      {"A,", std::nullopt},
      {",", std::nullopt},
      {"  A , B", std::nullopt},
      {"\"A,B\"", "A,B"},
      {"  \" A, B \"  ", " A, B "},
      {"\"A\" x", std::nullopt},
      {"\"A\",B", std::nullopt},
      {"\"A\"\"B\"", std::nullopt},
      {"\"open", "open"},
      {"\"open, still", "open, still"},
      {"\"\"", ""},
      {"a\"b\"", "a\"b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(parseInputItem(c.line), c.item);
  }
}

}  // namespace
}  // namespace console
