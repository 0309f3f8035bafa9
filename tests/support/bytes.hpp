// Bytes from files and from inside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace test_support {

// The whole file; throws when it cannot be read.
// In one read: byte by byte, a file of some 100 KB takes 50 ms under the
// sanitizers, and the kill tests read hundreds.
inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::vector<std::uint8_t> bytes;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
  }
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

// The little-endian signed 16-bit word at `offset`; throws past the end.
inline std::int16_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8)));
}

}  // namespace test_support
