// What sheetfix writes to a terminal, frame by frame: each frame holds only
// what changed since the one before.
#include <gtest/gtest.h>

#include <string>

#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/escapes.hpp"
#include "tests/support/process_wait.hpp"
#include "tests/support/pseudo_terminal.hpp"
#include "tmux_harness.hpp"

namespace {

TEST(TerminalFramesEndToEnd, AKeyTypedRedrawsOnlyWhatItChanged) {
  test_support::TempFolder folder;
  test_support::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  test_support::Launch launch(e2e::binPath("sheetfix"));
  launch.folder = folder.path();
  launch.set = {{"TERM", "xterm"}};
  ASSERT_TRUE(terminal.start(launch));
  ASSERT_TRUE(terminal.waitForText("Enter filename to alter (.vok assumed):")) << terminal.output();
  const auto step = [&] { terminal.drain(5); };
  const std::optional<long> before = test_support::waitUntilWaiting(terminal.child(), 10000, step);
  ASSERT_TRUE(before.has_value());
  const std::size_t drawn = terminal.output().size();
  ASSERT_TRUE(terminal.type("Q"));
  ASSERT_TRUE(test_support::waitForNextWait(terminal.child(), *before, 10000, step));
  terminal.drain(5);
  const std::string frame = terminal.output().substr(drawn);
  // The letter, and perhaps the cursor moved after it: nothing of the
  // prompt or the screen drawn before.
  EXPECT_NE(frame.find('Q'), std::string::npos) << frame;
  EXPECT_LT(frame.size(), 64u) << test_support::withoutEscapes(frame);
  EXPECT_EQ(frame.find("Enter filename"), std::string::npos);
}

}  // namespace
