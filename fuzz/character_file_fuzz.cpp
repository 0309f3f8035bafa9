// Any bytes: the reader either loads them or stops with the fatal report
// ("Illegal function call" for a negative string length), never crashes or
// reads out of bounds. What loads is written back as the layout predicts:
// the input's bytes (zeros past its end) up to the layout's length, with a
// save's fixed changes, found here by a walk of its own over the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "console/core/errors.hpp"
#include "sheetfix/record/character_file.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

int wordAt(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

// The input as a save would write it, for a layout of `length` bytes.
Bytes expectedSave(std::span<const std::uint8_t> input, std::size_t length) {
  Bytes bytes(input.begin(), input.end());
  // Zeros past the end read like a file cut short; enough of them for any
  // walk below, which stays inside the layout.
  bytes.resize(length + input.size() + 8, 0);
  std::size_t at = 4;
  const auto skipString = [&] { at += 2 + static_cast<std::size_t>(wordAt(bytes, at)); };
  skipString();
  int counts[5] = {wordAt(bytes, at), wordAt(bytes, at + 2), wordAt(bytes, at + 4),
                   wordAt(bytes, at + 6), 0};
  at += 8;
  for (int list = 0; list < 4; ++list) {
    for (int k = 0; k < counts[list]; ++k) skipString();
  }
  const std::size_t fixedTexts = at;
  at += 6 * 41;
  const int valueBytes[5] = {24, 24, 32, 24, 30};
  for (int list = 0; list < 4; ++list) {
    if (counts[list] > 0) at += static_cast<std::size_t>(counts[list] * valueBytes[list]);
  }
  counts[4] = wordAt(bytes, at);
  at += 2;
  if (counts[4] > 0) at += static_cast<std::size_t>(counts[4] * valueBytes[4]);
  const std::size_t pairTable = at;

  const std::uint8_t version[4] = {0xD6, 0x63, 0x01, 0x00};
  std::memcpy(bytes.data(), version, 4);
  for (int k = 36; k <= 40; ++k) {
    std::memmove(bytes.data() + fixedTexts + 6 * static_cast<std::size_t>(k),
                 bytes.data() + fixedTexts + 6 * 35, 6);
  }
  for (int i = 0; i < 10; ++i) {
    const std::size_t column3 = pairTable + 2962 + static_cast<std::size_t>(6 * i + 4);
    bytes[column3] = bytes[column3 + 1] = 0;
  }
  const std::size_t clearedOnSave = pairTable + 3022 + 248;
  bytes[clearedOnSave] = bytes[clearedOnSave + 1] = 0;
  std::memset(bytes.data() + pairTable + 3334, 0, 16);
  bytes.resize(length);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  sheetfix::CharacterRecord record;
  try {
    record = sheetfix::readCharacter(input);
  } catch (const console::FatalError& error) {
    if (error.number() != console::kIllegalFunctionCall) std::abort();
    return 0;
  }
  const Bytes written = sheetfix::writeCharacter(record);
  if (written.size() != sheetfix::layoutSize(record)) std::abort();
  if (written != expectedSave(input, written.size())) std::abort();
  // A second load and save changes nothing more.
  if (sheetfix::writeCharacter(sheetfix::readCharacter(written)) != written) std::abort();
  return 0;
}
