// Where a Console's screen goes and where its input comes from.
//
// Keys come from a KeySource through the KeyReader (key_reader.hpp); whole
// lines (a pipe or a file) from a LineSource. The terminal implementations
// live in console/platform (posix/ and windows/terminal.cpp), memory ones
// (for tests and tools) in memory_io.hpp.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace console {

class Screen;

// When a frame is offered to the output.
enum class Moment : std::uint8_t {
  Busy,      // during long output; a terminal shows a frame at most every 50 ms
  KeyWait,   // the program waits for the next key of a line input
  LineWait,  // the program waits for a line of input (first key, or a piped line)
  End        // the program ends
};

class Output {
 public:
  virtual ~Output() = default;
  virtual void show(const Screen& screen, Moment moment) = 0;
  virtual void bell() = 0;
  // A wait for input was woken (a resize, a resume after a suspend): draw
  // the last screen again if the terminal needs it.
  virtual void refresh() {}
  // A line for standard error once the terminal is restored, without the
  // program's name ("cannot write to standard output: Disk full"); empty
  // when there is nothing to say.
  virtual std::string closingNote() const { return {}; }
};

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, without its line end (LF, or CR LF); nullopt at the end
  // of input. `onWake` runs whenever a signal wakes the wait. A terminal's
  // lines never end that way: they throw Hangup when the terminal goes,
  // and BreakRequest for its interrupt key. A read that fails throws
  // FatalError.
  virtual std::optional<std::string> readLine(const std::function<void()>& onWake) = 0;
  // The terminal's interrupt key was pressed and not yet acted on.
  virtual bool breakPending() const { return false; }
  // The lines are a terminal's, typed in its own line mode, not a script's
  // (a pipe or a file).
  virtual bool fromTerminal() const { return false; }
  // Drops input received but not yet read, and a pending break.
  virtual void discard() {}
};

}  // namespace console
