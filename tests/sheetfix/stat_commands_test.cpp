/*
 * Checks the typed commands that edit a character record, first as single calls and then in the
 * interactive loop. The single-call tests give a line to applyStatCommand, or to the splitting
 * helpers, and compare the record with one edited directly. The loop tests run editStats in a
 * Console fed with scripted lines and look at the screens ScreenLog kept. A screen is kept each
 * time the loop waits for a line, so waits[0] shows the sheet before the first command and
 * waits[1] shows the effect of that command.
 */
#include "sheetfix/editor/stat_commands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/sheetfix/screen_log.hpp"

namespace sheetfix {
namespace {

using test_support::rowText;
using test_support::textAt;

// Names the field a case expects to change; None stands for a line that must leave the record as
// it was.
enum class Field {
  None,
  Name,
  Time,
  Str,
  Dex,
  Con,
  RR,
  MR,
  Int,
  Hitmax,
  Hits,
  Experience,
  Pmut,
  Mmut
};

// A record whose edited fields all differ, with Pmut and Mmut in range, so
// that a command that touches the wrong field shows.
CharacterRecord baseRecord() {
  CharacterRecord r;
  r.Name = "Base";
  r.Time = 5.5f;
  r.Str = 101;
  r.Dex = 102;
  r.Con = 103;
  r.RR = 104;
  r.MR = 105;
  r.Int = 106;
  r.Hitmax = 107;
  r.Hits = 108;
  r.Experience = 109;
  // Inside the limits of 1 to 17 for Pmut and 1 to 13 for Mmut. The range step runs after each
  // command, so values outside them would change in cases that are about other fields.
  r.Pmut = 5;
  r.Mmut = 6;
  r.scalar2 = 7;
  r.trailerText = "kept";
  return r;
}

// Makes the expected edit without the parser and without its rounding or limits, so a case has to
// state the final value: 14 for "str 13.5" and 17 for "pmut 99". Only Name uses the text; the
// other fields use the number.
void set(CharacterRecord& r, Field field, double number, const std::string& text) {
  const auto word = static_cast<std::int16_t>(number);
  switch (field) {
    case Field::None: break;
    case Field::Name: r.Name = text; break;
    case Field::Time: r.Time = static_cast<float>(number); break;
    case Field::Str: r.Str = word; break;
    case Field::Dex: r.Dex = word; break;
    case Field::Con: r.Con = word; break;
    case Field::RR: r.RR = word; break;
    case Field::MR: r.MR = word; break;
    case Field::Int: r.Int = word; break;
    case Field::Hitmax: r.Hitmax = word; break;
    case Field::Hits: r.Hits = word; break;
    case Field::Experience: r.Experience = static_cast<std::int32_t>(number); break;
    case Field::Pmut: r.Pmut = word; break;
    case Field::Mmut: r.Mmut = word; break;
  }
}

TEST(StatCommands, EachLineStoresItsValueInItsFieldAndNothingElse) {
  using O = CommandOutcome;
  struct Case {
    std::string line;
    // For an overflow this is None too, as the field named in the line keeps its old value.
    Field field;
    double value;
    std::string text = "";
    CommandOutcome outcome = O::Applied;
  };
  // Only the first four letters of the keyword count, and they must match a whole table entry:
  // "experience" becomes EXPE and "times" becomes TIME, but "strength" becomes STRE, which is not
  // STR. Blanks inside a number are skipped, so "1 2" is 12. Hex and octal values fill 16 bits,
  // which makes &HFFFF -1. An overflow comes before the limits: "pmut 99" is cut to 17, while
  // "pmut 40000" is refused. A name is never read as a number, so "name 1e400" is stored as text.
  const Case cases[] = {
      {"pmut 11", Field::Pmut, 11},
      {"dex 25", Field::Dex, 25},
      {"str    12   ", Field::Str, 12},
      {" str 12", Field::None, 0, "", O::IllegalStatName},
      {"str 12.5", Field::Str, 12},
      {"str 13.5", Field::Str, 14},
      {"str -3", Field::Str, -3},
      {"str -2.5", Field::Str, -2},
      {"str 12.50000001", Field::Str, 12},
      {"str 1 2", Field::Str, 12},
      {"str 2e1", Field::Str, 20},
      {"str &h1F", Field::Str, 31},
      {"str &o17", Field::Str, 15},
      {"str &17", Field::Str, 15},
      {"str 7abc", Field::Str, 7},
      {"str abc", Field::Str, 0},
      {"str ", Field::Str, 0},
      {"str 12%", Field::Str, 12},
      {"str 1.5#", Field::Str, 2},
      {"str 2.5!", Field::Str, 2},
      {"str &HFFFF", Field::Str, -1},
      {"str -32768", Field::Str, -32768},
      {"str 32767", Field::Str, 32767},
      {"str -32768.5", Field::Str, -32768},
      {"Dex 25", Field::Dex, 25},
      {"dEX 25", Field::Dex, 25},
      {"con 3", Field::Con, 3},
      {"rr 4", Field::RR, 4},
      {"mr 5", Field::MR, 5},
      {"int 6", Field::Int, 6},
      {"int 1e-50", Field::Int, 0},
      {"hits 7", Field::Hits, 7},
      {"hitm 8", Field::Hitmax, 8},
      {"hitmax 40", Field::Hitmax, 40},
      {"experience 900", Field::Experience, 900},
      {"expe 123456789", Field::Experience, 123456792},
      {"expe 16777217", Field::Experience, 16777216},
      {"expe -2147483648", Field::Experience, -2147483648.0},
      {"expe &H7FFF0000", Field::Experience, 2147418112},
      {"times 3", Field::Time, 3},
      {"time 12.75", Field::Time, 12.75},
      {"time -1e-3", Field::Time, static_cast<double>(-1e-3f)},
      {"time 3e38", Field::Time, static_cast<double>(3e38f)},
      {"time ", Field::Time, 0},
      {"strength 10", Field::None, 0, "", O::IllegalStatName},
      {"xyz 5", Field::None, 0, "", O::IllegalStatName},
      {"str", Field::None, 0, "", O::IllegalStatName},
      {"str&h1F", Field::None, 0, "", O::IllegalStatName},
      {"str\t5", Field::None, 0, "", O::IllegalStatName},
      {"str\t 5", Field::None, 0, "", O::IllegalStatName},
      {"   ", Field::None, 0, "", O::IllegalStatName},
      {"s 5", Field::None, 0, "", O::IllegalStatName},
      {"pmut 0", Field::Pmut, 1},
      {"pmut 99", Field::Pmut, 17},
      {"pmut 17", Field::Pmut, 17},
      {"pmut -32768", Field::Pmut, 1},
      {"mmut -4", Field::Mmut, 1},
      {"mmut 20", Field::Mmut, 13},
      {"mmut 13", Field::Mmut, 13},
      {"name   John   Smith  ", Field::Name, 0, "John   Smith"},
      {"name 42", Field::Name, 0, "42"},
      {"name ", Field::Name, 0, ""},
      {"NAME Dex 25", Field::Name, 0, "Dex 25"},
      {"name 1e400", Field::Name, 0, "1e400"},
      {"name a\tb", Field::Name, 0, "a\tb"},
      // Values that do not fit: the field keeps its value.
      {"str 40000", Field::None, 0, "", O::Overflow},
      {"str -40000", Field::None, 0, "", O::Overflow},
      {"str 32767.5", Field::None, 0, "", O::Overflow},
      {"str 1e400", Field::None, 0, "", O::Overflow},
      {"dex &H10000", Field::None, 0, "", O::Overflow},
      {"hitm &H100000000", Field::None, 0, "", O::Overflow},
      {"pmut 40000", Field::None, 0, "", O::Overflow},
      {"expe 1e12", Field::None, 0, "", O::Overflow},
      {"expe 2147483647", Field::None, 0, "", O::Overflow},  // 2147483648 in single precision
      {"expe -1e10", Field::None, 0, "", O::Overflow},
      {"time 1e39", Field::None, 0, "", O::Overflow},
      {"time -1e39", Field::None, 0, "", O::Overflow},
      {"time 1e400", Field::None, 0, "", O::Overflow},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE("'" + test.line + "'");
    // Fresh records for each line, so that one case cannot hide or cause a difference in the next.
    CharacterRecord record = baseRecord();
    CharacterRecord expected = baseRecord();
    set(expected, test.field, test.value, test.text);
    EXPECT_EQ(applyStatCommand(record, test.line), test.outcome);
    // The whole record, byte for byte: the one field changed, nothing else.
    EXPECT_EQ(writeCharacter(record), writeCharacter(expected));
    if (test.field == Field::Time) {
      EXPECT_EQ(record.Time, expected.Time);
    }
  }
}

// The limits are applied even when the line itself is refused, overflows or is empty, and also
// when it edits another field.
TEST(StatCommands, RangeStepRunsAfterEveryCommand) {
  const std::string lines[] = {"xyz 5", "name Bob", "time 3", "str 1e400", "dex 9", "", "   "};
  for (const std::string& line : lines) {
    SCOPED_TRACE("'" + line + "'");
    CharacterRecord record = baseRecord();
    record.Pmut = 0;
    record.Mmut = 20;
    applyStatCommand(record, line);
    EXPECT_EQ(record.Pmut, 1);
    EXPECT_EQ(record.Mmut, 13);
    // The first pass had Pmut too low and Mmut too high; this one swaps the sides, so both ends of
    // both ranges are tried.
    record.Pmut = 18;
    record.Mmut = -1;
    applyStatCommand(record, line);
    EXPECT_EQ(record.Pmut, 17);
    EXPECT_EQ(record.Mmut, 1);
  }
}

// The keyword is what stands before the first space, and the value is the rest without its outer
// blanks.
TEST(StatCommands, LineSplitsAtTheFirstSpaceAndKeyIsFourUpperCaseLetters) {
  struct Case {
    std::string line;
    std::string keywordText;
    std::string valueText;
    std::string key;
  };
  // A line that starts with a space has an empty keyword and keeps "str 12" as its value. A line
  // without a space gives two empty parts, which is why a bare "str" is an illegal name. A tab
  // does not split, so it ends up inside the keyword.
  const Case cases[] = {
      {"dex 25", "dex", "25", "DEX"},
      {"experience   900  ", "experience", "900", "EXPE"},
      {"  str 12", "", "str 12", ""},
      {"nospace", "", "", ""},
      {"a\tb c", "a\tb", "c", "A\tB"},
      {"\xe9t\xe9 1", "\xe9t\xe9", "1", "\xe9T\xe9"},  // only a to z change case
      {"x y z", "x", "y z", "X"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE("'" + test.line + "'");
    const StatCommand command = splitCommand(test.line);
    EXPECT_EQ(command.keywordText, test.keywordText);
    EXPECT_EQ(command.valueText, test.valueText);
    EXPECT_EQ(commandKey(command.keywordText), test.key);
  }
}

TEST(StatCommands, KeywordTableIsInItsMatchingOrder) {
  const char* order[] = {"NAME", "STR",  "DEX",  "CON",  "RR",   "MR",  "INT",
                         "HITS", "HITM", "EXPE", "PMUT", "MMUT", "TIME"};
  // The sizes must agree before the loop, which indexes order by the size of statKeywords.
  ASSERT_EQ(statKeywords.size(), std::size(order));
  for (std::size_t k = 0; k < statKeywords.size(); ++k)
    EXPECT_EQ(statKeywords[k].keyword, order[k]);
}

// The edit loop through a Console reading piped lines.
class EditLoop : public ::testing::Test {
 protected:
  // Each call builds a new Console and a new log, and the old ones are destroyed on assignment, so
  // screens of an earlier run must be read before the next call. The record is not reset and
  // carries over from run to run.
  int run(std::vector<std::string> lines) {
    console_ = test_support::pipedConsole(std::move(lines), log_);
    return console_->run([this](console::Console& c) { editStats(c, record_); });
  }

  CharacterRecord record_ = baseRecord();
  // Not owned: it points at the output held by console_ and is valid only as long as that Console
  // lives.
  test_support::ScreenLog* log_ = nullptr;
  std::unique_ptr<console::Console> console_;
};

constexpr std::uint8_t kPromptAttribute = 0x1D;  // light magenta on blue

// A single empty line ends the loop at once, so exactly one wait is logged and it shows the
// untouched sheet with its prompt.
TEST_F(EditLoop, PromptStandsUnderTheSheetAndInputStartsAtRow8) {
  EXPECT_EQ(run({""}), 0);
  ASSERT_EQ(log_->waits.size(), 1u);
  const console::Screen& screen = log_->waits[0];
  EXPECT_EQ(rowText(screen, 1).substr(0, 15), "         Name: ");
  EXPECT_EQ(rowText(screen, 5),
            "         Enter stat followed by value (4 characters are sufficient)");
  EXPECT_EQ(rowText(screen, 6), "         For example, 'pmut 11' or 'dex 25'");
  EXPECT_EQ(rowText(screen, 7), "         Simply hitting Enter will end");
  for (int row = 5; row <= 7; ++row) EXPECT_EQ(screen.at(row, 10).attribute, kPromptAttribute);
  // The cursor waits one row below the three prompt lines, in the column where their text starts.
  EXPECT_EQ(screen.cursorRow(), 8);
  EXPECT_EQ(screen.cursorColumn(), 10);
  EXPECT_EQ(screen.attribute(), kPromptAttribute);
  EXPECT_EQ(rowText(screen, 14).substr(0, 37), "3. Heightened Strength     16. Quills");
}

TEST_F(EditLoop, SheetIsRedrawnWithTheEffectOfTheLastCommand) {
  EXPECT_EQ(run({"dex 25", "name Al", ""}), 0);
  // Two commands and the closing empty line make three waits; the empty line itself adds no screen
  // after it.
  ASSERT_EQ(log_->waits.size(), 3u);
  EXPECT_EQ(textAt(log_->waits[0], 2, 20, 7), "Dex:102");
  EXPECT_EQ(textAt(log_->waits[1], 2, 20, 7), "Dex: 25");
  EXPECT_EQ(textAt(log_->waits[2], 1, 10, 8), "Name: Al");
  // The label after the name keeps its column although the name is now shorter than "Base".
  EXPECT_EQ(textAt(log_->waits[2], 1, 39, 5), "Time:");
  EXPECT_EQ(record_.Dex, 25);
  EXPECT_EQ(record_.Name, "Al");
}

// The message is written over row 14, where the sheet has its list of powers, and stays while the
// loop waits. The next redraw removes it.
TEST_F(EditLoop, MessageStaysVisibleUntilTheNextLineIsEntered) {
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {{"xyz 5", "Illegal stat name"},
                        {"str 40000", "Overflow"},
                        {"strength 3", "Illegal stat name"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    // The previous case left Dex at 1, so the record is set back by hand.
    record_ = baseRecord();
    EXPECT_EQ(run({test.line, "dex 1", ""}), 0);
    ASSERT_EQ(log_->waits.size(), 3u);
    // The second wait follows the refused line, so this is the screen that carries the message.
    const console::Screen& shown = log_->waits[1];
    EXPECT_EQ(textAt(shown, 14, 10, test.message.size()), test.message);
    for (int c = 10; c < 10 + static_cast<int>(test.message.size()); ++c) {
      ASSERT_EQ(shown.at(14, c).attribute, kPromptAttribute) << c;
    }
    // Writing the message moves the cursor down to row 14; it has to be back at the input position
    // before the wait.
    EXPECT_EQ(shown.cursorRow(), 8);
    EXPECT_EQ(shown.cursorColumn(), 10);
    // The next line applied cleanly: the sheet is back to its power names.
    EXPECT_EQ(textAt(log_->waits[2], 14, 1, 22), "3. Heightened Strength");
    EXPECT_EQ(record_.Str, 101);
    EXPECT_EQ(record_.Dex, 1);
  }
}

TEST_F(EditLoop, EndsOnAnEmptyLineACarriageReturnOrTheEndOfInput) {
  // A line of only "\r" is what a pipe with CR LF line ends delivers for an empty line. The last
  // script has no closing line, so there the loop ends because the input runs out.
  const std::vector<std::vector<std::string>> scripts = {
      {"dex 30", ""}, {"dex 30", "\r"}, {"dex 30"}};
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.size());
    record_ = baseRecord();
    EXPECT_EQ(run(script), 0);
    EXPECT_EQ(record_.Dex, 30);
  }
}

// An empty line ends the loop before a command is applied, so the range step does not run and the
// sheet shows 0 and 40 as they are. This differs from calling applyStatCommand with an empty line,
// which does apply the limits.
TEST_F(EditLoop, OutOfRangeMutationsStayWhenTheFirstLineIsEmpty) {
  record_.Pmut = 0;
  record_.Mmut = 40;
  EXPECT_EQ(run({""}), 0);
  EXPECT_EQ(record_.Pmut, 0);
  EXPECT_EQ(record_.Mmut, 40);
  EXPECT_EQ(textAt(log_->waits[0], 4, 10, 20), "Pmut: 0      Mmut:40");

  // Mmut is still 40 from the first run, so both values are out of range again. The refused "xyz
  // 5" is then enough to bring them to 1 and 13.
  record_.Pmut = 0;
  EXPECT_EQ(run({"xyz 5", ""}), 0);
  EXPECT_EQ(record_.Pmut, 1);
  EXPECT_EQ(record_.Mmut, 13);
  // The log now belongs to the second run, and its second wait shows the corrected values.
  EXPECT_EQ(textAt(log_->waits[1], 4, 10, 20), "Pmut: 1      Mmut:13");
}

}  // namespace
}  // namespace sheetfix
