// Reading UTF-8, one character at a time: the one decoder every reader of
// UTF-8 text in both programs goes through.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// The piece of text at the start of a string: a whole character, or a run
// of bytes that is none.
struct Utf8Piece {
  char32_t codePoint = 0;  // the character, when whole
  std::size_t length = 0;  // its bytes; at least 1 for any text
  bool whole = false;      // a well-formed character: no overlong form, no
                           // surrogate, nothing past U+10FFFF
};

// The piece at the start of `text` (empty text: a piece of length 0). An
// ASCII byte is a whole character of one byte. A piece that is no character
// is its lead byte and the continuation bytes that follow it, up to as many
// as the lead byte announces: "\xE2\x82" before an 'A' is one piece, a lone
// continuation byte another. A reader that wants each byte of such a piece
// on its own (to escape it) takes only its first byte.
Utf8Piece readUtf8(std::string_view text);

// Whether `text` is well-formed UTF-8 all through.
bool isUtf8(std::string_view text);

}  // namespace console
