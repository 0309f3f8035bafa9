/*
 * Draws the character sheet on a console and checks the resulting screen cell by cell: text,
 * colours, cursor position and final colours. Each test changes a known record where needed,
 * passes it to draw and reads the screen back with rowText and textAt. Rows and columns count from
 * 1. The expected columns depend on the lengths of the values before them, so several tests choose
 * values that keep a row's layout fixed.
 */
#include "sheetfix/editor/character_sheet.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/text/format.hpp"
#include "tests/sheetfix/screen_log.hpp"

namespace sheetfix {
namespace {

using test_support::rowText;
using test_support::textAt;

// The low four bits hold the foreground colour and the next three the background, so 0x1B is
// colour 11 on colour 1.
constexpr std::uint8_t kStatAttribute = 0x1B;      // light cyan on blue
constexpr std::uint8_t kPhysicalAttribute = 0x19;  // light blue on blue
constexpr std::uint8_t kMentalAttribute = 0x12;    // green on blue

class CharacterSheet : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, so log_ already holds its null when
  // it is passed here. Declared after console_, its initialiser would run after this call and
  // overwrite whatever the call had stored in it.
  CharacterSheet() : console_(test_support::pipedConsole({}, log_)) {}

  // Tests that draw in a loop reuse one console, so each drawing starts on the screen the previous
  // one left and must cover it.
  const console::Screen& draw(const CharacterRecord& record) {
    drawCharacterSheet(*console_, record);
    return console_->screen();
  }

  static CharacterRecord knownRecord() {
    CharacterRecord r;
    r.Name = "Zorn";
    r.Time = 1234.5f;  // the template rounds a dropped 5 up
    r.Str = 12;
    r.Dex = 7;
    r.Con = -5;
    r.RR = 100;
    r.MR = 0;
    r.Int = 999;
    r.Hitmax = 40;
    r.Hits = -32768;
    r.Experience = 12345678;
    r.Pmut = 3;
    r.Mmut = 13;
    return r;
  }

  test_support::ScreenLog* log_ = nullptr;
  std::unique_ptr<console::Console> console_;
};

TEST_F(CharacterSheet, StatRowsShowTheRecordInTheirTemplates) {
  const console::Screen& screen = draw(knownRecord());
  EXPECT_EQ(rowText(screen, 1), "         Name: Zorn                     Time: 1235");
  EXPECT_EQ(rowText(screen, 2), "         Str: 12   Dex:  7   Con: -5   RR:100   MR:  0   Int:999");
  // Hits has a field of five columns and -32768 needs six, so the value is printed whole behind a
  // '%'. That takes seven columns and moves Experience from column 46 to 48.
  EXPECT_EQ(rowText(screen, 3),
            "         Hitmax:   40       Hits:%-32768       Experience:12345678");
  EXPECT_EQ(rowText(screen, 4), "         Pmut: 3      Mmut:13");
  for (int row = 1; row <= 4; ++row) {
    SCOPED_TRACE(row);
    for (int column = 1; column <= console::kColumns; ++column) {
      // Checks the blank cells too: the stat colours fill each of these rows up to the last
      // column.
      ASSERT_EQ(screen.at(row, column).attribute, kStatAttribute) << column;
    }
  }
  for (int row : {5, 6, 7, 8, 9, 10, 11, 25}) EXPECT_EQ(rowText(screen, row), "") << row;
}

TEST_F(CharacterSheet, PowerNamesStandInThreeColumnsInTheirColours) {
  struct Entry {
    int row;
    int column;
    const char* text;
    std::uint8_t attribute;
  };
  const Entry entries[] = {
      {12, 1, "1. Electrical Generation", kPhysicalAttribute},
      {13, 1, "2. Heightened Dexterity", kPhysicalAttribute},
      {14, 1, "3. Heightened Strength", kPhysicalAttribute},
      {15, 1, "4. Heightened Vision", kPhysicalAttribute},
      {16, 1, "5. Tough Exoskeleton", kPhysicalAttribute},
      {17, 1, "6. Sonic Attack", kPhysicalAttribute},
      {18, 1, "7. Blood Structure Change", kPhysicalAttribute},
      {19, 1, "8. Radiation Reflection", kPhysicalAttribute},
      {20, 1, "9. Laser Generation", kPhysicalAttribute},
      {21, 1, "10. Heightened Endurance", kPhysicalAttribute},
      {22, 1, "11. Foul Musk", kPhysicalAttribute},
      {23, 1, "12. Acidic Saliva", kPhysicalAttribute},
      {24, 1, "13. Poison Claws", kPhysicalAttribute},
      {12, 28, "14. Heightened Speed", kPhysicalAttribute},
      {13, 28, "15. Radiation Generation", kPhysicalAttribute},
      {14, 28, "16. Quills", kPhysicalAttribute},
      {15, 28, "17. Tenticles", kPhysicalAttribute},
      {12, 53, "1. Military Genius", kMentalAttribute},
      {13, 53, "2. Scientific Genius", kMentalAttribute},
      {14, 53, "3. Heightened Willpower", kMentalAttribute},
      {15, 53, "4. Mental Blast", kMentalAttribute},
      {16, 53, "5. Teleportation", kMentalAttribute},
      {17, 53, "6. Mental Healing", kMentalAttribute},
      {18, 53, "7. Force Field", kMentalAttribute},
      {19, 53, "8. Molecular Disruption", kMentalAttribute},
      {20, 53, "9. Life Leech", kMentalAttribute},
      {21, 53, "10. Invisibility", kMentalAttribute},
      {22, 53, "11. Cryogenics", kMentalAttribute},
      {23, 53, "12. Hypnosis", kMentalAttribute},
      {24, 53, "13. Psychokinesis", kMentalAttribute},
  };
  const console::Screen& screen = draw(knownRecord());
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.text);
    const std::string text = e.text;
    // Reads one cell more than the text and expects a blank there, so a longer name or a leftover
    // character is caught.
    EXPECT_EQ(textAt(screen, e.row, e.column, text.size() + 1), text + " ");
    for (int c = e.column; c < e.column + static_cast<int>(text.size()); ++c) {
      ASSERT_EQ(screen.at(e.row, c).attribute, e.attribute) << c;
    }
  }
  // The gaps before the next column are filled in the colour of the text
  // that came before them; the screen stays blue throughout.
  for (int row = 12; row <= 24; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      // The mask keeps only the background bits, and 0x10 is blue. The foreground is left open
      // because it differs between the columns.
      ASSERT_EQ(screen.at(row, column).attribute & 0x70, 0x10) << row << "," << column;
    }
  }
  EXPECT_EQ(screen.cursorRow(), 24);
  // The last entry, "13. Psychokinesis", has 17 characters from column 53, so the cursor rests at
  // column 70 of the same row, with no line break after the text.
  EXPECT_EQ(screen.cursorColumn(), 53 + 17);
  // Colours 2 on 1, those of the mental powers, stay set after the drawing because that column is
  // drawn last.
  EXPECT_EQ(screen.foregroundColor(), 2);
  EXPECT_EQ(screen.backgroundColor(), 1);
}

