/*
 * Checks number formatting on its own and then whole output templates written to a real Screen.
 * Tables of field sizes and values go straight to formatNumericField. The template tests follow
 * the order of an output statement: setTemplate, printFormatted for each value, then endOutput,
 * which drops the template. Results are read back from the screen as text, cursor position and
 * attributes, and errors as the number that fatalNumber catches.
 */
#include "console/text/format.hpp"
#include "console/template_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "console/screen/screen.hpp"

#include "tests/console/test_support.hpp"

namespace console {
namespace {

using namespace test_support;

// Names a value with its type for failure messages, since an integer 5, a long 5 and a single 5
// may take different paths through the formatter.
std::string describe(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The choice is made at compile time because std::to_string does not accept a string_view,
        // so that branch must not be compiled for text.
        if constexpr (std::is_same_v<T, std::string_view>) {
          return "string \"" + std::string(v) + "\"";
        } else if constexpr (std::is_same_v<T, float>) {
          return "single " + std::to_string(v);
        } else {
          // Only the integer types get this far, and their size tells them apart: two bytes is an
          // integer, otherwise a long.
          return (sizeof(T) == 2 ? "integer " : "long ") + std::to_string(v);
        }
      },
      value);
}

// A sign takes one of the integerPositions like a digit does. With decimalPlaces 0 the field has
// no point, and a '%' in front of the expected text marks a number too wide for its field.
struct NumericCase {
  int integerPositions;
  int decimalPlaces;
  Value value;
  std::string expected;
};

void checkNumericCases(const std::vector<NumericCase>& cases) {
  for (const NumericCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.integerPositions << "." << c.decimalPlaces << " with " << describe(c.value));
    EXPECT_EQ(formatNumericField(c.integerPositions, c.decimalPlaces, c.value), c.expected);
  }
}

// Width is judged after rounding: 9.9996 at three places becomes 10.000, which needs two integer
// positions where one is given, so '%' is put in front. A leading 0 is only shown if a position is
// left for it: -0.5 gives "-.500" with one position and "-0.500" with two.
TEST(NumericFieldTest, PointFieldRoundsHalfUpAndMarksOverflow) {
  checkNumericCases({
      {1, 3, 0.0625f, "0.063"},  // a dropped 5 rounds up, not to even
      {1, 3, 0.03125f, "0.031"},
      {1, 3, 9.9996f, "%10.000"},  // rounding adds an integer digit
      {1, 3, std::int16_t{-5}, "%-5.000"},
      {1, 3, 0.05f, "0.050"},
      {1, 3, -0.5f, "-.500"},  // the sign takes the only integer position
      {1, 3, 0.9995f, "1.000"},
      {1, 3, 12.5f, "%12.500"},
      {1, 3, 0.0f, "0.000"},
      {1, 3, 3.14159f, "3.142"},
      {1, 3, std::int16_t{7}, "7.000"},
      {1, 3, 0.0004f, "0.000"},
      {1, 3, -0.0004f, "0.000"},  // rounds to zero: no sign
      {2, 3, -0.5f, "-0.500"},    // a free position takes the 0
      {0, 3, 0.05f, ".050"},      // no integer positions at all
      {0, 3, -0.5f, "%-.500"},
      {0, 1, 0.25f, ".3"},
  });
}

// The minus sign counts towards the width: -99 fills three positions, while -999 needs four and
// overflows. -2147483648 needs eleven, ten digits and the sign. A value that rounds to zero, such
// as -0.4, loses its sign.
TEST(NumericFieldTest, IntegerFieldsPadOnTheLeft) {
  checkNumericCases({
      {3, 0, std::int16_t{12}, " 12"},
      {3, 0, std::int16_t{7}, "  7"},
      {3, 0, std::int16_t{999}, "999"},
      {3, 0, std::int16_t{-99}, "-99"},
      {3, 0, std::int16_t{1234}, "%1234"},
      {3, 0, std::int16_t{-999}, "%-999"},
      {3, 0, std::int16_t{32767}, "%32767"},
      {6, 0, std::int16_t{-32768}, "-32768"},
      {2, 0, std::int16_t{0}, " 0"},  // a zero still shows one digit
      {1, 0, std::int16_t{0}, "0"},
      {1, 0, std::int16_t{9}, "9"},
      {1, 0, std::int16_t{10}, "%10"},
      {5, 0, 0.3f, "    0"},
      {5, 0, 12.75f, "   13"},
      {5, 0, -0.4f, "    0"},
      {2, 0, -2.5f, "-3"},  // half up on the magnitude
      {1, 0, 0.5f, "1"},
      {8, 0, std::int32_t{123456792}, "%123456792"},
      {8, 0, std::int32_t{12345679}, "12345679"},
      {9, 0, std::int32_t{-2147483647 - 1}, "%-2147483648"},
      {11, 0, std::int32_t{-2147483647 - 1}, "-2147483648"},
  });
}

