// Where a Console's screen goes and where its input comes from.
//
// The terminal implementations live in terminal.hpp; memory ones (for tests
// and tools) in memory_io.hpp.
#pragma once

#include <optional>
#include <string>

#include "keys.hpp"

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
};

class Input {
 public:
  virtual ~Input() = default;
  // True: keys come one by one (a terminal); false: whole lines (a pipe or file).
  virtual bool readsKeys() const = 0;
  // Next key, waiting for it. nullopt: no more input.
  virtual std::optional<Key> readKey() = 0;
  // Next line, without its line end (LF, or CR LF). nullopt: end of input.
  virtual std::optional<std::string> readLine() = 0;
  // Called during long output: a terminal input collects typed-ahead keys
  // so that none are lost and Ctrl+C/Ctrl+Z take effect.
  virtual void poll() {}
  // The fatal report's pause: discard waiting keys, then wait for one key
  // without echo. Only called when input and output are both the terminal.
  virtual void waitForAnyKey() {}
  // Drop keys typed ahead (Ctrl+C does this before "*Break*").
  virtual void discardTypeAhead() {}
};

}  // namespace console
