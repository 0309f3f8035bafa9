// The generator sits inside pathtime's timed loop; the template line is what
// a character sheet row costs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "console/text/format.hpp"
#include "console/template_writer.hpp"
#include "console/core/random.hpp"
#include "console/screen/screen.hpp"

namespace {

void BM_NextRandom(benchmark::State& state) {
  console::Random random;
  for (auto _ : state) {
    benchmark::DoNotOptimize(random.next());
  }
}
BENCHMARK(BM_NextRandom);

void BM_TemplateLine(benchmark::State& state) {
  console::Screen screen;
  console::TemplateWriter writer;
  // One value for each of the six ### fields; 1000 has more digits than its field has places, and
  // -4 adds a sign.
  const std::int16_t stats[] = {12, 7, 15, 3, 1000, -4};
  for (auto _ : state) {
    // Return to the same position each pass, so the cost does not depend on where the last one
    // left the cursor.
    screen.moveCursor(5, 1);
    writer.setTemplate("Str:###   Dex:###   Con:###   RR:###   MR:###   Int:###");
    for (std::int16_t stat : stats) writer.printFormatted(screen, stat);
    writer.endOutput(screen, false);
    benchmark::DoNotOptimize(screen.at(5, 5));
  }
}
BENCHMARK(BM_TemplateLine);

void BM_WriteChar(benchmark::State& state) {
  console::Screen screen;
  std::uint8_t code = 0;
  for (auto _ : state) {
    // Cycles through codes 48 to 55; the counter's wrap from 255 to 0 keeps the cycle whole, since
    // 256 is a multiple of 8.
    screen.writeChar(static_cast<std::uint8_t>(48 + (code++ & 7)));
  }
  benchmark::DoNotOptimize(screen.at(1, 1));
}
BENCHMARK(BM_WriteChar);

}  // namespace
