// sheetfix --edit run for real: scripted editors for every way out, the
// visudo-style question and a real editor on a pseudo-terminal.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/pseudo_terminal.hpp"
#include "tmux_harness.hpp"

namespace {

using test_support::readBytes;
using Bytes = std::vector<std::uint8_t>;

// Matches `"Str": 8,` as the document spells the example's strength; the comma keeps 8 from
// matching the start of 80. `$1` is the document's path. Where the pattern is not found, sed still
// ends with 0 and leaves the text as it was, so a test using this on a file with another Str would
// see "not changed".
constexpr std::string_view kStr18 = "sed -i 's/\"Str\": 8,/\"Str\": 18,/' \"$1\"\n";
// Says it is ready, then waits for $SCRIPTS/done or its folder's end (a
// minute at most).
constexpr char kWaitForTheEnd[] =
    "exec >/dev/null 2>&1\n"
    "touch \"$SCRIPTS/ready\"\n"
    "i=0\n"
    "while [ -d \"$SCRIPTS\" ] && [ ! -e \"$SCRIPTS/done\" ] && [ $i -lt 600 ]; do\n"
    "  sleep 0.1; i=$((i+1))\n"
    "done\n";

// A status of -1 until a run fills it in, so that a run that reported nothing does not pass for
// success.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs sheetfix through a shell on a copy of the example file, with a small script as the editor.
// edit() captures status and both output streams; the tests then compare HERO.vok with what
// applied() makes of a twin file, so the expected bytes come from --apply and not from a table
// here. Three folders stay apart on purpose: folder_ holds the files under test, temp_ is TMPDIR,
// where the document is written, and scripts_ takes editors, markers and captured errors, so none
// of these disturb snapshot() or leftInTemp().
class EditEndToEnd : public ::testing::Test {
 protected:
  // Lets an editor still in kWaitForTheEnd go: its loop looks for this file at each turn of 0.1 s.
  // The folders are members and outlive TearDown(), so scripts_ is still there to write to.
  void TearDown() override { test_support::writeBytes(scripts_ / "done", {}); }
  // Both files start with the same bytes, which is what lets a saved HERO.vok be compared with
  // APPLIED.vok afterwards.
  void SetUp() override {
    hero_ = readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok");
    test_support::writeBytes(folder_ / "HERO.vok", hero_);
    test_support::writeBytes(folder_ / "APPLIED.vok", hero_);
  }

