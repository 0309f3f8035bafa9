// Hexadecimal digits: the one table every hex number in both programs'
// output is written from.
#pragma once

#include <cstdint>
#include <string>

namespace console {

enum class HexCase : std::uint8_t { Lower, Upper };

inline constexpr char kHexDigits[] = "0123456789abcdef";

// The digit for 0..15.
constexpr char hexDigit(unsigned value, HexCase letters = HexCase::Lower) {
  const char digit = kHexDigits[value & 15];
  return letters == HexCase::Upper && digit >= 'a' ? static_cast<char>(digit - 'a' + 'A') : digit;
}

// `value` as exactly `digits` (1 to 8) hex digits, most significant first:
// appendHex(out, 0x9B, 2) adds "9b", appendHex(out, bits, 8) a single's bits.
inline void appendHex(std::string& out, std::uint32_t value, int digits,
                      HexCase letters = HexCase::Lower) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out += hexDigit(value >> shift, letters);
  }
}

}  // namespace console
