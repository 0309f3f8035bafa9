#include "console/core/utf8.hpp"

namespace console {

Utf8Piece readUtf8(std::string_view text) {
  if (text.empty()) return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, true};
  // The length the lead byte announces, and the smallest code point that
  // needs it (an overlong form is no character).
  std::size_t announced = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    announced = 2, value = lead & 0x1Fu, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    announced = 3, value = lead & 0x0Fu, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    announced = 4, value = lead & 0x07u, smallest = 0x10000;
  } else {
    return {0, 1, false};  // a continuation byte, or no lead byte at all
  }
  std::size_t taken = 1;
  while (taken < announced && taken < text.size() &&
         (static_cast<unsigned char>(text[taken]) & 0xC0) == 0x80) {
    value = (value << 6) | (static_cast<unsigned char>(text[taken]) & 0x3Fu);
    ++taken;
  }
  const bool whole = taken == announced && value >= smallest && value <= 0x10FFFF &&
                     (value < 0xD800 || value > 0xDFFF);
  return {whole ? value : 0, taken, whole};
}

bool isUtf8(std::string_view text) {
  for (std::size_t k = 0; k < text.size();) {
    const Utf8Piece piece = readUtf8(text.substr(k));
    if (!piece.whole) return false;
    k += piece.length;
  }
  return true;
}

}  // namespace console