TEST_F(CharacterSheet, TimeLabelFollowsTheNameLength) {
  for (const std::string name : {"", "Bo", "ABCDEFGHIJ", "A name of twenty-five ch"}) {
    SCOPED_TRACE(name);
    CharacterRecord record = knownRecord();
    record.Name = name;
    const console::Screen& screen = draw(record);
    // The name starts at column 16 and 21 blanks follow it, so the label stands at 16 + length +
    // 21: column 37 for an empty name, 39 for "Bo".
    EXPECT_EQ(textAt(screen, 1, 37 + static_cast<int>(name.size()), 5), "Time:");
    EXPECT_EQ(textAt(screen, 1, 16, name.size()), name);
  }
}

TEST_F(CharacterSheet, LongNameWrapsAndTheSecondRowOverwritesIt) {
  CharacterRecord record = knownRecord();
  record.Name = std::string(40, 'N');
  const console::Screen& screen = draw(record);
  // Row 1: "Name: " at 10, the name at 16..55, 21 blanks, then "Time" up to
  // column 80; the ':' and the time field wrap to row 2.
  EXPECT_EQ(rowText(screen, 1),
            "         Name: " + std::string(40, 'N') + std::string(21, ' ') + "Time");
  // The second row's own text starts at column 10, so these nine cells still hold what wrapped:
  // the ':', the five-column time field and three blanks.
  EXPECT_EQ(textAt(screen, 2, 1, 9), ": 1235   ");
  EXPECT_EQ(textAt(screen, 2, 10, 7), "Str: 12");
  EXPECT_EQ(rowText(screen, 3),
            "         Hitmax:   40       Hits:%-32768       Experience:12345678");
}

TEST_F(CharacterSheet, ValuesShowByTheTemplateRules) {
  struct Case {
    const char* what;
    void (*set)(CharacterRecord&);
    int row;
    int column;
    const char* text;
  };
  // A value that fills its field exactly still fits, and a minus sign takes a column: in the three
  // columns of Str, 999 and -99 fit, while 1000 gets a '%' and pushes Dex two columns to the
  // right.
  const Case cases[] = {
      {"Pmut 0 shows 0", [](CharacterRecord& r) { r.Pmut = 0; }, 4, 10, "Pmut: 0 "},
      {"Pmut out of range shows as loaded", [](CharacterRecord& r) { r.Pmut = 99; }, 4, 10,
       "Pmut:99 "},
      {"Mmut below range", [](CharacterRecord& r) { r.Mmut = -4; }, 4, 23, "Mmut:-4"},
      {"Str 1000 overflows its field", [](CharacterRecord& r) { r.Str = 1000; }, 2, 10,
       "Str:%1000   Dex:"},
      {"Str 999 fits", [](CharacterRecord& r) { r.Str = 999; }, 2, 10, "Str:999   Dex:"},
      {"Str -99 fits", [](CharacterRecord& r) { r.Str = -99; }, 2, 10, "Str:-99   Dex:"},
      {"Experience of 8 digits fits", [](CharacterRecord& r) { r.Experience = 99999999; }, 3, 46,
       "Experience:99999999"},
      {"Experience of 9 digits overflows", [](CharacterRecord& r) { r.Experience = 123456789; }, 3,
       46, "Experience:%123456789"},
      {"Time rounds to a whole number", [](CharacterRecord& r) { r.Time = 12.75f; }, 1, 37,
       "Time:   13"},
      {"Time of 0", [](CharacterRecord& r) { r.Time = 0.0f; }, 1, 37, "Time:    0"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    CharacterRecord record = knownRecord();
    // With an empty name the Time label stands at column 37, as the two Time rows expect.
    record.Name.clear();
    record.Hits = 10;  // so row 3 keeps its columns
    test.set(record);
    const std::string text = test.text;
    EXPECT_EQ(textAt(draw(record), test.row, test.column, text.size()), text);
  }
}

TEST_F(CharacterSheet, DrawingChangesNothingInTheRecord) {
  const CharacterRecord record = knownRecord();
  // Written bytes let one comparison cover many fields at once; a change to a field that the save
  // itself overwrites would not show.
  const auto before = writeCharacter(record);
  draw(record);
  EXPECT_EQ(writeCharacter(record), before);
}

}  // namespace
}  // namespace sheetfix
