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

#include "bench/varied_screen.hpp"
#include "console/screen/renderer.hpp"
#include "console/screen/screen.hpp"

namespace {

using console::Cell;
using console::kColumns;
using console::kRows;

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
  bench::fillVaried(pictures[0], 12345, kRows);
  bench::fillVaried(pictures[1], 54321, kRows);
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
