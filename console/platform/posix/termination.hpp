// Holding off the signals that end the process while a save runs (POSIX).
#pragma once

namespace console {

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
