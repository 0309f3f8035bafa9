// sheetfix as the foreground job of a stand-in shell that leads a session on
// a pseudo-terminal, the way a terminal window runs it: closing the window
// (the master side) must end the run without a save.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/sheetfix/character_fixture.hpp"
#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/escapes.hpp"
#include "tests/support/process_wait.hpp"
#include "tests/support/pseudo_terminal.hpp"
#include "tmux_harness.hpp"

namespace {

using test_support::entries;
using test_support::readBytes;
using test_support::writeBytes;

// A session on a fresh pseudo-terminal: its leader, the stand-in shell,
// ignores SIGHUP (as a shell does while it passes a hangup on late, or not
// at all) and runs `program` as its foreground job in its own process group.
// The job starts with `ignored` signals ignored, as under nohup or a shell's
// trap '', and with `term` as TERM when given. The leader writes the job's
// pid, then its status as a shell reports it (128 + n for signal n), into
// files in `reportFolder`.
class PtySession {
 public:
  PtySession(const std::string& program, const std::string& workdir,
             const std::string& reportFolder, const std::vector<int>& ignored, const char* term,
             bool foreground = true)
      : pidFile_(reportFolder + "/pid"), statusFile_(reportFolder + "/status") {
    if (!terminal_.startWith([&] { runLeader(program, workdir, ignored, term, foreground); }))
      std::abort();
  }

  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void type(std::string_view text) {
    if (!terminal_.type(text)) std::abort();
  }

  // Reads what the program draws until `needle` has shown. Escape
  // sequences are skipped, so text drawn in two frames (a busy frame on a
  // loaded machine) still matches.
  bool waitForOutput(std::string_view needle, int timeoutMs = 10000) {
    return terminal_.waitForText(needle, timeoutMs);
  }

  // Types `keys` and waits until the job has taken them and waits for more,
  // reading all the while, so the program never blocks on a full terminal.
  // False when it has gone or never got there.
  bool typeAndWaitForIt(std::string_view keys, int timeoutMs = 10000) {
    const pid_t pid = jobPid().value_or(-1);
    const auto step = [this] { terminal_.drain(5); };
    const std::optional<long> before = test_support::waitUntilWaiting(pid, timeoutMs, step);
    if (!before) return false;
    type(keys);
    return test_support::waitForNextWait(pid, *before, timeoutMs, step);
  }

  // The window closes.
  void closeTerminal() { terminal_.closeMaster(); }

  std::optional<int> jobPid(int timeoutMs = 10000) { return readNumber(pidFile_, timeoutMs); }

  // The job's status once the leader has ended; nullopt on timeout.
  std::optional<int> waitForStatus(int timeoutMs = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      // Reads on while the window is open; drain() answers at once once
      // it is closed.
      if (terminal_.drain(20) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (terminal_.reap(false)) return readNumber(statusFile_, 0);
    }
    return std::nullopt;
  }

  const std::string& output() const { return terminal_.output(); }

