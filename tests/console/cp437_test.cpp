#include "console/text/cp437.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace console {
namespace {

TEST(Utf16ToCp437Test, SurrogatesAndCharactersTheCodePageLacksAreOneQuestionMarkEach) {
  struct Case {
    std::u16string wide;
    std::string codes;
  };
  const Case cases[] = {
      {u"HERO.vok", "HERO.vok"},
      {u"caf\u00e9", "caf\x82"},      // in the code page
      {u"\u2591\u00a0", "\xb0\xff"},  // a shade and the no-break space, its last code
      {u"a\u20acb", "a?b"},           // the euro sign is not
      {u"\x01\t\x7f", "\x01\t\x7f"},  // control codes stay themselves
      {std::u16string(1, u'\0') + u"x", std::string(1, '\0') + "x"},
      // A valid pair is one character (none beyond the first plane is in
      // the code page), not two marks; a lone half of a pair is one mark.
      {u"a\U0001F600b", "a?b"},
      {{u'a', 0xD83D}, "a?"},
      {{u'a', 0xD83D, u'b'}, "a?b"},
      {{u'a', 0xDE00, u'b'}, "a?b"},
      {{0xDE00, 0xD83D}, "??"},  // the halves in the wrong order are no pair
      {{0xD83D, 0xD83D, 0xDE00}, "??"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char16_t unit : c.wide) shown += std::to_string(unit) + " ";
    EXPECT_EQ(utf16ToCp437(c.wide), c.codes) << shown;
  }
}

TEST(Utf16ToCp437Test, ReadsAsTheSameTextInUtf8Does) {
  const std::u16string wide = u"\u00c7\u2502 \u03c0x\u2302\u20ac";
  const std::string utf8 = "\xc3\x87\xe2\x94\x82 \xcf\x80x\xe2\x8c\x82\xe2\x82\xac";
  EXPECT_EQ(utf16ToCp437(wide), systemToCp437(utf8, true));
}

TEST(SystemToCp437Test, EachByteThatIsNoWholeCharacterIsOneQuestionMark) {
  struct Case {
    std::string utf8;
    std::string codes;
  };
  const Case cases[] = {
      {"caf\xc3\xa9", "caf\x82"},
      {"\xe2\x96\x91!", "\xb0!"},
      {"\xc3\xa9\x80", "\x82?"},  // a stray continuation after a character
      {"\x80\x80", "??"},         // continuations without a lead
      {"\xc3", "?"},              // cut short
      {"\xc3x", "?x"},            // cut short before ASCII
      {"\xc0\xa9", "?"},          // overlong
      {"\xed\xa0\x80", "?"},      // a surrogate written in UTF-8
      {"\xf0\x9f\x98\x80", "?"},  // beyond the first plane
      {"\xff", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(systemToCp437(c.utf8, true), c.codes) << c.utf8;
  EXPECT_EQ(systemToCp437("\xc3\xa9", false), "\xc3\xa9");  // not UTF-8: the bytes are codes
}

TEST(Cp437ToUtf16Test, KeepsAsciiAndGivesEachHighCodeItsGlyph) {
  EXPECT_EQ(cp437ToUtf16("caf\x82\x01\x7f"), u"caf\u00e9\x01\x7f");
  EXPECT_EQ(cp437ToUtf16(std::string("\xdb\0", 2)), std::u16string(u"\u2588") + u'\0');
  // Every code comes back from its UTF-16 form, and its glyph is the one
  // the screen shows.
  for (int code = 0; code < 256; ++code) {
    const std::string one(1, static_cast<char>(code));
    const std::u16string wide = cp437ToUtf16(one);
    ASSERT_EQ(wide.size(), 1u) << code;
    EXPECT_EQ(utf16ToCp437(wide), one) << code;
    // The glyph, in UTF-16 and in UTF-8, reads back as its code (but 0's
    // blank, which reads as the space).
    const auto glyph = static_cast<char16_t>(cp437Unicode(static_cast<std::uint8_t>(code)));
    const std::string back = code == 0 ? std::string(" ") : one;
    EXPECT_EQ(utf16ToCp437(std::u16string(1, glyph)), back) << code;
    if (code >= 0x80) {
      EXPECT_EQ(wide[0], glyph) << code;
    }
    EXPECT_EQ(systemToCp437(std::string(cp437Utf8(static_cast<std::uint8_t>(code))), true), back)
        << code;
  }
}

}  // namespace
}  // namespace console
