// Standard input and output as the console's keyboard and screen.
//
// Four cases, chosen by isatty on fd 0 and fd 1:
// - output a terminal: frames from the Renderer in the dialect the terminal
//   database gives for $TERM (and NO_COLOR), written in one write each;
//   otherwise a text frame at each line wait and at the end;
// - input a terminal: raw bytes for the KeyReader (TerminalKeys), or, under
//   an output terminal without cursor addressing (TERM=dumb), lines in the
//   terminal's own line mode (DescriptorLines as a terminal: its end is a
//   hangup, its interrupt key a break); otherwise lines from a pipe or file.
// Signal handlers only restore the terminal (tcsetattr and write, both
// async-signal-safe, on state prepared before they were installed) or set a
// flag that the next frame or key wait looks at.
#include "console/platform/platform.hpp"
#include "console/platform/terminfo.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/screen/capabilities.hpp"
#include "console/cli.hpp"
#include "console/console.hpp"
#include "console/core/errors.hpp"
#include "console/drawn_output.hpp"
#include "console/io.hpp"
#include "console/input/keys.hpp"
#include "console/platform/posix/line_input.hpp"
#include "console/screen/renderer.hpp"
#include "console/screen/screen.hpp"
#include "console/text_output.hpp"

namespace console {
namespace {

// ---------------------------------------------------------------------------
// State shared with the signal handlers. Filled in before the handlers are
// installed and left alone while they are.

struct TerminalState {
  int inputFd = -1;   // the terminal in raw mode, or -1
  int outputFd = -1;  // the terminal drawn on, or -1
  termios saved{};
  termios raw{};
  // Room for an entry's own reset, cursor and wrap strings, which a signal
  // handler writes as they are: a cut sequence would leave the terminal
  // waiting for its end.
  char finish[256] = {};
  std::size_t finishLength = 0;
};

TerminalState gState;
volatile sig_atomic_t gRawActive = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gFinishWritten = 0;
volatile sig_atomic_t gInterrupted = 0;  // SIGINT from a terminal in line mode

// Returns 0, or the errno of a write that failed.
int writeAllRaw(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, 100);
    } else {
      return n < 0 ? errno : EIO;  // e.g. a hung-up terminal: nothing more to say to it
    }
  }
  return 0;
}

// tcsetattr from a background process group raises SIGTTOU; while blocked it
// just applies, which is what a restore at exit needs.
void setModes(const termios& modes) {
  sigset_t ttou;
  sigset_t old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(gState.inputFd, TCSANOW, &modes);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Async-signal-safe: the modes saved at start, colours, wrap and cursor.
void restoreTerminal() {
  if (gRawActive != 0) setModes(gState.saved);
  if (gState.outputFd >= 0) writeAllRaw(gState.outputFd, gState.finish, gState.finishLength);
}

void onTerminate(int signal) {
  restoreTerminal();
  // SA_RESETHAND put back the default action; the pending signal ends the
  // process with the status that names it once this handler returns.
  raise(signal);
}

struct sigaction gSuspendAction;

void onSuspend(int) {
  const int savedErrno = errno;
  restoreTerminal();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &gSuspendAction, nullptr);
  if (gRawActive != 0) tcsetattr(gState.inputFd, TCSANOW, &gState.raw);
  gContinued = 1;
  errno = savedErrno;
}

void onContinue(int) {
  // Also after a SIGSTOP, which no handler sees: the shell may have put the
  // terminal back into line mode.
  const int savedErrno = errno;
  if (gRawActive != 0) tcsetattr(gState.inputFd, TCSANOW, &gState.raw);
  gContinued = 1;
  errno = savedErrno;
}

void onResize(int) { gResized = 1; }

// The terminal in its own line mode sends its interrupt key as SIGINT: a
// break, acted on by the line wait that the signal wakes.
void onInterrupt(int) { gInterrupted = 1; }

// Every signal whose default action ends the process. SIGPIPE matters most:
// `program | head` with the keyboard in raw mode must not leave it so.
constexpr int kTerminateSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,
                                     SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL, SIGABRT,
                                 SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};

sigset_t terminateSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kTerminateSignals) sigaddset(&set, signal);
  return set;
}

