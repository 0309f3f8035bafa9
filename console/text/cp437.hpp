// Code page 437 glyphs: the screen's 256 character codes as Unicode, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The glyph as UTF-8 (1 to 3 bytes; the view is static).
std::string_view cp437Utf8(std::uint8_t code);

// The glyph's code point; every one is in the first plane, below the
// surrogates, so it is one UTF-16 unit.
char32_t cp437Unicode(std::uint8_t code);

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

// UTF-16 text (a Windows name or argument) as screen codes, the way
// systemToCp437 reads UTF-8: a character code page 437 has becomes its code,
// ASCII (control codes included) stays itself, and anything else is one
// '?': a character the code page lacks, a surrogate pair's character (none
// is in the code page) and a surrogate without its partner alike.
std::string utf16ToCp437(std::u16string_view text);

// Screen codes as UTF-16, the way back for a name: ASCII, control codes
// included, stays itself (so the system refuses a control code in a name as
// it would), and each code from 0x80 becomes its glyph.
std::u16string cp437ToUtf16(std::string_view text);

// A plain ASCII stand-in, for terminals whose character set is not UTF-8
// (a full block as '#', a middle dot as '.').
char cp437Ascii(std::uint8_t code);

// The screen code for a typed Unicode character, if code page 437 has it.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

}  // namespace console
