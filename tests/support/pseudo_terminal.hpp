// A program on a pseudo-terminal of its own, the master side held by a test
// or a benchmark: what it draws is kept byte for byte, keys are written to
// it, and it is reaped (or killed) at the end.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

// What the child runs: `program` (a path, not looked up in PATH) with
// `arguments`, in `folder` (empty: the caller's), with the caller's
// environment less `unset`, then with `set` added.
struct Launch {
  explicit Launch(std::string path) : program(std::move(path)) {}

  std::string program;
  std::vector<std::string> arguments;
  std::string folder;
  std::vector<std::string> unset;
  std::vector<std::pair<std::string, std::string>> set;
};

// One child on one fresh 80 x 25 pseudo-terminal: the child leads a new
// session with the terminal as its controlling terminal and as its
// standard input, output and error. The child exits with 126 when it
// cannot take the terminal or enter its folder, 127 when the program
// cannot be run.
class PseudoTerminal {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  PseudoTerminal();
  // Closes the master side (a hangup for the child), then kills and reaps
  // a child that is still there.
  ~PseudoTerminal();

  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // False when no pseudo-terminal could be had.
  bool ok() const { return master_ >= 0; }

  // Starts the program; false when there is no terminal or no fork.
  bool start(const Launch& launch);
  // Starts a child that runs `body` once the terminal is its own; `body`
  // ends the child itself (exec or _exit), else the child exits with 127.
  bool startWith(const std::function<void()>& body);

  pid_t child() const { return child_; }

  // Reads what is there, waiting up to `timeoutMs` for the first byte:
  // the number of bytes read, or -1 once the terminal has closed (every
  // slave side gone) and nothing was read.
  long drain(int timeoutMs);
  // Reads until `done()` holds, for at most `timeoutMs`; false when the
  // time ran out or the terminal closed first.
  bool readUntil(const std::function<bool()>& done, int timeoutMs);
  // Reads until `text` shows in the output, escape sequences left out.
  bool waitForText(std::string_view text, int timeoutMs = 10000);
  // Reads until the program has been quiet for `silenceMs`.
  void readUntilQuiet(int silenceMs);
  // Reads until the terminal closes; false when the program went silent
  // for `silenceMs` first (it hangs).
  bool readToEnd(int silenceMs);

  // Writes `keys` as typed; false when not all of them went in.
  bool type(std::string_view keys);
  // The window closes: the child's terminal hangs up.
  void closeMaster();

  // SIGKILL to the child, which is reaped later.
  void kill();
  // The child's wait status once it has ended: waits for it when `block`,
  // else nullopt while it runs. nullopt too when there is no child; the
  // same status again once reaped.
  std::optional<int> reap(bool block = true);

  // Everything the child has sent so far.
  const std::string& output() const { return output_; }

 private:
  [[noreturn]] void takeTerminalThenRun(const std::function<void()>& body);

  int master_ = -1;
  std::string slavePath_;
  pid_t child_ = -1;
  std::optional<int> status_;  // once reaped
  std::string output_;
};

}  // namespace test_support