void restoreAtExit() {
  if (gRawActive != 0) {
    setModes(gState.saved);
    gRawActive = 0;
  }
  if (gState.outputFd >= 0 && gFinishWritten == 0) {
    writeAllRaw(gState.outputFd, gState.finish, gState.finishLength);
    gFinishWritten = 1;
  }
}

// How standard input is read.
enum class InputMode : std::uint8_t {
  Stream,  // a pipe or a file
  Raw,     // the terminal in raw mode, keys for the line editor
  Cooked   // the terminal in its own line mode, left as it is
};

// Raw mode and the signal handlers for one run; the destructor undoes both.
class TerminalSession {
 public:
  TerminalSession(InputMode input, bool outputTty, const std::string& finishBytes) {
    gState = TerminalState{};
    gFinishWritten = 0;
    gResized = 0;
    gContinued = 0;
    gInterrupted = 0;
    if (outputTty) keepFinish(finishBytes);
    if (input == InputMode::Raw && tcgetattr(STDIN_FILENO, &gState.saved) == 0) {
      gState.inputFd = STDIN_FILENO;
      gState.raw = rawModeOf(gState.saved);
    }
    if (input == InputMode::Stream && !outputTty) return;
    installHandlers(input);
    if (gState.inputFd >= 0) {
      // Started in the background, this stops on SIGTTOU until brought to
      // the foreground, instead of taking the terminal from the shell.
      tcsetattr(gState.inputFd, TCSANOW, &gState.raw);
      gRawActive = 1;
    }
  }

  ~TerminalSession() {
    restore();
    for (const auto& [signal, action] : previous_) sigaction(signal, &action, nullptr);
    gState.outputFd = -1;
  }

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The modes saved at start, colours, wrap and cursor; once only.
  void restore() { restoreAtExit(); }

 private:
  // What the restore writes on the way out, kept where a signal handler
  // reaches it without allocating.
  static void keepFinish(const std::string& finishBytes) {
    gState.outputFd = STDOUT_FILENO;
    const std::size_t length = std::min(finishBytes.size(), sizeof gState.finish);
    std::memcpy(gState.finish, finishBytes.data(), length);
    gState.finishLength = length;
  }

  static termios rawModeOf(const termios& saved) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // the console echoes itself
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // bytes as typed, no line buffer
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl+C, Ctrl+Z, Ctrl+\ arrive as bytes
    raw.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V and Ctrl+O too
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl+S and Ctrl+Q too
    raw.c_iflag &=
        ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);  // Enter stays CR, Ctrl+J stays LF
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | INPCK | ISTRIP);  // no break signal, 8-bit input
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);                    // bytes go out unchanged
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;  // a read returns as soon as one byte is there
    raw.c_cc[VTIME] = 0;
    return raw;
  }

  void installHandlers(InputMode input) {
    for (int signal : kTerminateSignals) {
      if (signal == SIGINT && input == InputMode::Cooked) {
        install(signal, onInterrupt, SA_RESTART);
      } else {
        install(signal, onTerminate, static_cast<int>(SA_RESETHAND));
      }
    }
    for (int signal : kCrashSignals) install(signal, onTerminate, static_cast<int>(SA_RESETHAND));
    gSuspendAction = {};
    gSuspendAction.sa_handler = onSuspend;
    sigemptyset(&gSuspendAction.sa_mask);
    // SA_RESTART keeps file reads and writes going; the waits for input use
    // poll, which a signal always interrupts, so a resize or resume while
    // the program waits repaints at once.
    gSuspendAction.sa_flags = SA_RESTART;
    install(SIGTSTP, onSuspend, SA_RESTART);
    install(SIGCONT, onContinue, SA_RESTART);
    install(SIGWINCH, onResize, SA_RESTART);

    static bool atExitRegistered = false;
    if (!atExitRegistered) {
      std::atexit(restoreAtExit);
      atExitRegistered = true;
    }
  }

  // A signal the caller ignored stays ignored (nohup, a shell's trap '',
  // SIGINT and SIGQUIT of a background job), except for the faults: the
  // system delivers those all the same and ends the process, so the
  // handler that restores the terminal must be there.
  void install(int signal, void (*handler)(int), int flags) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN &&
        !isFault(signal)) {
      return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    struct sigaction old {};
    if (sigaction(signal, &action, &old) == 0) previous_.emplace_back(signal, old);
  }

  static bool isFault(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
  }

  std::vector<std::pair<int, struct sigaction>> previous_;
};

