// Turns the screen model into the bytes that bring a terminal up to date.
//
// The renderer remembers what it last sent (cells, colours, cursor) and
// emits only changed cells, with the fewest cursor moves and colour changes
// it can. It returns bytes; it never writes to a file descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen.hpp"

namespace console {

struct TerminalSize {
  int rows = kRows;
  int columns = kColumns;
};

class Renderer {
 public:
  explicit Renderer(bool utf8 = true);

  // Sent once at start: reset colours, clear the terminal, no auto-wrap.
  std::string start();
  // Appends to `out` the bytes that make the terminal show `screen`, clipped
  // to `size`, with the terminal's cursor at the screen's cursor.
  void render(const Screen& screen, TerminalSize size, std::string& out);
  // The next render repaints everything (after a resize or a resume).
  void invalidate();
  // Sent at the end: colours reset, auto-wrap and cursor visibility restored.
  std::string finish() const;

 private:
  bool utf8_;
  bool valid_ = false;
  TerminalSize lastSize_{};
  std::array<Cell, static_cast<std::size_t>(kRows * kColumns)> sent_{};
  int sentAttribute_ = -1;  // -1: unknown, send a full SGR
  int cursorRow_ = 0;       // 0: unknown
  int cursorColumn_ = 0;
};

// The SGR parameters for an attribute: text-mode colours mapped by meaning
// (1 blue is SGR 34, 4 red is 31, 8..15 bright), blink as 5.
std::string sgrFor(std::uint8_t attribute);

}  // namespace console
