#pragma once

#include <cstdint>

#include "console/screen/screen.hpp"

namespace bench {

// Text, block and dot glyphs in runs of colours of varying length, like a
// drawn dungeon with numbers over it: rows 1 to lastRow, the same for the
// same seed, so the renderer benchmarks and the instruction counts see one
// kind of screen.
inline void fillVaried(console::Screen& screen, std::uint32_t seed, int lastRow) {
  std::uint32_t state = seed;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
  };
  std::uint8_t attribute = 7;
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      if (next() % 6 == 0) attribute = static_cast<std::uint8_t>(next() % 256);
      const std::uint32_t pick = next() % 4;
      const std::uint8_t code = pick == 0   ? 219
                                : pick == 1 ? 250
                                : pick == 2 ? static_cast<std::uint8_t>('0' + next() % 10)
                                            : static_cast<std::uint8_t>(next() % 256);
      screen.setCell(row, column, console::Cell{code, attribute});
    }
  }
}

}  // namespace bench
