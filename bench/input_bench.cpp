// The key decoder and the line editor on what a typist sends: plain text,
// UTF-8, arrows in both cursor modes, editing keys and a lone Esc.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/input/keys.hpp"
#include "console/input/line_editor.hpp"

namespace {

// One burst of input: ASCII, a Latin-1 and a box-drawing character, CSI and
// SS3 arrows, Ctrl+Left, Home/End/Del/Ins, an rxvt Shift variant, an F5 of
// the Linux console, a mouse report, a cut-off CSI and a lone Esc.
constexpr std::string_view kBurst =
    "name John Smith\x1b[D\x1b[D\x1bOC\xc3\xa9\xe2\x94\x80\x1b[1;5D\x1b[H\x1b[4~"
    "\x1b[3~\x1b[2~x\x1b[8$\x1b[[E\x1b[M!!!\x1b[1;\t\x7f\r\x1b";

void BM_DecodeKeys(benchmark::State& state) {
  std::vector<console::Key> keys;
  keys.reserve(kBurst.size());
  for (auto _ : state) {
    console::KeyDecoder decoder;
    keys.clear();
    for (char byte : kBurst) decoder.feed(static_cast<std::uint8_t>(byte), 0, keys);
    decoder.idle(console::KeyDecoder::kEscapeTimeoutMs, keys);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBurst.size()));
}
BENCHMARK(BM_DecodeKeys);

void BM_EditLine(benchmark::State& state) {
  std::vector<console::Key> keys;
  console::KeyDecoder decoder;
  for (char byte : kBurst) decoder.feed(static_cast<std::uint8_t>(byte), 0, keys);
  for (auto _ : state) {
    console::LineEditor editor;
    for (const console::Key& key : keys) benchmark::DoNotOptimize(editor.apply(key));
    benchmark::DoNotOptimize(editor.text.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_EditLine);

}  // namespace
