/*
 * Tests reading UTF-8 one piece at a time, and writing numbers as hexadecimal digits. A piece is
 * either a whole character or a run of bytes that forms none; its length tells a caller how far to
 * advance in both cases. isUtf8 then holds when a text splits into whole pieces alone.
 */
#include "console/core/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/core/hex.hpp"

namespace console {
namespace {

TEST(ReadUtf8Test, ReadsOneCharacterOrOnePieceThatIsNone) {
  struct Case {
    std::string text;
    char32_t codePoint;
    std::size_t length;
    bool whole;
  };
  // A broken piece has code point 0 and ends before the first byte that cannot continue it: E2 82
  // followed by A has length 2, leaving A for the next read. A whole zero byte also gives 0, so
  // whole must be checked. Empty input gives length 0, so a loop must stop there.
  const Case cases[] = {
      {"A", U'A', 1, true},
      {std::string("\0x", 2), 0, 1, true},
      {"\x7f", 0x7F, 1, true},
      {"\xc2\x80", 0x80, 2, true},
      {"\xc2\x9b"
       "x",
       0x9B, 2, true},
      {"\xdf\xbf", 0x7FF, 2, true},
      {"\xe0\xa0\x80", 0x800, 3, true},
      {"\xe2\x82\xac", 0x20AC, 3, true},
      {"\xef\xbf\xbf", 0xFFFF, 3, true},
      {"\xf0\x90\x80\x80", 0x10000, 4, true},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4, true},
      // No character: the lead byte and the continuation bytes it announces.
      {"\x80", 0, 1, false},
      {"\xbf\xbf", 0, 1, false},
      {"\xff", 0, 1, false},
      {"\xf8\x88\x80\x80\x80", 0, 1, false},
      {"\xc3", 0, 1, false},
      {"\xc3"
       "A",
       0, 1, false},
      {"\xe2\x82"
       "A",
       0, 2, false},
      {"\xe2\x82", 0, 2, false},
      {"\xf0\x9f\x98", 0, 3, false},
      {"\xc0\x80", 0, 2, false},          // overlong
      {"\xc1\xbf", 0, 2, false},          // overlong
      {"\xe0\x9f\xbf", 0, 3, false},      // overlong
      {"\xf0\x8f\xbf\xbf", 0, 4, false},  // overlong
      {"\xed\xa0\x80", 0, 3, false},      // a surrogate
      {"\xed\xbf\xbf", 0, 3, false},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 4, false},  // past U+10FFFF
      {"\xc3\xa9\xa9", 0xE9, 2, true},    // a stray byte after is not taken
      {"", 0, 0, false},
  };
  for (const Case& c : cases) {
    const Utf8Piece piece = readUtf8(c.text);
    std::string shown;
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
    for (const char byte : c.text) appendHex(shown, static_cast<unsigned char>(byte), 2);
    EXPECT_EQ(piece.whole, c.whole) << shown;
    EXPECT_EQ(piece.length, c.length) << shown;
    EXPECT_EQ(piece.codePoint, c.codePoint) << shown;
  }
}

TEST(ReadUtf8Test, TextIsUtf8OnlyWhenEveryPieceIsWhole) {
  EXPECT_TRUE(isUtf8(""));
  EXPECT_TRUE(isUtf8("plain \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
  EXPECT_FALSE(isUtf8("plain \xc3\xa9t\xc3"));
  EXPECT_FALSE(isUtf8("\xe9t\xc3\xa9"));
  EXPECT_FALSE(isUtf8("ok \xed\xa0\x80"));
}

TEST(HexTest, WritesTheGivenNumberOfDigitsInEitherCase) {
  struct Case {
    std::uint32_t value;
    int digits;
    HexCase letters;
    std::string shown;
  };
  // The digit count fixes the width: 0x1F in four digits is padded to 001f, and 0xABC in one digit
  // keeps just the lowest, c.
  const Case cases[] = {
      {0x9B, 2, HexCase::Lower, "9b"},
      {0x9B, 2, HexCase::Upper, "9B"},
      {0x0A, 2, HexCase::Upper, "0A"},
      {0x7FC00001, 8, HexCase::Lower, "7fc00001"},
      {0xFF800000, 8, HexCase::Upper, "FF800000"},
      {0x1F, 4, HexCase::Lower, "001f"},
      {0xABC, 1, HexCase::Lower, "c"},
  };
  for (const Case& c : cases) {
    // The text already present shows that appendHex adds to the string instead of replacing it.
    std::string out = "<";
    appendHex(out, c.value, c.digits, c.letters);
    EXPECT_EQ(out, "<" + c.shown) << c.value;
  }
  for (unsigned digit = 0; digit < 16; ++digit) {
    EXPECT_EQ(hexDigit(digit), "0123456789abcdef"[digit]);
    EXPECT_EQ(hexDigit(digit, HexCase::Upper), "0123456789ABCDEF"[digit]);
  }
}

}  // namespace
}  // namespace console
