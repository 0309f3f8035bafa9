// What each platform gives the layer and the programs: the one seam between
// the shared code and the system. POSIX implements it in platform/posix,
// Win32 in platform/windows; the build picks one, so shared code never
// asks which system it is on.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace console {

class Console;

// The arguments after the program's name. On Windows, from the wide
// command line in code page 437 (as names are typed), and with standard
// output and error put in binary mode, so "\n" stays "\n" in a pipe.
std::vector<std::string_view> argumentsOf(int argc, char** argv);

// The local time of day now, as clockValue.
float readClock();

// Nanoseconds on a monotonic clock with an arbitrary origin: only the
// difference of two readings means anything. It never steps back, nor with
// the time of day.
std::int64_t readMonotonicNanoseconds();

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

// While one lives, what ends the process from outside waits, so that work
// which must not be cut off half-way (a save) finishes first; nestable.
// - POSIX: the signals runOnTerminal handles, and SIGXFSZ is ignored, so
//   that a file size limit fails a write instead of killing the process; a
//   signal that came meanwhile takes effect when the last hold goes, unless
//   dismissed. After a dismissal the signals stay held when the hold goes:
//   the work is done and the run ends by itself, never as if killed before
//   it; the next hold takes them back, and one that came meanwhile ends
//   that hold's work as any other.
// - Windows: the console's close, logoff and shutdown events (Ctrl+C and
//   Ctrl+Break never cut in: they arrive as the break, at the next key
//   read). One that came meanwhile counts as SIGTERM, and ends the process
//   when the last hold goes; dismissed, it waits for the run to end by
//   itself (within the few seconds the system gives a closing console), so
//   that the run can say what became of the work and end with its status.
class TerminationHold {
 public:
  TerminationHold();
  ~TerminationHold();
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;

  // The signal waiting (SIGTERM for a Windows close), or 0.
  static int pending();
  // Takes every waiting one away (for work that went past its point of no
  // return); returns the first of those it took, or 0.
  static int dismiss();

  // Tests only: called by dismiss just before it takes, so that a test can
  // send a signal (or a Windows close) at that last moment. Null in a run.
  static inline void (*beforeDismissTakes)() = nullptr;

 private:
  struct Saved;
  Saved* saved_;
};

}  // namespace console