// A single is first cut to seven significant digits and then rounded to the field. 1.005f is
// really 1.00499999523; seven digits make it 1.005000, which rounds up to 1.01, where rounding the
// stored value directly would give 1.00.
TEST(NumericFieldTest, SinglesCarrySevenSignificantDigits) {
  checkNumericCases({
      {8, 0, 123456792.0f, "%123456800"},  // exact in single, but only 7 digits kept
      {2, 6, 0.1f, " 0.100000"},           // not 0.100000001
      {3, 2, 1.005f, "  1.01"},            // 1.00499999523 expands to 1.005000
      {6, 1, 65536.0078125f, " 65536.0"},
      {5, 3, 43200.5f, "43200.500"},
  });
}

// The exponential form starts when the fixed text is five or more characters wider than the field.
// Its mantissa has as many digits as the field has positions: 123456.7 in a 1.3 field is
// "123456.700", ten characters against five, so it becomes 1.235E+05 with four digits. Rounding
// the mantissa may carry: 999999 to one digit is 10, written 1E+06.
TEST(NumericFieldTest, FarTooWideNumbersUseTheExponentialForm) {
  checkNumericCases({
      {5, 0, 1e20f, "%1.0000E+20"},
      {5, 0, -1e20f, "%-1.0000E+20"},
      {1, 0, std::int32_t{99999}, "%99999"},   // four too wide: still fixed
      {1, 0, std::int32_t{999999}, "%1E+06"},  // five too wide; carry bumps the exponent
      {1, 0, std::int32_t{2147483647}, "%2E+09"},
      {3, 0, std::int32_t{123456789}, "%1.23E+08"},
      {1, 3, 123456.7f, "%1.235E+05"},
      {2, 2, -9.99999e9f, "%-1.000E+10"},
      {3, 0, std::numeric_limits<float>::infinity(), "%inf"},  // no digits at all
      {3, 0, -std::numeric_limits<float>::infinity(), "%-inf"},
  });
}

// Each test gets a fresh screen and writer, but within a test both keep their state from one
// statement to the next.
class TemplateTest : public testing::Test {
 protected:
  // Runs one output statement with the values, without a final line end.
  void print(std::string_view templateText, const std::vector<Value>& values) {
    writer.setTemplate(templateText);
    for (const Value& value : values) writer.printFormatted(screen, value);
    writer.endOutput(screen, false);
  }
  // The frame of an empty screen holds no line end; find then gives npos and substr returns the
  // whole, empty text.
  std::string firstRow() const { return textFrame(screen).substr(0, textFrame(screen).find('\n')); }

  Screen screen;
  TemplateWriter writer;
};

// Plain text after the last value is still written, up to the next field. With "A# B#" and three
// values, the third starts the template again as "A3" and is followed by " B", where the field
// without a value stops the output.
TEST_F(TemplateTest, ValuesFillTheFieldsInOrder) {
  struct Case {
    std::string_view templateText;
    std::vector<Value> values;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Str:###   Dex:###", {std::int16_t{12}, std::int16_t{7}}, "Str: 12   Dex:  7"},
      {"Str:###   Dex:###", {std::int16_t{1000}, std::int16_t{7}}, "Str:%1000   Dex:  7"},
      {"Name: &!", {std::string_view("Bob")}, "Name: Bob!"},
      {"& is &", {std::string_view(""), std::string_view("x")}, " is x"},
      {"x=# cm", {std::int16_t{5}, std::int16_t{6}}, "x=5 cmx=6 cm"},
      // More values than fields: the template starts again at its first character.
      {"A# B#", {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}}, "A1 B2A3 B"},
      {"(#)", {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}}, "(1)(2)(3)"},
      // A point belongs to the field only when a '#' follows it.
      {"##.", {std::int16_t{5}}, " 5."},
      {"#.x", {std::int16_t{5}}, "5.x"},
      {"a.##b", {0.5f}, "a.50b"},
      {"##.##.##", {1.5f, 0.25f}, " 1.50.25"},
      {"Time:#.###", {0.0625f}, "Time:0.063"},
      {"&:##", {std::string_view("Pmut"), std::int32_t{0}}, "Pmut: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateText);
    // The screen is shared by all cases, and the checks below count from row 1, column 1.
    screen.clearScreen();
    print(c.templateText, c.values);
    EXPECT_EQ(firstRow(), c.expected);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), static_cast<int>(c.expected.size()) + 1);
  }
}

// "Name: Bob  Str:" is 15 characters, so the cursor rests in column 16. The "###" and the " end"
// behind it are not written.
TEST_F(TemplateTest, OutputStopsAtTheFieldThatHasNoValue) {
  screen.moveCursor(2, 1);
  print("Name: &  Str:### end", {std::string_view("Bob")});
  EXPECT_EQ(textFrame(screen), "\nName: Bob  Str:\n");
  EXPECT_EQ(screen.cursorColumn(), 16);
}

