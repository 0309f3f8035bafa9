// Renders FRAMES frames of one kind, for counting instructions per frame
// under valgrind --tool=cachegrind (stable where timings are not):
//   frame_instructions KIND FRAMES
// KIND: cell (one cell changes), line (one row), half (rows 1-12), full
// (every cell), repaint (the terminal invalidated, everything sent again).
// Two runs with different FRAMES give the cost of one frame by difference,
// free of the start-up cost.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/renderer.hpp"
#include "console/screen.hpp"

namespace {

using console::Cell;
using console::kColumns;
using console::kRows;

// Text, block and dot glyphs in runs of colours, like a drawn dungeon.
void fill(console::Screen& screen, std::uint32_t seed, int lastRow) {
  std::uint32_t state = seed;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
  };
  std::uint8_t attribute = 7;
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (next() % 6 == 0) attribute = static_cast<std::uint8_t>(next() % 256);
      const std::uint32_t pick = next() % 4;
      const std::uint8_t code = pick == 0   ? 219
                                : pick == 1 ? 250
                                : pick == 2 ? static_cast<std::uint8_t>('0' + next() % 10)
                                            : static_cast<std::uint8_t>(next() % 256);
      screen.setCell(row, column, Cell{code, attribute});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: frame_instructions cell|line|half|full|repaint FRAMES\n");
    return 2;
  }
  const std::string kind = argv[1];
  const int frames = std::atoi(argv[2]);
  int lastRow = 0;  // the rows a frame rewrites
  if (kind == "cell" || kind == "line") lastRow = 12;
  if (kind == "half") lastRow = 12;
  if (kind == "full") lastRow = kRows;
  if (lastRow == 0 && kind != "repaint") {
    std::fprintf(stderr, "frame_instructions: unknown kind '%s'\n", kind.c_str());
    return 2;
  }
  // Two pictures; each frame writes its part of one of them, cell by cell,
  // as a program does.
  console::Screen pictures[2];
  fill(pictures[0], 12345, kRows);
  fill(pictures[1], 54321, kRows);
  console::Screen screen = pictures[0];
  console::Renderer renderer;
  std::string out = renderer.start();
  renderer.render(screen, console::TerminalSize{}, out);
  std::size_t bytes = 0;
  for (int frame = 0; frame < frames; ++frame) {
    const console::Screen& from = pictures[(frame + 1) % 2];
    if (kind == "cell") {
      screen.setCell(12, 40, from.at(12, 40));
    } else if (kind == "line") {
      for (int column = 1; column <= kColumns; ++column)
        screen.setCell(12, column, from.at(12, column));
    } else if (kind == "repaint") {
      renderer.invalidate();
    } else {
      for (int row = 1; row <= lastRow; ++row)
        for (int column = 1; column <= kColumns; ++column)
          screen.setCell(row, column, from.at(row, column));
    }
    out.clear();
    renderer.render(screen, console::TerminalSize{}, out);
    bytes += out.size();
  }
  std::printf("%s: %d frames, %zu bytes\n", kind.c_str(), frames, bytes);
  return 0;
}
