// Renderer costs: a full frame, a one-cell change, a frame that changes
// nothing, the two first ones against each other, and how many colour
// changes a full frame sends.
//
// Target: a one-cell change costs at most 0.05 of a full frame (the screen
// tells the renderer which rows changed, so it looks at those alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/varied_screen.hpp"
#include "console/screen/renderer.hpp"
#include "console/screen/screen.hpp"
#include "tests/support/escapes.hpp"

namespace {

using console::Cell;
using console::kColumns;
using console::kRows;
using console::Renderer;
using console::Screen;
using console::TerminalSize;

// The varied screen, with the cursor where a prompt leaves it.
Screen variedScreen() {
  Screen screen;
  bench::fillVaried(screen, 12345, kRows);
  screen.moveCursor(22, 2);
  return screen;
}

int sgrCount(const std::string& bytes) {
  const std::vector<test_support::ControlSequence> sequences =
      test_support::controlSequences(bytes);
  return static_cast<int>(
      std::count_if(sequences.begin(), sequences.end(),
                    [](const auto& sequence) { return sequence.final == 'm'; }));
}

void BM_FullFrame(benchmark::State& state) {
  const Screen screen = variedScreen();
  Renderer renderer;
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);
  for (auto _ : state) {
    renderer.invalidate();
    out.clear();
    renderer.render(screen, TerminalSize{}, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_FullFrame);

// One character written by the program in the colour the renderer sent last:
// the frame is a cursor move and the glyph. Target: at most 12 bytes.
void BM_OneCellChange(benchmark::State& state) {
  Screen screen = variedScreen();
  // The last cell drawn sets the colour last sent; write in that colour.
  const int foreground = 14;
  const int background = 1;
  screen.setCell(kRows, kColumns, Cell{'x', console::makeAttribute(foreground, background)});
  screen.setColor(foreground, background);
  Renderer renderer;
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);

  std::size_t largest = 0;
  std::uint8_t code = 219;
  for (auto _ : state) {
    code = code == 219 ? 250 : 219;
    screen.moveCursor(12, 40);
    screen.writeChar(code);
    out.clear();
    renderer.render(screen, TerminalSize{}, out);
    largest = std::max(largest, out.size());
    // Moves the cursor elsewhere, as the program's next output would.
    screen.moveCursor(3, 3);
    out.clear();
    renderer.render(screen, TerminalSize{}, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(largest);
  if (largest > 12) state.SkipWithError("a one-cell change cost more than 12 bytes");
}
BENCHMARK(BM_OneCellChange);

// Nothing changed: the renderer finds that out from the screen's changed
// rows and sends nothing.
void BM_UnchangedFrame(benchmark::State& state) {
  const Screen screen = variedScreen();
  Renderer renderer;
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);
  for (auto _ : state) {
    out.clear();
    renderer.render(screen, TerminalSize{}, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (!out.empty()) state.SkipWithError("an unchanged screen sent bytes");
}
BENCHMARK(BM_UnchangedFrame);

// A one-cell change and a full frame in alternating batches, so the ratio is
// taken under the same conditions in the same run.
void BM_OneCellAgainstFullFrame(benchmark::State& state) {
  const Screen full = variedScreen();
  Screen screen = variedScreen();
  Renderer fullRenderer;
  Renderer cellRenderer;
  std::string out = fullRenderer.start();
  fullRenderer.render(full, TerminalSize{}, out);
  cellRenderer.render(screen, TerminalSize{}, out);
  constexpr int kBatch = 16;
  std::chrono::nanoseconds cells{0}, frames{0};
  std::uint8_t code = 219;
  bool cellFirst = true;
  for (auto _ : state) {
    auto oneCell = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      for (int k = 0; k < kBatch; ++k) {
        code = code == 219 ? 250 : 219;
        screen.setCell(12, 40, Cell{code, 0x1e});
        out.clear();
        cellRenderer.render(screen, TerminalSize{}, out);
        benchmark::DoNotOptimize(out.data());
      }
      cells += std::chrono::steady_clock::now() - t0;
    };
    auto fullFrames = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      for (int k = 0; k < kBatch; ++k) {
        fullRenderer.invalidate();
        out.clear();
        fullRenderer.render(full, TerminalSize{}, out);
        benchmark::DoNotOptimize(out.data());
      }
      frames += std::chrono::steady_clock::now() - t0;
    };
    if (cellFirst) {
      oneCell();
      fullFrames();
    } else {
      fullFrames();
      oneCell();
    }
    cellFirst = !cellFirst;
  }
  const double ratio = static_cast<double>(cells.count()) / static_cast<double>(frames.count());
  state.counters["one_cell_ns"] =
      static_cast<double>(cells.count()) / static_cast<double>(state.iterations() * kBatch);
  state.counters["full_frame_ns"] =
      static_cast<double>(frames.count()) / static_cast<double>(state.iterations() * kBatch);
  state.counters["ratio"] = ratio;
  if (ratio > 0.05) state.SkipWithError("a one-cell change cost more than 0.05 of a full frame");
}
BENCHMARK(BM_OneCellAgainstFullFrame);

// A full frame changes colour only where the colour changes in drawing
// order (a blank needs only its background, and the erased display one
// more): colour sequences sent are at most colour changes plus one.
void BM_ColourSwitchesInFullFrame(benchmark::State& state) {
  const Screen screen = variedScreen();
  int changes = 0;
  int last = -1;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const int attribute = screen.at(row, column).attribute;
      if (attribute != last) ++changes;
      last = attribute;
    }
  }
  Renderer renderer;
  std::string out;
  for (auto _ : state) {
    out = renderer.start();
    const std::size_t startLength = out.size();
    renderer.render(screen, TerminalSize{}, out);
    out.erase(0, startLength);
    benchmark::DoNotOptimize(out.data());
  }
  const int sent = sgrCount(out);
  state.counters["colour_changes"] = changes;
  state.counters["sgr_sent"] = sent;
  if (sent > changes + 1) state.SkipWithError("more colour sequences than colour changes");
}
BENCHMARK(BM_ColourSwitchesInFullFrame);

}  // namespace