 private:
  // Runs in the child, which leads the session and holds the terminal.
  [[noreturn]] void runLeader(const std::string& program, const std::string& workdir,
                              const std::vector<int>& ignored, const char* term, bool foreground) {
    ::signal(SIGHUP, SIG_IGN);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::signal(SIGTTOU, SIG_IGN);
      if (foreground) ::tcsetpgrp(0, ::getpid());
      ::signal(SIGTTOU, SIG_DFL);
      ::signal(SIGHUP, SIG_DFL);
      for (int signal : ignored) ::signal(signal, SIG_IGN);
      if (term != nullptr) ::setenv("TERM", term, 1);
      if (::chdir(workdir.c_str()) != 0) ::_exit(121);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    writeNumber(pidFile_, job);
    int status = 0;
    while (::waitpid(job, &status, 0) < 0) {
    }
    writeNumber(statusFile_, WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    ::_exit(0);
  }

  static void writeNumber(const std::string& path, int value) {
    const std::string text = std::to_string(value) + "\n";
    const std::string partial = path + ".part";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      ::_exit(122);
    ::close(fd);
    ::rename(partial.c_str(), path.c_str());
  }

  static std::optional<int> readNumber(const std::string& path, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      std::ifstream in(path);
      int value = 0;
      if (in >> value) return value;
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::string pidFile_;
  std::string statusFile_;
  test_support::PseudoTerminal terminal_;
};

fixture::Character hero() {
  fixture::Character c;
  c.name = "Hero";
  c.scalarBytes[fixture::kDexAt] = fixture::le16(7);
  c.scalarBytes[fixture::kStrAt] = fixture::le16(12);
  return c;
}

class HangupTest : public ::testing::Test {
 protected:
  void SetUp() override { writeBytes(folder_ / "HERO.vok", original_); }

  std::unique_ptr<PtySession> start(const std::vector<int>& ignored = {},
                                    const char* term = nullptr) {
    auto session = std::make_unique<PtySession>(e2e::binPath("sheetfix"), folder_.path(),
                                                reports_.path(), ignored, term);
    EXPECT_TRUE(session->waitForOutput("Enter filename to alter (.vok assumed):"))
        << session->output();
    return session;
  }

  void expectFileUntouched() {
    EXPECT_EQ(readBytes(folder_ / "HERO.vok"), original_);
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  }

  const fixture::Bytes original_ = fixture::build(hero()).bytes;
  test_support::TempFolder folder_;
  test_support::TempFolder reports_;
};

TEST_F(HangupTest, ClosedMidEditEndsAt129WithoutASave) {
  struct Case {
    const char* name;
    std::vector<int> ignored;
  };
  const Case cases[] = {
      {"hangup signal left as it is", {}},
      {"hangup signal ignored, as under nohup", {SIGHUP}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = start(c.ignored);
    session->type("HERO\r");
    ASSERT_TRUE(session->waitForOutput("Simply hitting Enter will end")) << session->output();
    ASSERT_TRUE(session->typeAndWaitForIt("dex 25\r")) << session->output();
    ASSERT_TRUE(session->typeAndWaitForIt("str 3")) << session->output();
    session->closeTerminal();
    EXPECT_EQ(session->waitForStatus(), 129);
    expectFileUntouched();
  }
}

TEST_F(HangupTest, HangupDuringALongSaveUndoesItOrFindsItDone) {
  // A tail of 200 MB makes the save long. The hangup as soon as the save
  // has shown lands before the save's commit point: the save is undone and
  // the run ends as a hangup (129, "nothing saved"). Were it past that
  // point, the file would be saved and the run would end with 0.
  {
    std::ofstream grow(folder_ / "HERO.vok", std::ios::binary | std::ios::app);
    const std::string block(1 << 20, 'T');
    for (int k = 0; k < 200; ++k) grow << block;
  }
  const fixture::Bytes before = readBytes(folder_ / "HERO.vok");
  auto session = start({}, nullptr);
  const std::optional<int> pid = session->jobPid();
  ASSERT_TRUE(pid.has_value());
  session->type("HERO\r");
  ASSERT_TRUE(session->waitForOutput("Simply hitting Enter will end")) << session->output();
  ASSERT_TRUE(session->typeAndWaitForIt("dex 25\r")) << session->output();
  session->type("\r");
  ASSERT_TRUE(session->waitForOutput("Saving HERO.vok")) << session->output();
  // The save may be over already (the job gone: ESRCH).
  ASSERT_TRUE(::kill(*pid, SIGHUP) == 0 || errno == ESRCH);
  const std::optional<int> status = session->waitForStatus(60000);
  ASSERT_TRUE(status.has_value());
  const fixture::Bytes after = readBytes(folder_ / "HERO.vok");
  EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  if (*status == 129) {
    EXPECT_TRUE(after == before) << "ended as 'nothing saved' with the file saved";
  } else {
    EXPECT_EQ(*status, 0);
    EXPECT_NE(after, before);
  }
}

TEST_F(HangupTest, ClosedAtTheNamePromptCreatesAndDeletesNothing) {
  auto session = start();
  ASSERT_TRUE(session->typeAndWaitForIt("HER")) << session->output();
  session->closeTerminal();
  EXPECT_EQ(session->waitForStatus(), 129);
  expectFileUntouched();
}

// A terminal without cursor addressing keeps its own line mode, and is
// still a terminal: its end is a hangup, its interrupt key a break.
TEST_F(HangupTest, ATerminalInItsOwnLineModeEndsAsARawOneDoes) {
  struct Case {
    const char* name;
    const char* keys;  // after the name, at the stat prompt; then:
    bool close;        // the window closes, else the program ends by itself
    int status;
    const char* shown;  // in the last text frame, or nullptr
  };
  const Case cases[] = {
      {"window closed mid-line", "dex 25\rstr 3", true, 129, nullptr},
      {"Ctrl+D twice after text", "dex 25\rstr 3\x04\x04", false, 129, nullptr},
      {"Ctrl+D on an empty line", "dex 25\r\x04", false, 129, nullptr},
      {"Ctrl+C", "dex 25\rstr 3\x03", false, 130, "*Break*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = start({SIGHUP}, "dumb");
    session->type("HERO\r");
    ASSERT_TRUE(session->waitForOutput("Simply hitting Enter will end")) << session->output();
    const std::string keys = c.keys;
    const std::size_t enter = keys.find('\r');
    session->type(keys.substr(0, enter + 1));
    ASSERT_TRUE(session->waitForOutput("Dex: 25")) << session->output();
    session->type(keys.substr(enter + 1));
    // The terminal's own line mode keeps a line until its end: what is
    // typed is echoed, and the program is woken by none of it.
    if (c.close) {
      ASSERT_TRUE(session->waitForOutput(keys.substr(enter + 1))) << session->output();
      session->closeTerminal();
    }
    EXPECT_EQ(session->waitForStatus(), c.status) << session->output();
    if (c.shown != nullptr) {
      EXPECT_NE(session->output().find(c.shown), std::string::npos) << session->output();
    }
    EXPECT_EQ(session->output().find("Saving"), std::string::npos) << session->output();
    EXPECT_EQ(session->output().find('\x1b'), std::string::npos);
    expectFileUntouched();
  }
  // At the name prompt nothing is created or deleted.
  for (const char* keys : {"HER\x04\x04", "HER\x03"}) {
    SCOPED_TRACE(keys);
    auto session = start({SIGHUP}, "dumb");
    session->type(keys);
    EXPECT_EQ(session->waitForStatus(), keys[3] == '\x03' ? 130 : 129) << session->output();
    expectFileUntouched();
  }
}

// A job in the background whose reads of the terminal are refused (EIO, its
// SIGTTIN ignored; SIGTTOU too, so that it may draw) has no user to read from:
// it ends as a hangup at the first key, saving nothing, and never spins on
// a terminal that keeps refusing.
TEST_F(HangupTest, ABackgroundJobRefusedTheTerminalEndsAsAHangup) {
  PtySession session(e2e::binPath("sheetfix"), folder_.path(), reports_.path(), {SIGTTIN, SIGTTOU},
                     nullptr, false);
  ASSERT_TRUE(session.waitForOutput("Enter filename to alter (.vok assumed):")) << session.output();
  session.type("HERO\r");
  EXPECT_EQ(session.waitForStatus(), 129) << session.output();
  expectFileUntouched();
}

TEST_F(HangupTest, SignalsIgnoredByTheCallerStayIgnored) {
  const std::vector<int> ignored = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  auto session = start(ignored);
  const std::optional<int> pid = session->jobPid();
  ASSERT_TRUE(pid.has_value());
  // An ignored signal is dropped as it is sent: nothing is left to arrive
  // later.
  for (int signal : ignored) ASSERT_EQ(::kill(*pid, signal), 0);
  // Still there and still answering.
  session->type("NOPE\r");
  EXPECT_EQ(session->waitForStatus(), 1) << session->output();
  EXPECT_NE(test_support::withoutEscapes(session->output()).find("Doesn't exist"),
            std::string::npos)
      << session->output();
  expectFileUntouched();
}

}  // namespace
