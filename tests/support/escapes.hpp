// What captured terminal output shows as text, for tests and benchmarks
// that read a program's bytes straight off a pseudo-terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// `bytes` without their escape sequences: CSI (ESC [ ... final byte), OSC
// (ESC ] ... BEL or ESC \), a character set chosen (ESC ( x, ESC ) x) and
// the other two-byte ones (ESC x). A text the program drew in two frames (a
// busy frame on a loaded machine) still reads as one. A sequence cut off at
// the end is dropped; a lone ESC at the very end is kept, since nothing
// says yet what it starts.
inline std::string withoutEscapes(std::string_view bytes) {
  std::string text;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != '\x1b' || i + 1 == bytes.size()) {
      text += bytes[i++];
      continue;
    }
    const char kind = bytes[i + 1];
    i += 2;
    if (kind == '[') {
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7e)) ++i;
      ++i;  // the final byte
    } else if (kind == ']') {
      while (i < bytes.size() && bytes[i] != '\a' && bytes[i] != '\x1b') ++i;
      // BEL ends it alone; ESC is the first of the two bytes ESC \.
      if (i < bytes.size()) i += bytes[i] == '\a' ? 1u : 2u;
    } else if (kind == '(' || kind == ')') {
      ++i;  // the set's name
    }
  }
  return text;
}

// A CSI sequence: the bytes between ESC [ and the final byte, and the
// final byte ('m' for colours, 'H' for a cursor move...).
struct ControlSequence {
  std::string params;
  char final;
};

// The CSI sequences in `bytes`, in order; one cut off at the end is left out.
inline std::vector<ControlSequence> controlSequences(std::string_view bytes) {
  std::vector<ControlSequence> found;
  for (std::size_t i = bytes.find("\x1b["); i != std::string_view::npos;
       i = bytes.find("\x1b[", i + 1)) {
    std::size_t end = i + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
    if (end < bytes.size()) {
      found.push_back(ControlSequence{std::string(bytes.substr(i + 2, end - i - 2)), bytes[end]});
    }
  }
  return found;
}

}  // namespace test_support
