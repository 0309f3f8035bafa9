// sheetfix in a real pseudo-terminal under several TERM and NO_COLOR
// settings, with every byte it sends kept: each dialect sends only what
// its terminal has, and the run is the same whatever the dialect.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../console/virtual_terminal.hpp"
#include "../sheetfix/temp_folder.hpp"
#include "tests/support/escapes.hpp"
#include "tests/support/pseudo_terminal.hpp"
#include "tmux_harness.hpp"

namespace {

struct Step {
  std::string waitFor;  // shown before the keys are sent
  std::string keys;
};

struct PseudoTerminalRun {
  std::string output;
  std::vector<std::size_t> marks;  // the output's length where each step's keys went in
  int status = -1;
  bool completed = false;
};

// Runs `program` in `folder` on an 80 x 25 pseudo-terminal with `env` set.
PseudoTerminalRun runInPseudoTerminal(const std::string& program, const std::string& folder,
                                      const std::vector<std::pair<std::string, std::string>>& env,
                                      const std::vector<Step>& steps, bool settle = false,
                                      const char* argument = nullptr) {
  PseudoTerminalRun run;
  test_support::Launch launch(program);
  if (argument != nullptr) launch.arguments.emplace_back(argument);
  launch.folder = folder;
  launch.unset = {"NO_COLOR"};
  launch.set = {{"LC_ALL", "C.UTF-8"}};
  launch.set.insert(launch.set.end(), env.begin(), env.end());
  test_support::PseudoTerminal terminal;
  if (!terminal.start(launch)) return run;
  bool ok = true;
  for (const Step& step : steps) {
    ok = ok && terminal.waitForText(step.waitFor);
    // With `settle`, each step waits for the program to go quiet (to wait
    // for its keys) once its text is there, so the frame is whole.
    if (ok && settle) terminal.readUntilQuiet(150);
    run.marks.push_back(terminal.output().size());
    ok = ok && terminal.type(step.keys);
  }
  ok = ok && terminal.readToEnd(10000);
  if (!ok) terminal.kill();
  const int status = terminal.reap().value_or(-1);
  run.output = terminal.output();
  run.completed = ok;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The SGR parameters sent, in order.
std::vector<int> sgrParameters(const std::string& bytes) {
  std::vector<int> found;
  for (const test_support::ControlSequence& sequence : test_support::controlSequences(bytes)) {
    if (sequence.final != 'm') continue;
    const std::string params = sequence.params + ";";
    for (std::size_t from = 0, semi = params.find(';'); semi != std::string::npos;
         from = semi + 1, semi = params.find(';', from)) {
      found.push_back(semi == from ? 0 : std::stoi(params.substr(from, semi - from)));
    }
  }
  return found;
}

class DialectEndToEnd : public ::testing::Test {
 protected:
  PseudoTerminalRun edit(const std::vector<std::pair<std::string, std::string>>& env) {
    std::filesystem::copy_file(std::filesystem::path(SPT_SOURCE_DIR) / "examples" / "HERO.vok",
                               std::filesystem::path(folder_.path()) / "HERO.vok");
    // Name, one edit, the empty line that saves.
    return runInPseudoTerminal(
        e2e::binPath("sheetfix"), folder_.path(), env,
        {{"(.vok assumed):", "HERO\r"}, {"Simply hitting Enter", "str 12\r\r"}});
  }

  test_support::TempFolder folder_;
};

// The screens as text (glyphs only, since the dialects differ in colours)
// and the cursor, after each step, on a terminal that knows only what the
// profile of that name lists.
std::vector<std::string> screensShown(const PseudoTerminalRun& run, const char* term) {
  console::Capabilities capabilities;
  for (const auto& profile : test_support::namedProfiles()) {
    if (std::string(profile.name) == term) capabilities = profile.capabilities;
  }
  test_support::VirtualTerminal terminal(25, 80, capabilities);
  std::vector<std::string> screens;
  std::size_t fed = 0;
  std::vector<std::size_t> marks = run.marks;
  marks.push_back(run.output.size());
  for (std::size_t mark : marks) {
    terminal.feed(run.output.substr(fed, mark - fed));
    fed = mark;
    std::string text;
    for (int row = 1; row <= 25; ++row) {
      std::string line;
      for (int column = 1; column <= 80; ++column) line += terminal.at(row, column).glyph;
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    screens.push_back(text + "cursor " + std::to_string(terminal.cursorRow()) + "," +
                      std::to_string(terminal.cursorColumn()));
  }
  return screens;
}

// Each dialect, through its entry's own strings where it has them, shows
// what xterm-256color shows at every step: the prompt, the sheet, an edit,
// an error, the save.
TEST_F(DialectEndToEnd, EveryDialectShowsTheScreensXtermShows) {
  std::vector<std::string> reference;
  for (const char* term : {"xterm-256color", "cons25", "vt52", "ansi", "vt100"}) {
    SCOPED_TRACE(term);
    std::filesystem::remove(std::filesystem::path(folder_.path()) / "HERO.vok");
    std::filesystem::copy_file(std::filesystem::path(SPT_SOURCE_DIR) / "examples" / "HERO.vok",
                               std::filesystem::path(folder_.path()) / "HERO.vok");
    const PseudoTerminalRun run =
        runInPseudoTerminal(e2e::binPath("sheetfix"), folder_.path(), {{"TERM", term}},
                            {{"(.vok assumed):", "HERO\r"},
                             {"Simply hitting Enter", "str 12\r"},
                             {"Simply hitting Enter", "bogus 1\r"},
                             {"Illegal stat name", "\r"}},
                            true);
    ASSERT_TRUE(run.completed) << run.output;
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> screens = screensShown(run, term);
    if (reference.empty()) {
      reference = screens;
      ASSERT_EQ(reference.size(), 5u);
      EXPECT_NE(reference[2].find("Str: 12"), std::string::npos) << reference[2];
      EXPECT_NE(reference[3].find("Illegal stat name"), std::string::npos) << reference[3];
      continue;
    }
    ASSERT_EQ(screens.size(), reference.size());
    for (std::size_t step = 0; step < screens.size(); ++step) {
      EXPECT_EQ(screens[step], reference[step]) << "step " << step;
    }
  }
}

// pathtime's dungeon and searches, one seed for all: the same last screen
// in every dialect.
TEST_F(DialectEndToEnd, EveryDialectShowsPathtimesScreenAsXtermDoes) {
  std::string reference;
  for (const char* term : {"xterm-256color", "cons25", "vt52", "ansi", "tmux-256color"}) {
    SCOPED_TRACE(term);
    const PseudoTerminalRun run = runInPseudoTerminal(e2e::binPath("pathtime"), folder_.path(),
                                                      {{"TERM", term}}, {}, false, "--seed=43200");
    ASSERT_TRUE(run.completed) << run.output;
    EXPECT_EQ(run.status, 0);
    std::string screen = screensShown(run, term).back();
    // The time itself depends on the machine's load.
    const std::size_t time = screen.find("path-search:");
    if (time != std::string::npos) screen.erase(time, screen.find('\n', time) - time);
    if (reference.empty()) {
      reference = screen;
      EXPECT_NE(reference.find("Time to do one "), std::string::npos) << reference;
      EXPECT_NE(reference.find("\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88"), std::string::npos);
      continue;
    }
    EXPECT_EQ(screen, reference);
  }
}

TEST_F(DialectEndToEnd, DumbTerminalGetsPlainTextAndItsOwnLineEditing) {
  const PseudoTerminalRun run = edit({{"TERM", "dumb"}});
  ASSERT_TRUE(run.completed) << run.output;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Saving HERO.vok"), std::string::npos);
}

TEST_F(DialectEndToEnd, EachDialectSendsOnlyItsOwnColours) {
  struct Case {
    const char* term;
    const char* noColour;  // nullptr: unset
    int lowest;            // the SGR parameters allowed besides 0, 1, 5, 22, 25
    int highest;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, 30, 97},
      {"xterm", nullptr, 30, 47},
      {"linux", nullptr, 30, 47},
      {"no-such-terminal", nullptr, 30, 47},
      {"xterm-256color", "1", 0, -1},
      {"vt100", nullptr, 0, -1},
      {"cons25", nullptr, 30, 47},
      {"ansi", nullptr, 30, 47},
      {"vt52", nullptr, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.noColour != nullptr ? " NO_COLOR" : ""));
    std::vector<std::pair<std::string, std::string>> env = {{"TERM", c.term}};
    if (c.noColour != nullptr) env.emplace_back("NO_COLOR", c.noColour);
    std::filesystem::remove(std::filesystem::path(folder_.path()) / "HERO.vok");
    const PseudoTerminalRun run = edit(env);
    ASSERT_TRUE(run.completed) << run.output;
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Saving HERO.vok"), std::string::npos);
    int colours = 0;
    for (int p : sgrParameters(run.output)) {
      if (p == 0 || p == 1 || p == 5 || p == 22 || p == 25) continue;
      ++colours;
      EXPECT_TRUE(p >= c.lowest && p <= c.highest && (p < 38 || p > 39) && (p < 48 || p > 89))
          << "SGR parameter " << p;
    }
    if (c.highest < 0) {
      EXPECT_EQ(colours, 0);
    } else {
      EXPECT_GT(colours, 3);
    }
  }
}

}  // namespace