// ---------------------------------------------------------------------------
// Time.

std::int64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TerminalSize querySize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return TerminalSize{size.ws_row, size.ws_col};
  }
  return TerminalSize{};
}

// ---------------------------------------------------------------------------
// Outputs.

class TerminalOutput : public DrawnOutput {
 public:
  TerminalOutput(int fd, const Capabilities& capabilities, bool utf8)
      : DrawnOutput("terminal", monotonicMs),
        fd_(fd),
        renderer_(capabilities, utf8),
        size_(querySize(fd)) {}

 private:
  bool needsRedraw() const override { return started_ && (gResized != 0 || gContinued != 0); }

  void present(const Screen& screen, bool end) override {
    frame_.clear();
    if (!started_ || gContinued != 0) {
      // At start the terminal is cleared once; after a resume whatever the
      // shell wrote goes, and auto-wrap goes off again.
      gContinued = 0;
      started_ = true;
      frame_ += renderer_.start();
    }
    if (gResized != 0) {
      gResized = 0;
      size_ = querySize(fd_);
      renderer_.invalidate();
    }
    // Drawn on a terminal too small for the screen, the program was shown in
    // part only; said once the terminal is the shell's again.
    if (size_.rows < kRows || size_.columns < kColumns) shownInPart(size_.columns, size_.rows);
    renderer_.render(screen, size_, frame_);
    if (takeBell()) frame_ += '\a';
    if (end) frame_ += renderer_.finish();
    writeAllRaw(fd_, frame_.data(), frame_.size());
    if (end) gFinishWritten = 1;
  }

  int fd_;
  Renderer renderer_;
  TerminalSize size_;
  std::string frame_;
  bool started_ = false;
};

// ---------------------------------------------------------------------------
// Inputs.

// The terminal's raw bytes; the KeyReader decodes them.
class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd) : fd_(fd) {}

  Status read(int timeoutMs, std::vector<Arrival>& out) override {
    pollfd in{fd_, POLLIN, 0};
    const int ready = ::poll(&in, 1, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) return Status::Interrupted;
      fail(errno);
    }
    if (ready == 0) return Status::TimedOut;
    if ((in.revents & POLLNVAL) != 0) fail(EBADF);
    if ((in.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return Status::TimedOut;
    std::uint8_t buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Status::Interrupted;
    // End of file, or EIO from a terminal that went away.
    if (n == 0 || (n < 0 && errno == EIO)) return Status::Ended;
    if (n < 0) fail(errno);
    out.insert(out.end(), buffer, buffer + n);
    return Status::Ready;
  }

  void discard() override { tcflush(fd_, TCIFLUSH); }

  // The handler restores the terminal, stops, and re-enters raw mode.
  void suspend() override { raise(SIGTSTP); }

 private:
  // Any other failure is no hangup: nobody said the user has gone.
  [[noreturn]] static void fail(int err) {
    throw FatalError(errorNumberFromErrno(err), CodeSite{__FILE__, __LINE__},
                     inputFailureNote(err));
  }

  int fd_;
};

bool localeIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A standard descriptor that was closed (`program >&-`) gets /dev/null in
// its place, open the other way round: no file the program opens can take
// the number and receive the screen or a closing note, and using it still
// fails (EBADF), so a closed output is noticed as one, and a closed input
// is a failure to read, not the end of the user's commands.
void holdClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      // Lower numbers were open, so this is the lowest free one: only
      // reached when /dev/null landed elsewhere.
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

}  // namespace

