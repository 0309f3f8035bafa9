// Any value text: the number reader never crashes and keeps its own rules:
// a finite value that is never -0, 0 when too large, and the same reading
// with a blank in front or a character after that cannot continue a number.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sheetfix/editor/number_reader.hpp"

namespace {

bool same(const sheetfix::NumberReading& a, const sheetfix::NumberReading& b) {
  return a.tooLarge == b.tooLarge &&
         std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const sheetfix::NumberReading reading = sheetfix::readNumber(text);
  if (!std::isfinite(reading.value)) std::abort();
  if (std::signbit(reading.value) && reading.value == 0.0f) std::abort();
  if (reading.tooLarge && reading.value != 0.0f) std::abort();
  if (!same(reading, sheetfix::readNumber(" " + text))) std::abort();
  if (!same(reading, sheetfix::readNumber(text + "x"))) std::abort();
  return 0;
}