  // An editor: a script of `body` with the file as $1.
  std::string editor(const std::string& name, std::string_view body) const {
    const std::string path = scripts_ / name;
    // The first line lets the script be started as a program, for which it also needs the execute
    // bits set below. Writing a name again replaces the earlier script, as the tests that loop
    // over cases do with "case".
    const std::string text = "#!/bin/sh\n" + std::string(body);
    test_support::writeBytes(path, Bytes(text.begin(), text.end()));
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // A prefix for a shell command, hence the blank at its end. VISUAL is emptied so that one set by
  // the caller cannot take the place of EDITOR. Single quotes keep a value with blanks, such as
  // "/nonexistent/editor -w", in one piece; a value that holds a single quote itself would break
  // the command.
  std::string environment(const std::string& editorValue) const {
    return "VISUAL= EDITOR='" + editorValue + "' TMPDIR='" + temp_.path() + "' SCRIPTS='" +
           scripts_.path() + "' ";
  }

  // sheetfix --edit ARGUMENTS HERO with that editor, input from /dev/null.
  Outcome edit(const std::string& editorValue, const std::string& arguments = "") const {
    Outcome run;
    // Standard error goes to a file, as runShell() hands back standard output and the tests need
    // the two apart. The `cd` lets the name HERO be found and gives the editor scripts the same
    // working folder.
    const std::string err = scripts_ / "err";
    run.out = e2e::runShell("cd '" + folder_.path() + "' && " + environment(editorValue) +
                                e2e::binPath("sheetfix") + " --edit " + arguments +
                                " HERO </dev/null 2>'" + err + "'",
                            &run.status);
    // The shell creates this file for the redirection before sheetfix starts, so it is there even
    // after a silent run.
    const Bytes bytes = readBytes(err);
    run.err.assign(bytes.begin(), bytes.end());
    return run;
  }

  // `echo DOCUMENT | sheetfix --apply - APPLIED`: the bytes to expect.
  Bytes applied(const std::string& document) const {
    // Changes APPLIED.vok on disk and does not reset it: a second call in one test would build on
    // the first. The document stands in single quotes, so it must not contain one. A failed run is
    // reported here, and the bytes are returned all the same.
    int status = -1;
    e2e::runShell("cd '" + folder_.path() + "' && echo '" + document + "' | " +
                      e2e::binPath("sheetfix") + " --apply - APPLIED",
                  &status);
    EXPECT_EQ(status, 0);
    return readBytes(folder_ / "APPLIED.vok");
  }

  // The path on standard error's "kept" line.
  static std::string keptPath(const std::string& err) {
    const std::string marker = "your text is kept in ";
    const std::size_t at = err.find(marker);
    if (at == std::string::npos) return {};
    const std::size_t start = at + marker.size();
    // The path ends before the first ';'. Without one, the count is far too large and substr()
    // stops at the end of the text. Callers must check for an empty result, which means that there
    // was no such line.
    return err.substr(start, err.find(';', start) - start);
  }

  // Change times count too, so a file rewritten with the very same bytes still shows as a
  // difference.
  std::map<std::string, std::string> snapshot() const {
    return test_support::snapshot(folder_.path(), test_support::ChangeTimes::Compared);
  }
  std::vector<std::string> leftInTemp() const { return test_support::entries(temp_.path()); }

  test_support::TempFolder folder_;
  test_support::TempFolder temp_;
  test_support::TempFolder scripts_;
  Bytes hero_;
};

#ifdef SPT_HAVE_JSON

TEST_F(EditEndToEnd, AChangedFieldIsSavedAsTheSameApplySavesIt) {
  const Outcome run = edit(editor("str", kStr18));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(readBytes(folder_ / "HERO.vok"), applied("{\"Str\": 18}"));
  EXPECT_EQ(leftInTemp(), std::vector<std::string>{});
}

// The editor looks at the document while it exists and notes the facts in $SCRIPTS: the modes of
// its folder and of itself (700, then 600), the folder's parent, the file's name and its first two
// lines.
TEST_F(EditEndToEnd, TheDocumentIsPrivateAndNamedForItsFile) {
  const Outcome run = edit(editor("look",
                                  "stat -c %a \"$(dirname \"$1\")\" \"$1\" > \"$SCRIPTS/seen\"\n"
                                  "dirname \"$(dirname \"$1\")\" >> \"$SCRIPTS/seen\"\n"
                                  "basename \"$1\" >> \"$SCRIPTS/seen\"\n"
                                  "head -n 2 \"$1\" >> \"$SCRIPTS/seen\"\n"));
  EXPECT_EQ(run.status, 0) << run.err;
  const Bytes seen = readBytes(scripts_ / "seen");
  // The schema the build writes beside bin/, as an installed tree has it.
  char prefix[PATH_MAX];
  // The expected address has the resolved path, without the ".." or links that SPT_BIN_DIR/.. may
  // contain.
  ASSERT_NE(::realpath((std::string(SPT_BIN_DIR) + "/..").c_str(), prefix), nullptr);
  EXPECT_EQ(std::string(seen.begin(), seen.end()),
            "700\n600\n" + temp_.path() + "\nHERO.vok.json\n{\n  \"$schema\": \"file://" +
                std::string(prefix) + "/share/sheetfix-pathtime/character.schema.json\",\n");
}

TEST_F(EditEndToEnd, UnchangedOrEmptiedWritesNothingAndLeavesNothing) {
  struct Case {
    std::string body;
    int status;
    std::string err;
  };
  // The octal bytes 357 273 277 are a UTF-8 byte order mark; followed by line ends and blanks
  // alone, it still counts as emptied. `exit 3` leaves the text unchanged, so no "kept" line is
  // expected: errors are compared whole here, and an extra line would fail the test.
  const Case cases[] = {
      {"exit 0\n", 0, "sheetfix: HERO.vok: not changed; nothing written\n"},
      {": > \"$1\"\n", 1, "sheetfix: HERO.vok: the document was emptied; nothing written\n"},
      {"printf '\\357\\273\\277\\r\\n  \\n' > \"$1\"\n", 1,
       "sheetfix: HERO.vok: the document was emptied; nothing written\n"},
      {"rm \"$1\"\n", 1, "sheetfix: HERO.vok: the document was emptied; nothing written\n"},
      {"exit 3\n", 1,
       "sheetfix: the editor '" + scripts_.path() +
           "/case' exited with status 3; nothing written\n"},
  };
  for (const Case& c : cases) {
    const auto before = snapshot();
    const Outcome run = edit(editor("case", c.body));
    EXPECT_EQ(run.status, c.status) << c.body;
    EXPECT_EQ(run.err, c.err) << c.body;
    EXPECT_TRUE(snapshot() == before) << c.body << ": the file's bytes and times stay";
    EXPECT_EQ(leftInTemp(), std::vector<std::string>{}) << c.body;
  }
  // The message must name the whole value, argument included, and not just the program.
  const Outcome missing = edit("/nonexistent/editor -w");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("the editor '/nonexistent/editor -w' could not be started"),
            std::string::npos)
      << missing.err;
}

TEST_F(EditEndToEnd, WhatIsNotAppliedIsKeptAndNamedOnStandardError) {
  struct Case {
    std::string what;
    std::string body;
    std::string err;   // a line standard error holds
    Bytes file;        // HERO.vok afterwards
    std::string kept;  // in the kept document
  };
  // The third case's editor appends one 'x' to HERO.vok while sheetfix waits. That byte must
  // survive, and the edit must not be saved over it.
  Bytes touched = hero_;
  touched.push_back('x');
  // 99999 is above 32767, so the first text is refused after the editor ended well. The second
  // differs from the `exit 3` case above in that the text was changed first, which is why it must
  // be kept.
  const Case cases[] = {
      {"a problem", "sed -i 's/\"Dex\": [0-9]*,/\"Dex\": 99999,/' \"$1\"\n",
       ".vok.json: Dex: 99999 is outside -32768..32767\n", hero_, "\"Dex\": 99999"},
      {"a failed editor after a change", std::string(kStr18) + "exit 3\n",
       "/case' exited with status 3; nothing written\n", hero_, "\"Str\": 18"},
      {"another program's change meanwhile", std::string(kStr18) + "printf x >> HERO.vok\n",
       "sheetfix: HERO.vok: changed by another program since it was loaded; not saved\n", touched,
       "\"Str\": 18"},
  };
  for (const Case& c : cases) {
    // Puts back the original, so that a case does not depend on what the one before left.
    test_support::writeBytes(folder_ / "HERO.vok", hero_);
    const Outcome run = edit(editor("case", c.body));
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_EQ(readBytes(folder_ / "HERO.vok"), c.file) << c.what;
    const std::string kept = keptPath(run.err);
    ASSERT_FALSE(kept.empty()) << c.what << "\n" << run.err;
    // rfind() from position 0 can match at the very start alone: a test for "begins with".
    EXPECT_EQ(kept.rfind(temp_.path() + "/", 0), 0u) << kept;
    const Bytes text = readBytes(kept);
    // What the user changed, as an --apply document.
    const std::string document(text.begin(), text.end());
    EXPECT_NE(document.find(c.kept), std::string::npos) << c.what << "\n" << document;
    EXPECT_EQ(document.find("\"version\""), std::string::npos) << document;
  }
}

// One good change and one bad one: neither is saved, and both must be in the kept text. Once Dex
// is corrected to 25 there, applying it must give Str 18 as well.
TEST_F(EditEndToEnd, AKeptTextAppliesLaterWithWhatTheUserChanged) {
  const Outcome run = edit(
      editor("two", std::string(kStr18) + "sed -i 's/\"Dex\": [0-9]*,/\"Dex\": 99999,/' \"$1\"\n"));
  ASSERT_EQ(run.status, 1);
  const std::string kept = keptPath(run.err);
  ASSERT_FALSE(kept.empty()) << run.err;
  int status = -1;
  // The pattern has no comma after the number, so it matches Dex as the last entry too.
  e2e::runShell("sed -i 's/\"Dex\": 99999/\"Dex\": 25/' '" + kept + "' && cd '" + folder_.path() +
                    "' && " + e2e::binPath("sheetfix") + " --apply='" + kept + "' HERO",
                &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readBytes(folder_ / "HERO.vok"), applied("{\"Str\": 18, \"Dex\": 25}"));
}

// `n` steps from the "scalars" line to the one below it, where the leading 8 becomes 18. The named
// "Str": 8 stays, so the two disagree, and the one the user changed has to win.
TEST_F(EditEndToEnd, ANamedScalarChangedInTheBlockAloneIsApplied) {
  const Outcome run =
      edit(editor("block", "sed -i '/\"scalars\": \\[/{n;s/^    8,/    18,/}' \"$1\"\n"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readBytes(folder_ / "HERO.vok"), applied("{\"Str\": 18}"));
}

// The script ends each line with CR LF, then writes a byte order mark and the text to a second
// file and moves it over the first. The document is then a new file under the old name, so it has
// to be read back by its path.
TEST_F(EditEndToEnd, AByteOrderMarkAndCrlfLineEndsAreAccepted) {
  const Outcome run = edit(editor(
      "notepad", std::string(kStr18) + "sed -i 's/$/\\r/' \"$1\"\n"
                                       "{ printf '\\357\\273\\277'; cat \"$1\"; } > \"$1.t\"\n"
                                       "mv \"$1.t\" \"$1\"\n"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readBytes(folder_ / "HERO.vok"), applied("{\"Str\": 18}"));
}

TEST_F(EditEndToEnd, ADryRunListsTheChangeAndWritesNothing) {
  const auto before = snapshot();
  const Outcome run = edit(editor("str", kStr18), "--dry-run");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Str: 8 -> 18\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(leftInTemp(), std::vector<std::string>{});
}

TEST_F(EditEndToEnd, AHangupOrTerminationWhileTheEditorRunsWritesNothingAndKeepsTheText) {
  // The signal goes to sheetfix alone, which passes it on to the shell it
  // started; this editor, the shell's child, waits for the test's end
  // (with nothing of the test's output held open).
  const std::string script = editor("wait", std::string(kStr18) + kWaitForTheEnd);
  // 128 plus the signal's number: 1 for HUP gives 129, 15 for TERM gives 143. The "ready" marker
  // is removed at the start of a round, since one left from HUP would let the TERM round send its
  // signal before the editor had changed the text.
  for (const auto& [signal, status] : {std::pair{"HUP", 129}, {"TERM", 143}}) {
    SCOPED_TRACE(signal);
    ::unlink((scripts_ / "ready").c_str());
    const auto before = snapshot();
    const std::string err = scripts_ / "err";
    int shell = -1;
    // `wait` yields the background job's status and `echo` prints it, so it is read from the
    // output; the command as a whole ends with echo's own status. `wait` gives 128 + n for a job
    // killed by signal n as well, so this does not tell the two apart, as WIFEXITED does in the
    // terminal test below.
    const std::string out = e2e::runShell(
        "cd '" + folder_.path() + "' && " + environment(script) + e2e::binPath("sheetfix") +
            " --edit HERO </dev/null 2>'" + err + "' & p=$!; while [ ! -e '" + scripts_.path() +
            "/ready' ]; do sleep 0.01; done; kill -" + signal + " $p; wait $p; echo $?",
        &shell);
    EXPECT_EQ(out, std::to_string(status) + "\n");
    EXPECT_TRUE(snapshot() == before);
    const Bytes errBytes = readBytes(err);
    const std::string kept = keptPath(std::string(errBytes.begin(), errBytes.end()));
    ASSERT_FALSE(kept.empty());
    const Bytes text = readBytes(kept);
    EXPECT_NE(std::string(text.begin(), text.end()).find("\"Str\": 18"), std::string::npos);
  }
}

// The user's own terminal: sheetfix asks, as visudo does, and the second
// round edits the user's own text.
class EditOnATerminal : public EditEndToEnd {
 protected:
  // Runs sheetfix --edit HERO on a pseudo-terminal with `editorValue`.
  bool start(test_support::PseudoTerminal& terminal, const std::string& editorValue) const {
    // `exec` puts sheetfix in the shell's place, so reap() returns the status of sheetfix itself.
    // The variables are handed over directly here and need no quoting.
    test_support::Launch launch("/bin/sh");
    launch.arguments = {"-c", "exec " + e2e::binPath("sheetfix") + " --edit HERO"};
    launch.folder = folder_.path();
    launch.unset = {"VISUAL"};
    launch.set = {{"EDITOR", editorValue},
                  {"TMPDIR", temp_.path()},
                  {"SCRIPTS", scripts_.path()},
                  {"TERM", "xterm"}};
    return terminal.start(launch);
  }
};

// The script keeps no state but the text: without 99999 in it, it puts 99999 in, and with it, 25.
// So a second round that began from a fresh document would make the problem again instead of
// solving it.
TEST_F(EditOnATerminal, AProblemAsksToEditAgainOrToExit) {
  // The first round makes a problem; the second finds it in the text and
  // puts it right.
  const std::string script = editor("rounds",
                                    "if grep -q '\"Dex\": 99999,' \"$1\"; then\n"
                                    "  sed -i 's/\"Dex\": 99999,/\"Dex\": 25,/' \"$1\"\n"
                                    "else\n"
                                    "  sed -i 's/\"Dex\": [0-9]*,/\"Dex\": 99999,/' \"$1\"\n"
                                    "fi\n");
  {
    test_support::PseudoTerminal terminal;
    ASSERT_TRUE(start(terminal, script));
    ASSERT_TRUE(terminal.waitForText("What now?")) << terminal.output();
    EXPECT_NE(terminal.output().find("Dex: 99999 is outside -32768..32767"), std::string::npos);
    // A carriage return is what the Enter key sends.
    terminal.type("e\r");
    const std::optional<int> status = terminal.reap();
    ASSERT_TRUE(status && WIFEXITED(*status)) << terminal.output();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << terminal.output();
    EXPECT_EQ(readBytes(folder_ / "HERO.vok"), applied("{\"Dex\": 25}"));
    EXPECT_EQ(leftInTemp(), std::vector<std::string>{});
  }
  // The first half saved Dex 25; the second needs the original again.
  test_support::writeBytes(folder_ / "HERO.vok", hero_);
  {
    test_support::PseudoTerminal terminal;
    ASSERT_TRUE(start(terminal, script));
    ASSERT_TRUE(terminal.waitForText("What now?")) << terminal.output();
    terminal.type("x\r");
    // Reads on to the end, as the "kept" line comes after the answer and has to be in output() for
    // the check below.
    terminal.readToEnd(5000);
    const std::optional<int> status = terminal.reap();
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(terminal.output().find("your text is kept in " + temp_.path()), std::string::npos)
        << terminal.output();
    EXPECT_EQ(readBytes(folder_ / "HERO.vok"), hero_);
  }
}

TEST_F(EditOnATerminal, ClosingTheTerminalWhileTheEditorRunsWritesNothingAndKeepsTheText) {
  test_support::PseudoTerminal terminal;
  ASSERT_TRUE(start(terminal, editor("wait", std::string(kStr18) + kWaitForTheEnd)));
  // Reads the terminal while waiting, so that a program drawing on it is not held up by a full
  // one. It gives up after 400 turns, and the check that follows then fails. The script creates
  // "ready" after its sed, so the change is in the text by the time the terminal closes.
  for (int k = 0; k < 400 && !test_support::exists(scripts_ / "ready"); ++k) terminal.drain(25);
  ASSERT_TRUE(test_support::exists(scripts_ / "ready"));
  const auto before = snapshot();
  terminal.closeMaster();
  const std::optional<int> status = terminal.reap();
  // sheetfix must end by itself with 129 (128 + 1, SIGHUP) and not be killed by the signal, which
  // would also leave no chance to keep the text.
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 129);
  EXPECT_TRUE(snapshot() == before);
  // With the terminal gone, no message can be read from it, so the text is found by looking in
  // TMPDIR: one folder, with the document in it under its usual name.
  const std::vector<std::string> left = leftInTemp();
  ASSERT_EQ(left.size(), 1u) << "the kept text's folder";
  const Bytes text = readBytes(temp_ / (left[0] + "/HERO.vok.json"));
  EXPECT_NE(std::string(text.begin(), text.end()).find("\"Str\": 18"), std::string::npos);
}

TEST_F(EditOnATerminal, ARealEditorTypesTheChange) {
  const std::string vim = "/usr/bin/vim.tiny";
  if (!test_support::exists(vim)) GTEST_SKIP() << "vim-tiny is not installed";
  test_support::PseudoTerminal terminal;
  // No vimrc, no viminfo, no swap file: the same editor on every machine.
  ASSERT_TRUE(start(terminal, vim + " -u NONE -i NONE -n"));
  // vim names the file it loaded (and may wait for Enter, which a command
  // answers too).
  ASSERT_TRUE(terminal.waitForText("HERO.vok.json")) << terminal.output();
  // Lets vim finish drawing before keys are typed at it.
  terminal.readUntilQuiet(200);
  // The same change as kStr18 makes, typed by hand: `%` covers the whole document.
  terminal.type(":%s/\"Str\": 8,/\"Str\": 18,/\r");
  terminal.type(":wq\r");
  const std::optional<int> status = terminal.reap();
  ASSERT_TRUE(status && WIFEXITED(*status)) << terminal.output();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << terminal.output();
  EXPECT_EQ(readBytes(folder_ / "HERO.vok"), applied("{\"Str\": 18}"));
  EXPECT_EQ(leftInTemp(), std::vector<std::string>{});
}

#endif

}  // namespace
