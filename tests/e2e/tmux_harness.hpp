// Drives a program in a private tmux server, for end-to-end tests.
//
// Each session runs its own tmux server on a socket in a fresh temporary
// directory, so sessions never meet and tests may run in parallel. The
// command runs under a small wrapper shell that records the terminal modes
// before and after it, and its exit status, then sleeps: the pane stays
// alive and the program's last screen stays exactly as it left it. The
// command's standard error goes to a file, off the screen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// One pane cell: the glyph as UTF-8 and its colours as text-mode colour
// numbers (fg 0..15, bg 0..7), decoded from tmux's SGR output. The
// terminal's default colours count as fg 7 and bg 0.
struct Cell {
  std::string glyph;
  int fg = 7;
  int bg = 0;
  bool blink = false;
};

// The sleeps a process has gone into of its own accord (each wait for input
// or for a timeout is one), and whether it sleeps now in such a wait.
struct Sleeps {
  long count = 0;
  bool waiting = false;
};

struct Options {
  std::string command;  // run by sh in `workdir`
  std::string workdir;  // empty: the session's temporary directory
  int columns = 80;
  int rows = 25;
  // Exported before the command runs; LANG is C.UTF-8 unless set here.
  std::vector<std::pair<std::string, std::string>> env;
};

class TmuxSession {
 public:
  explicit TmuxSession(const Options& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  void type(std::string_view text);        // literal text
  void press(std::string_view keyName);    // a tmux key name: "Enter", "C-c", "Left", ...
  void sendBytes(std::string_view bytes);  // raw bytes, unchanged
  void resize(int columns, int rows);

  // Polls the pane until `needle` shows anywhere on it.
  bool waitForText(std::string_view needle, int timeoutMs = 5000);
  bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

  // All rows of the pane as text, trailing blanks dropped.
  std::vector<std::string> lines();
  // The rows joined by '\n', for failure messages.
  std::string screenText();
  std::string row(int row);        // 1-based
  Cell cell(int row, int column);  // 1-based
  std::pair<int, int> cursor();    // 1-based row, column
  bool cursorVisible();
  bool autoWrap();

  // The command's exit status (128 + n when killed by signal n); nullopt
  // when it has not ended within the timeout.
  std::optional<int> waitForExit(int timeoutMs = 10000);
  // `stty -a` of the pane's terminal, taken after the command ended.
  std::string terminalModes();
  // The terminal's modes after the command equal those before it.
  bool terminalRestored();
  // What the command wrote to standard error (kept off the screen).
  std::string errorOutput();

  // The pane's terminal device, e.g. /dev/pts/3.
  std::string paneTty();
  // The process on the pane's terminal whose command name is `name`.
  std::optional<int> pidOf(std::string_view name);
  // Sends `signal` to the process `name`; false if it is not running.
  bool signalProcess(std::string_view name, int signal);
  // The process state letter from the kernel ('T' stopped, 'S' sleeping).
  std::optional<char> processState(int pid);
  // The process's sleeps so far, from the kernel; nullopt once it has gone.
  std::optional<Sleeps> sleepsOf(int pid);

  // The session's temporary directory (also the default working directory).
  const std::string& directory() const { return dir_; }

 private:
  std::string tmux(const std::vector<std::string>& args, int* status = nullptr);
  std::string format(std::string_view fmt);
  std::vector<std::vector<Cell>> cells();

  std::string dir_;
  std::string socket_;
  int columns_;
  int rows_;
};

// SPT_BIN_DIR + "/" + name.
std::string binPath(std::string_view name);

// The bytes of the file at `path`; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// Presses a key until the program has ended, and returns its exit status: the
// fatal and break reports drop keys typed during their pause on purpose, so
// one press alone could be lost.
std::optional<int> pressUntilExit(TmuxSession& session);

// Runs `command` with sh, its standard output collected; `status` gets the
// exit status.
std::string runShell(const std::string& command, int* status = nullptr);

// Decodes `tmux capture-pane -e` output into rows of cells. The colours
// carry over from one row to the next, as tmux emits only changes.
std::vector<std::vector<Cell>> parseStyledText(std::string_view text);

}  // namespace e2e
