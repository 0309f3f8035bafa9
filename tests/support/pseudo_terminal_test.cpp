/*
 * Checks PseudoTerminal by running real programs, mostly short /bin/sh scripts, and looking at
 * what comes back through the terminal. A typical test starts a child, reads until the terminal
 * closes or a text shows, then reaps the child and compares its exit code or signal. The output is
 * read before the reap wherever the child writes some.
 */
#include "tests/support/pseudo_terminal.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using test_support::Launch;
using test_support::PseudoTerminal;

Launch shell(const std::string& script) {
  Launch launch("/bin/sh");
  launch.arguments = {"-c", script};
  return launch;
}

// The exit code of a child that ended by itself, -1 otherwise.
int exitCode(const std::optional<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(PseudoTerminal, TheChildHasAnEightyByTwentyFiveControllingTerminal) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  // /dev/tty opens only for a process with a controlling terminal.
  ASSERT_TRUE(terminal.start(shell("stty size </dev/tty; [ -t 0 ] && [ -t 1 ] && echo on-tty")));
  ASSERT_TRUE(terminal.readToEnd(10000));
  EXPECT_EQ(exitCode(terminal.reap()), 0) << terminal.output();
  // stty gives rows before columns, and the terminal turns each \n into \r\n on output.
  EXPECT_EQ(terminal.output(), "25 80\r\non-tty\r\n");
}

TEST(PseudoTerminal, TheLaunchSetsFolderArgumentsAndEnvironment) {
  ::setenv("PSEUDO_TERMINAL_TEST_GONE", "kept", 1);
  ::setenv("PSEUDO_TERMINAL_TEST_SET", "old", 1);
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  // ${NAME-unset} prints "unset" only when the variable is absent, not when it is empty. pwd -P
  // resolves symbolic links, to match canonical() below.
  Launch launch = shell(
      "echo \"[$(pwd -P)][${PSEUDO_TERMINAL_TEST_GONE-unset}][$PSEUDO_TERMINAL_TEST_SET][$0]\"");
  // After -c and the script, sh takes the next argument as $0.
  launch.arguments.emplace_back("an argument");
  launch.folder = folder.string();
  launch.unset = {"PSEUDO_TERMINAL_TEST_GONE"};
  launch.set = {{"PSEUDO_TERMINAL_TEST_SET", "new"}};
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.start(launch));
  ASSERT_TRUE(terminal.readToEnd(10000));
  EXPECT_EQ(exitCode(terminal.reap()), 0);
  EXPECT_EQ(terminal.output(),
            "[" + std::filesystem::canonical(folder).string() + "][unset][new][an argument]\r\n");
  // The caller's own environment is left as it was.
  EXPECT_STREQ(::getenv("PSEUDO_TERMINAL_TEST_GONE"), "kept");
  EXPECT_STREQ(::getenv("PSEUDO_TERMINAL_TEST_SET"), "old");
  ::unsetenv("PSEUDO_TERMINAL_TEST_GONE");
  ::unsetenv("PSEUDO_TERMINAL_TEST_SET");
}

TEST(PseudoTerminal, ProgramOrFolderMissingEndsTheChildWithItsOwnCode) {
  PseudoTerminal noProgram;
  ASSERT_TRUE(noProgram.start(Launch("/nonexistent/program")));
  EXPECT_EQ(exitCode(noProgram.reap()), 127);

  // This program exists, so the code can only come from the folder.
  Launch elsewhere("/bin/true");
  elsewhere.folder = "/nonexistent/folder";
  PseudoTerminal noFolder;
  ASSERT_TRUE(noFolder.start(elsewhere));
  EXPECT_EQ(exitCode(noFolder.reap()), 126);
}

TEST(PseudoTerminal, KeysTypedReachTheProgramAndItsTextIsFoundAcrossSequences) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.start(shell("read line; printf 'got \\033[1m%s\\033[m!' \"$line\"")));
  EXPECT_FALSE(terminal.waitForText("got", 100));  // nothing is shown before the line
  // The terminal turns \r into the newline that read waits for. It also echoes the keys, so the
  // test waits for the script's own text rather than for "hello" alone.
  ASSERT_TRUE(terminal.type("hello\r"));
  EXPECT_TRUE(terminal.waitForText("got hello!")) << terminal.output();
  ASSERT_TRUE(terminal.readToEnd(10000));
  const std::optional<int> status = terminal.reap();
  EXPECT_EQ(exitCode(status), 0);
  EXPECT_EQ(terminal.reap(), status);  // reaped once, the same status after
}

TEST(PseudoTerminal, ClosingTheMasterHangsUpTheChild) {
  PseudoTerminal terminal;
  // exec makes sleep the child itself, so the hangup shows directly as the signal in the status
  // reaped below.
  ASSERT_TRUE(terminal.start(shell("echo ready; exec sleep 30")));
  ASSERT_TRUE(terminal.waitForText("ready"));
  EXPECT_FALSE(terminal.readToEnd(100));  // still there: silent, not closed
  terminal.closeMaster();
  const std::optional<int> status = terminal.reap();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGHUP);
}

TEST(PseudoTerminal, OneChildATerminal) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.start(Launch("/bin/true")));
  // Refused whether or not the first child has ended by now, since its process number is kept.
  EXPECT_FALSE(terminal.start(Launch("/bin/true")));
  EXPECT_EQ(exitCode(terminal.reap()), 0);
}

}  // namespace
