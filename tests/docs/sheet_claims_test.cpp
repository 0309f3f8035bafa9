// What the manual page says the character sheet shows of a long name and of
// the time after it, held to what the sheet draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "sheetfix/editor/character_sheet.hpp"

namespace {

std::string cells(const console::Screen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text += static_cast<char>(screen.at(row, column).code);
  }
  return text;
}

TEST(SheetClaims, ALongNamePushesTheTimeIntoRowTwoAsTheManualPageSays) {
  struct Case {
    int length;
    bool timeOnRowOne;     // "The time fits on row 1 after a name of up to 34"
    bool wholeValueShows;  // "after up to 43 characters the whole value still shows"
    bool someTimeShows;    // "after 44 to 52 only a part ..., after 53 or more nothing"
    bool nameOnRowTwo;     // "characters 66 to 74 show at the start of row 2"
  };
  const Case cases[] = {
      {1, true, true, true, false},     {34, true, true, true, false},
      {35, false, true, true, false},   {43, false, true, true, false},
      {44, false, false, true, false},  {52, false, false, true, false},
      {53, false, false, false, false}, {65, false, false, false, false},
      {66, false, false, false, true},  {80, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    console::Console console("SHEETFIX",
                             std::make_unique<console::LineScript>(std::vector<std::string>{}),
                             std::make_unique<console::NoOutput>());
    sheetfix::CharacterRecord record;
    record.Name = std::string(static_cast<std::size_t>(c.length), 'N');
    record.Time = 13.0f;
    sheetfix::drawCharacterSheet(console, record);
    const console::Screen& screen = console.screen();
    const std::string rowOne = cells(screen, 1, 1, console::kColumns);
    // What is left to see of row 1's text: row 1, and row 2 before the
    // stats that overwrite it from column 10.
    const std::string shown = rowOne + cells(screen, 2, 1, 9);
    const std::size_t nameEnd = 15 + static_cast<std::size_t>(c.length);
    const std::string afterName = nameEnd < shown.size() ? shown.substr(nameEnd) : "";
    EXPECT_EQ(cells(screen, 2, 10, 13), "Str:");
    EXPECT_EQ(rowOne.find("Time:   13") != std::string::npos, c.timeOnRowOne) << rowOne;
    EXPECT_EQ(afterName.find("13") != std::string::npos, c.wholeValueShows) << shown;
    EXPECT_EQ(afterName.find_first_not_of(' ') != std::string::npos, c.someTimeShows) << shown;
    EXPECT_EQ(screen.at(2, 1).code == 'N', c.nameOnRowTwo) << shown;
    if (c.nameOnRowTwo) {
      // Characters 66 to 74 of the name, no more.
      const auto onRowTwo = std::min<std::size_t>(static_cast<std::size_t>(c.length) - 65, 9);
      EXPECT_EQ(shown.substr(80, onRowTwo), std::string(onRowTwo, 'N'));
    }
  }
}

}  // namespace
