// Code page 437 glyphs: the screen's 256 character codes as Unicode, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The glyph as UTF-8 (1 to 3 bytes; the view is static).
std::string_view cp437Utf8(std::uint8_t code);

// Screen text (typed input, a name) as the system writes it, for a file
// name: each code's glyph as UTF-8 when the system's character set is
// UTF-8, else the codes as they are.
std::string cp437ToSystem(std::string_view text, bool systemUtf8);

// A name as the system spells it, as screen codes: UTF-8 characters that
// code page 437 has become their codes, and anything else (a character it
// lacks, a byte that is no UTF-8) a '?'; ASCII, control codes included,
// stays itself. When the system's character set is not UTF-8 the bytes
// are the codes.
std::string systemToCp437(std::string_view text, bool systemUtf8);

// A plain ASCII stand-in, for terminals whose character set is not UTF-8
// (a full block as '#', a middle dot as '.').
char cp437Ascii(std::uint8_t code);

// The screen code for a typed Unicode character, if code page 437 has it.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

}  // namespace console