// A field begins with '#', with '&', or with a point directly followed by '#'. In "a.b" and "a. b"
// the point is therefore plain text.
TEST_F(TemplateTest, TemplateWithoutAFieldIsIllegalFunctionCall) {
  const std::string_view templates[] = {"plain text", "", "a.b", "100%", "a. b"};
  for (std::string_view text : templates) {
    SCOPED_TRACE(text);
    screen.clearScreen();
    writer.setTemplate(text);
    EXPECT_EQ(fatalNumber([&] { writer.printFormatted(screen, std::int16_t{1}); }),
              kIllegalFunctionCall);
    // The error must come before any output, so the template's plain text may not reach the screen
    // first.
    EXPECT_EQ(textFrame(screen), "");
  }
}

// The limit counts the positions on both sides of the point but not the point itself: 12 and 12
// around a point are accepted although the field is 25 characters long, while 12 and 13 are
// refused.
TEST_F(TemplateTest, FieldOfMoreThanTwentyFourPositionsIsIllegalFunctionCall) {
  struct Case {
    std::string templateText;
    bool accepted;
  };
  const Case cases[] = {
      {std::string(25, '#'), false},
      {std::string(12, '#') + "." + std::string(13, '#'), false},
      {"." + std::string(25, '#'), false},
      {std::string(24, '#'), true},
      {std::string(12, '#') + "." + std::string(12, '#'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateText);
    writer.setTemplate(c.templateText);
    const int number = fatalNumber([&] { writer.printFormatted(screen, std::int16_t{1}); });
    // fatalNumber gives -1 when the call raises no error.
    EXPECT_EQ(number, c.accepted ? -1 : kIllegalFunctionCall);
  }
}

// A number field takes integers, longs and singles alike, while '&' takes text only, with no
// conversion either way.
TEST_F(TemplateTest, ValueOfTheWrongKindIsTypeMismatch) {
  struct Case {
    std::string_view templateText;
    Value value;
  };
  const Case cases[] = {
      {"n=#", std::string_view("text")},
      {"n=.##", std::string_view("text")},
      {"s=&", std::int16_t{1}},
      {"s=&", std::int32_t{1}},
      {"s=&", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateText);
    writer.setTemplate(c.templateText);
    EXPECT_EQ(fatalNumber([&] { writer.printFormatted(screen, c.value); }), kTypeMismatch);
  }
}

// Without a line end the next statement goes on where the last one stopped: "v=4" starts in column
// 5 and leaves the cursor in column 8, where "w=5" follows.
TEST_F(TemplateTest, EndOutputWritesALineEndOnlyWhenAsked) {
  screen.moveCursor(3, 5);
  writer.setTemplate("v=#");
  writer.printFormatted(screen, std::int16_t{4});
  writer.endOutput(screen, false);
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 8);
  writer.setTemplate("w=#");
  writer.printFormatted(screen, std::int16_t{5});
  writer.endOutput(screen, true);
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(textFrame(screen), "\n\n    v=4w=5\n");
}

TEST_F(TemplateTest, EndOutputDropsTheTemplate) {
  writer.setTemplate("A#B#");
  writer.printFormatted(screen, std::int16_t{1});
  writer.endOutput(screen, false);
  // Nothing of the old template is left to scan.
  EXPECT_EQ(fatalNumber([&] { writer.printFormatted(screen, std::int16_t{2}); }),
            kIllegalFunctionCall);
  // A new statement starts at the first character again.
  writer.setTemplate("A#B#");
  writer.printFormatted(screen, std::int16_t{3});
  writer.endOutput(screen, false);
  // The refused print between the two statements leaves nothing in the row.
  EXPECT_EQ(firstRow(), "A1BA3B");
}

// Columns 70 to 80 hold the eleven characters A to K; the other nine go to row 6 and leave the
// cursor in column 10.
TEST_F(TemplateTest, LongStringWrapsCharacterByCharacter) {
  screen.moveCursor(5, 70);
  print("&", {std::string_view("ABCDEFGHIJKLMNOPQRST")});
  EXPECT_EQ(textFrame(screen), "\n\n\n\n" + std::string(69, ' ') + "ABCDEFGHIJK\nLMNOPQRST\n");
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 10);
}

// Foreground 14 is the low half of the attribute and background 1 the high half, giving 0x1E. The
// seven cells of "Str: 12" include the field's padding blank, which is coloured too; column 8
// keeps the default 7.
TEST_F(TemplateTest, OutputUsesTheCurrentAttribute) {
  screen.setColor(14, 1);
  print("Str:###", {std::int16_t{12}});
  for (int column = 1; column <= 7; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(screen.at(1, column).attribute, 0x1E);
  }
  EXPECT_EQ(screen.at(1, 8).attribute, 7);
}

}  // namespace
}  // namespace console
