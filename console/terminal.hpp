// The real terminal: raw mode, signals, size, and the Input and Output built
// on standard input and output. Both programs' main() is runOnTerminal.
#pragma once

#include <functional>
#include <string_view>

namespace console {

class Console;

// Runs `body` on a Console named `programName` (as typed: "sheetfix"),
// wired to standard input and output:
// - output a terminal: raw mode for the whole run, the screen drawn at the
//   terminal's top left in frames of changed cells, in what $TERM's entry
//   allows (NO_COLOR: no colours); otherwise, or on a terminal without
//   cursor addressing (TERM=dumb), a text frame at each line-input wait and
//   at the end, and lines in the terminal's own cooked mode;
// - input a terminal: keys through the line editor; otherwise lines read
//   from standard input and echoed as typed.
// The terminal is restored however the run ends (normal end, fatal error,
// Ctrl+C, SIGTERM, SIGHUP, SIGQUIT, a crash signal); after that the
// Console's closing notes go to standard error, one line each, after the
// program's name. Returns the exit status.
int runOnTerminal(std::string_view programName, const std::function<void(Console&)>& body);

// While one lives, the signals that end the process (those runOnTerminal
// handles) wait, and SIGXFSZ is ignored, so that a file size limit fails a
// write instead of killing the process; a signal that came meanwhile takes
// effect when it goes, unless dismissed. For work that must not be cut off
// half-way (a save).
class TerminationHold {
 public:
  TerminationHold();
  ~TerminationHold();
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;

  // The signal waiting, or 0.
  static int pending();
  // Takes every waiting one away; returns the first, or 0.
  static int dismiss();

 private:
  struct Saved;
  Saved* saved_;
};

}  // namespace console
