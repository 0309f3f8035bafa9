/*
 * Checks the two readers of terminal output on short byte strings: one keeps the text and drops
 * the escape sequences, the other lists the CSI sequences and ignores the rest.
 */
#include "tests/support/escapes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::withoutEscapes;

TEST(WithoutEscapes, KeepsTheTextAndDropsEachKindOfSequence) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // The two-byte case writes ESC in octal, which stops after three digits: "\0337" is ESC and then
  // 7, where "\x1b7" would take the 7 as another hex digit.
  const Case cases[] = {
      {"plain text and UTF-8", "Dex: 25 \xe2\x96\x88\r\n", "Dex: 25 \xe2\x96\x88\r\n"},
      {"cursor move inside a word", "Sim\x1b[12;40Hply", "Simply"},
      {"colours with parameters", "\x1b[0;1;33;44mStr\x1b[m", "Str"},
      {"private mode", "\x1b[?25lA\x1b[?25h", "A"},
      {"title ended by BEL", "\x1b]0;sheetfix\aX", "X"},
      {"title ended by ESC \\", "\x1b]2;sheetfix\x1b\\X", "X"},
      {"character set chosen", "\x1b(BA\x1b)0B", "AB"},
      {"two-byte sequences", "\0337A\0338B\033Y", "AB"},
      {"a sequence cut off at the end", "A\x1b[12;4", "A"},
      {"a lone ESC at the end", "A\x1b", "A\x1b"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withoutEscapes(c.bytes), c.text) << c.name;
  }
}

TEST(ControlSequences, ListsEachWithItsParametersAndFinalByte) {
  const auto found = test_support::controlSequences(
      "A\x1b[0;1;33m\x1b[12;40HB\x1b]0;title\a\x1b[?25l\x1b(B\x1b[K\x1b[5");
  std::vector<std::string> seen;
  // The bar keeps empty parameters visible: ESC [ K becomes "|K".
  for (const auto& sequence : found) seen.push_back(sequence.params + "|" + sequence.final);
  // The OSC and the character set are not CSI; the last one is cut off.
  EXPECT_EQ(seen, (std::vector<std::string>{"0;1;33|m", "12;40|H", "?25|l", "|K"}));
}

}  // namespace
