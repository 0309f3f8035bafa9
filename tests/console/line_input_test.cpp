// Lines from real descriptors: pipes, descriptors that cannot be read, and a
// pseudo-terminal in its own line mode, closed or ended by Ctrl+D.
#include "console/platform/posix/line_input.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "console/core/errors.hpp"

namespace console {
namespace {

const std::function<void()> kNoWake = [] {};

// Everything readLine gives until it returns nullopt or throws; the end as
// "end", "hangup", "break" or "fatal <number>: <detail>".
struct Reading {
  std::vector<std::string> lines;
  std::string end;
};

Reading readAll(DescriptorLines& lines) {
  Reading reading;
  try {
    while (std::optional<std::string> line = lines.readLine(kNoWake))
      reading.lines.push_back(*line);
    reading.end = "end";
  } catch (const Hangup&) {
    reading.end = "hangup";
  } catch (const BreakRequest&) {
    reading.end = "break";
  } catch (const FatalError& error) {
    reading.end = "fatal " + std::to_string(error.number()) + ": " + error.detail();
  }
  return reading;
}

class Pipe {
 public:
  Pipe() {
    if (::pipe(fds_) != 0) std::abort();
  }
  ~Pipe() {
    closeWriter();
    ::close(fds_[0]);
  }
  void write(const std::string& text) {
    if (::write(fds_[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      std::abort();
  }
  void closeWriter() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  int reader() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

// A pseudo-terminal in its line mode as it comes (echo, erase, Ctrl+D as
// end of file). The test types on the master side and may close it.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) std::abort();
    termios modes{};
    ::tcgetattr(slave_, &modes);
    modes.c_lflag |= ICANON;
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // nobody reads the echo here
    ::tcsetattr(slave_, TCSANOW, &modes);
  }
  ~PseudoTerminal() {
    closeWindow();
    ::close(slave_);
  }
  // Typed keys; the terminal's line discipline handles them before the
  // program reads anything.
  void type(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      std::abort();
  }
  void closeWindow() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  int program() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(DescriptorLines, PipedInputEndsAfterItsLastLineWhichNeedsNoLineEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"nothing at all", "", {}},
      {"LF line ends", "dex 25\n\n", {"dex 25", ""}},
      {"CR LF line ends", "dex 25\r\nstr 3\r\n", {"dex 25", "str 3"}},
      {"a last line without LF", "dex 25\nstr 3", {"dex 25", "str 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe pipe;
    pipe.write(c.bytes);
    pipe.closeWriter();
    DescriptorLines lines(pipe.reader(), DescriptorLines::Kind::Stream);
    const Reading reading = readAll(lines);
    EXPECT_EQ(reading.lines, c.lines);
    EXPECT_EQ(reading.end, "end");
  }
}

// nohup leaves standard input open for writing only; a descriptor closed
// at start is held that way too. Neither is the end of the commands.
TEST(DescriptorLines, AnInputThatCannotBeReadIsFatalNotItsEnd) {
  const std::string expected =
      "fatal " + std::to_string(errorNumberFromErrno(EBADF)) +
      ": cannot read standard input: " + systemReason(EBADF);
  for (const DescriptorLines::Kind kind :
       {DescriptorLines::Kind::Stream, DescriptorLines::Kind::Terminal}) {
    SCOPED_TRACE(kind == DescriptorLines::Kind::Stream ? "stream" : "terminal");
    const int writeOnly = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(writeOnly, 0);
    DescriptorLines unreadable(writeOnly, kind);
    EXPECT_EQ(readAll(unreadable).end, expected);
    ::close(writeOnly);

    // No descriptor at all: poll says so rather than read.
    const int gone = ::dup(STDIN_FILENO);
    ASSERT_GE(gone, 0);
    ::close(gone);
    DescriptorLines closed(gone, kind);
    EXPECT_EQ(readAll(closed).end, expected);
  }
}

TEST(DescriptorLines, ATerminalsEndIsAHangupAndTextWithoutEnterIsNoLine) {
  // A hung-up terminal drops what it had not delivered, so each case first
  // has its whole lines read, then types the rest and perhaps closes.
  struct Case {
    const char* what;
    std::string lines;  // typed and read first, each ended by Enter
    std::string rest;
    bool closeWindow;
  };
  const Case cases[] = {
      {"window closed mid-line", "dex 25\n", "str 3", true},
      {"window closed after an empty line", "dex 25\n\n", "", true},
      {"Ctrl+D on an empty line", "dex 25\n", "\x04", false},
      {"Ctrl+D twice after text", "dex 25\n", "str 3\x04\x04", false},
      {"Ctrl+D after text, Enter, Ctrl+D", "dex 25\n", "str\x04 3\n\x04", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PseudoTerminal terminal;
    DescriptorLines lines(terminal.program(), DescriptorLines::Kind::Terminal);
    terminal.type(c.lines);
    for (std::size_t from = 0, end = c.lines.find('\n'); end != std::string::npos;
         from = end + 1, end = c.lines.find('\n', from)) {
      EXPECT_EQ(lines.readLine(kNoWake), c.lines.substr(from, end - from));
    }
    terminal.type(c.rest);
    if (c.closeWindow) terminal.closeWindow();
    const Reading reading = readAll(lines);
    // Only a line ended by Enter counts as one.
    const std::vector<std::string> entered = c.rest.find('\n') == std::string::npos
                                                 ? std::vector<std::string>{}
                                                 : std::vector<std::string>{"str 3"};
    EXPECT_EQ(reading.lines, entered);
    EXPECT_EQ(reading.end, "hangup");
  }
}

TEST(DescriptorLines, ATerminalsInterruptIsABreakUntilDiscarded) {
  PseudoTerminal terminal;
  volatile std::sig_atomic_t interrupted = 0;
  DescriptorLines lines(terminal.program(), DescriptorLines::Kind::Terminal, &interrupted);
  EXPECT_FALSE(lines.breakPending());
  terminal.type("dex 25\n");
  interrupted = 1;  // as the handler records it
  EXPECT_TRUE(lines.breakPending());
  EXPECT_EQ(readAll(lines).end, "break");
  lines.discard();
  EXPECT_FALSE(lines.breakPending());
  EXPECT_EQ(interrupted, 0);
  // What was typed before the break went with it.
  terminal.type("str 3\n");
  EXPECT_EQ(lines.readLine(kNoWake), "str 3");
}

}  // namespace
}  // namespace console
