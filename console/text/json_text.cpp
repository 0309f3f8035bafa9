/*
 * Escapes text for JSON in one pass over the pieces readUtf8 splits off; jsonString puts the
 * quotes around the result.
 */
#include "console/text/json_text.hpp"

#include "console/core/hex.hpp"
#include "console/core/utf8.hpp"

namespace console {

void appendJsonEscaped(std::string& out, std::string_view utf8) {
  for (std::size_t k = 0; k < utf8.size();) {
    const Utf8Piece piece = readUtf8(utf8.substr(k));
    const char32_t code = piece.codePoint;
    const bool control = piece.whole && (code < 0x20 || (code >= 0x7F && code <= 0x9F));
    if (control) {
      // Two hex digits are enough, as the highest control code is 0x9F.
      out += "\\u00";
      appendHex(out, static_cast<std::uint32_t>(code), 2);
    } else {
      // A piece that is not whole is copied unescaped, byte for byte.
      if (piece.whole && (code == '"' || code == '\\')) out += '\\';
      out.append(utf8, k, piece.length);
    }
    k += piece.length;
  }
}

std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  appendJsonEscaped(out, utf8);
  out += '"';
  return out;
}

}  // namespace console