int runOnTerminal(std::string_view programName, const std::function<void(Console&)>& body) {
  holdClosedStandardDescriptors();
  const bool utf8 = localeIsUtf8();
  const bool inputTty = isatty(STDIN_FILENO) == 1;
  bool outputTty = isatty(STDOUT_FILENO) == 1;
  const Capabilities capabilities =
      outputTty ? detectCapabilities(std::getenv("TERM"), std::getenv("NO_COLOR")) : Capabilities{};
  InputMode input = inputTty ? InputMode::Raw : InputMode::Stream;
  if (outputTty && !capabilities.cursorAddressing) {
    // A terminal without cursor addressing (TERM=dumb) is drawn on as if it
    // were a file, in text frames, and its lines are read in its own line
    // mode, with its echo and its erase. It is still a terminal: its end is
    // a hangup, not the end of the commands.
    outputTty = false;
    if (inputTty) input = InputMode::Cooked;
  }

  TerminalSession session(input, outputTty,
                          outputTty ? Renderer(capabilities, utf8).finish() : std::string());

  std::unique_ptr<Output> output;
  if (outputTty) {
    output = std::make_unique<TerminalOutput>(STDOUT_FILENO, capabilities, utf8);
  } else {
    output = std::make_unique<TextOutput>(
        [](std::string_view bytes) {
          const int err = writeAllRaw(STDOUT_FILENO, bytes.data(), bytes.size());
          if (err == 0) return TextOutput::WriteFailure{};
          return TextOutput::WriteFailure{errorNumberFromErrno(err), systemReason(err)};
        },
        utf8);
  }
  const std::string name(programName);
  const bool interactive = input == InputMode::Raw && outputTty;
  std::unique_ptr<Console> console;
  if (input == InputMode::Raw) {
    console = std::make_unique<Console>(name, std::make_unique<TerminalKeys>(STDIN_FILENO),
                                        std::move(output), interactive);
  } else {
    const auto kind = input == InputMode::Cooked ? DescriptorLines::Kind::Terminal
                                                 : DescriptorLines::Kind::Stream;
    console = std::make_unique<Console>(
        name, std::make_unique<DescriptorLines>(STDIN_FILENO, kind, &gInterrupted),
        std::move(output), interactive);
  }

  console->setSystemUtf8(utf8);
  const int status = console->run(body);
  // Said where it can be seen, and after the restore, so that it starts on
  // a line of its own.
  session.restore();
  for (const std::string& note : console->closingNotes()) {
    const std::string line = name + ": " + note + "\n";
    writeAllRaw(STDERR_FILENO, line.data(), line.size());
  }
  return status;
}

struct TerminationHold::Saved {
  sigset_t mask;
  struct sigaction fileSize;
};

namespace {

// Work past its point of no return (a dismissal) is done: the run only has
// to say so and end. A signal that comes after the hold then waits, so that
// a run that saved never ends as one killed before it saved; the mask the
// hold found is kept here until the next hold, whose end it is again.
bool gDismissed = false;
bool gKeptHeld = false;
sigset_t gKeptMask;

}  // namespace

TerminationHold::TerminationHold() : saved_(new Saved{}) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved_->fileSize);
  const sigset_t held = terminateSet();
  sigprocmask(SIG_BLOCK, &held, &saved_->mask);
  // Work again: a signal kept since the last one ends this one at its
  // commit point, or when it goes.
  if (gKeptHeld) saved_->mask = gKeptMask;
  gKeptHeld = false;
  gDismissed = false;
}

TerminationHold::~TerminationHold() {
  sigaction(SIGXFSZ, &saved_->fileSize, nullptr);
  if (gDismissed) {
    gKeptMask = saved_->mask;
    gKeptHeld = true;
  } else {
    sigprocmask(SIG_SETMASK, &saved_->mask, nullptr);
  }
  delete saved_;
}

int TerminationHold::pending() {
  sigset_t waiting;
  if (sigpending(&waiting) != 0) return 0;
  for (const int signal : kTerminateSignals) {
    if (sigismember(&waiting, signal) == 1) return signal;
  }
  return 0;
}

int TerminationHold::dismiss() {
  if (beforeDismissTakes != nullptr) beforeDismissTakes();
  // What is reported is what is taken: a signal that lands while this runs
  // is either taken here, and said, or comes after, and takes effect when
  // the hold goes. A look at the pending set first would leave a moment in
  // which one is taken unsaid.
  gDismissed = true;
  const sigset_t held = terminateSet();
  const timespec now{};
  int first = 0;
  for (;;) {
    const int taken = sigtimedwait(&held, nullptr, &now);
    if (taken > 0) {
      if (first == 0) first = taken;
    } else if (errno != EINTR) {
      return first;  // EAGAIN: none waits any more
    }
  }
}

}  // namespace console
