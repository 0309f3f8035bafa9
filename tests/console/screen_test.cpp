/*
 * Exercises Screen, a grid of 25 rows by 80 columns that holds a character code and a colour
 * attribute in each cell. The tests drive it through its cursor, colour and writing calls, then
 * read the result back through at(), the cursor getters or textFrame. Rows 1 to 24 form a window
 * that scrolls, while row 25 stays put. The later tests follow the change marks: takeChanges
 * clears them, writing sets them again, and changedRows turns them into text that can be compared.
 * Each test, and each table case, begins with a fresh Screen, so no state passes between them.
 */
#include "console/screen/screen.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/core/errors.hpp"

#include "tests/console/test_support.hpp"

namespace console {
namespace {

using namespace test_support;

// Goes over the whole grid, so a comparison with an exact count catches cells that were missed as
// well as cells that were written by mistake.
int cellsWithAttribute(const Screen& screen, std::uint8_t attribute) {
  int count = 0;
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      if (screen.at(row, column).attribute == attribute) ++count;
  return count;
}

// Writes a distinct letter in column 1 of every row without moving the cursor.
void labelRows(Screen& screen) {
  // Row 1 gets A and row 25 gets Y, so after a scroll the letter in column 1 tells which row the
  // contents came from. The attribute is 7, the same as on a new screen.
  for (int row = 1; row <= kRows; ++row)
    screen.setCell(row, 1, Cell{static_cast<std::uint8_t>('A' + row - 1), 7});
}

// The blank cells already carry attribute 7, so a blank is a stored cell with a colour. textFrame
// drops blanks and empty rows, which is why the whole frame is an empty string.
TEST(ScreenTest, NewScreenIsBlankWhiteOnBlackWithCursorHome) {
  Screen screen;
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.foregroundColor(), 7);
  EXPECT_EQ(screen.backgroundColor(), 0);
  EXPECT_EQ(screen.attribute(), 7);
  EXPECT_EQ(cellsWithAttribute(screen, 7), kRows * kColumns);
  EXPECT_EQ(screen.at(13, 40), (Cell{kBlank, 7}));
  EXPECT_EQ(textFrame(screen), "");
}

TEST(ScreenTest, ColourNumbersMakeTheAttributeByte) {
  struct Case {
    int foreground;
    int background;
    std::uint8_t attribute;
  };
  // The low four bits are the foreground modulo 16, the next three the background modulo 8, and
  // the top bit is set for foregrounds 16 to 31. For 30 on 1, 30 is 16 + 14, giving 0x80 + 0x10 +
  // 0x0E = 0x9E.
  const Case cases[] = {
      {30, 1, 0x9E},  // blinking yellow on blue
      {14, 1, 0x1E}, {7, 0, 0x07},  {0, 7, 0x70}, {15, 0, 0x0F},
      {16, 0, 0x80}, {31, 7, 0xFF}, {7, 8, 0x07},  // a background of 8..15 shows as background - 8
      {1, 15, 0x71}, {8, 9, 0x18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fg " << c.foreground << " bg " << c.background);
    Screen screen;
    screen.setColor(c.foreground, c.background);
    EXPECT_EQ(screen.attribute(), c.attribute);
    // The getters return the numbers as they were given, not as folded into the byte: background
    // 15 reads back as 15 although the attribute 0x71 holds 7.
    EXPECT_EQ(screen.foregroundColor(), c.foreground);
    EXPECT_EQ(screen.backgroundColor(), c.background);
    screen.writeChar('x');
    EXPECT_EQ(screen.at(1, 1), (Cell{'x', c.attribute}));
  }
}

TEST(ScreenTest, ColourOutOfRangeIsIllegalFunctionCallAndKeepsTheColours) {
  struct Case {
    std::optional<int> foreground;
    std::optional<int> background;
  };
  // A bad value is tried beside a valid one and beside an omitted one. In {0, 16} the foreground
  // is valid and differs from 14, so storing it before the background is checked would show up
  // below.
  const Case cases[] = {{32, 0}, {-1, 0}, {0, 16}, {0, -1}, {32, std::nullopt}, {std::nullopt, 16}};
  for (const Case& c : cases) {
    // 99 stands for an omitted colour in the trace; it is outside both ranges and is not a value
    // of any case.
    SCOPED_TRACE(testing::Message()
                 << "fg " << c.foreground.value_or(99) << " bg " << c.background.value_or(99));
    Screen screen;
    screen.setColor(14, 1);
    EXPECT_EQ(fatalNumber([&] { screen.setColor(c.foreground, c.background); }),
              kIllegalFunctionCall);
    EXPECT_EQ(screen.foregroundColor(), 14);
    EXPECT_EQ(screen.backgroundColor(), 1);
    EXPECT_EQ(screen.attribute(), 0x1E);
  }
}

// The attribute must be rebuilt from the kept half and the new half: 14 with 2 gives 0x2E, then 3
// with the kept 2 gives 0x23.
TEST(ScreenTest, OmittedColourKeepsItsValue) {
  Screen screen;
  screen.setColor(14, 1);
  screen.setColor(std::nullopt, 2);
  EXPECT_EQ(screen.foregroundColor(), 14);
  EXPECT_EQ(screen.backgroundColor(), 2);
  EXPECT_EQ(screen.attribute(), 0x2E);
  screen.setColor(3, std::nullopt);
  EXPECT_EQ(screen.foregroundColor(), 3);
  EXPECT_EQ(screen.backgroundColor(), 2);
  EXPECT_EQ(screen.attribute(), 0x23);
}

// The attribute is stored with the cell at the time of writing. Setting a colour affects later
// writes and leaves cells already on the screen as they are.
TEST(ScreenTest, CellsKeepTheirColoursWhenTheColourChanges) {
  Screen screen;
  screen.setColor(14, 1);
  screen.writeChar('a');
  screen.setColor(10, 0);
  screen.writeChar('b');
  EXPECT_EQ(screen.at(1, 1), (Cell{'a', 0x1E}));
  EXPECT_EQ(screen.at(1, 2), (Cell{'b', 0x0A}));
}

TEST(ScreenTest, MoveCursorAcceptsTheWholeScreenAndNothingElse) {
  // Each edge and its neighbour outside, every row with every column, and
  // each coordinate alone with the other omitted. Both overloads: the one
  // with optional values (the programs' calls) and the inline drawing one.
  const int rows[] = {0, 1, 25, 26, -3};
  const int columns[] = {0, 1, 80, 81, 255};
  // Both ends count as inside, because rows and columns are numbered from 1 up to the last one.
  const auto inRange = [](int value, int last) { return value >= 1 && value <= last; };
  struct Call {
    std::optional<int> row;
    std::optional<int> column;
    bool accepted;
  };
  std::vector<Call> calls;
  for (const int row : rows) {
    for (const int column : columns)
      calls.push_back({row, column, inRange(row, kRows) && inRange(column, kColumns)});
    // With the column omitted, the row alone decides whether the call is accepted; the loop below
    // does the same for columns. Together that makes 25 pairs and 10 single coordinates.
    calls.push_back({row, std::nullopt, inRange(row, kRows)});
  }
  for (const int column : columns)
    calls.push_back({std::nullopt, column, inRange(column, kColumns)});

  for (const Call& call : calls) {
    for (const bool inlineOverload : {false, true}) {
      // The inline overload takes plain numbers, so a call with an omitted coordinate has no form
      // there, and dereferencing the empty optional would be undefined.
      if (inlineOverload && !(call.row && call.column)) continue;
      SCOPED_TRACE(testing::Message()
                   << "row " << (call.row ? std::to_string(*call.row) : "omitted") << " column "
                   << (call.column ? std::to_string(*call.column) : "omitted")
                   << (inlineOverload ? ", inline" : ""));
      Screen screen;
      // Neither 3 nor 7 is among the coordinates tried, so a cursor that stays here cannot be
      // confused with one that moved.
      screen.moveCursor(3, 7);
      const int number = fatalNumber([&] {
        if (inlineOverload) {
          screen.moveCursor(*call.row, *call.column);
        } else {
          screen.moveCursor(call.row, call.column);
        }
      });
      if (call.accepted) {
        // fatalNumber gives -1 when the call raises no fatal error.
        EXPECT_EQ(number, -1);
        EXPECT_EQ(screen.cursorRow(), call.row.value_or(3));
        EXPECT_EQ(screen.cursorColumn(), call.column.value_or(7));
      } else {
        // Both coordinates must be unchanged even if just one was bad: row 1 with column 81 may
        // not leave the cursor on row 1.
        EXPECT_EQ(number, kIllegalFunctionCall);
        EXPECT_EQ(screen.cursorRow(), 3);
        EXPECT_EQ(screen.cursorColumn(), 7);
      }
    }
  }
}

TEST(ScreenTest, OmittedCursorCoordinateKeepsItsValue) {
  Screen screen;
  screen.moveCursor(10, 20);
  screen.moveCursor(std::nullopt, 5);
  EXPECT_EQ(screen.cursorRow(), 10);
  EXPECT_EQ(screen.cursorColumn(), 5);
  screen.moveCursor(12, std::nullopt);
  EXPECT_EQ(screen.cursorRow(), 12);
  EXPECT_EQ(screen.cursorColumn(), 5);
}

// A and B take columns 79 and 80, and C goes to column 1 of row 4, which leaves the cursor on
// column 2.
TEST(ScreenTest, WritingPastColumnEightyWrapsToTheNextRow) {
  Screen screen;
  screen.moveCursor(3, 79);
  screen.writeChars("ABC");
  EXPECT_EQ(screen.at(3, 79).code, 'A');
  EXPECT_EQ(screen.at(3, 80).code, 'B');
  EXPECT_EQ(screen.at(4, 1).code, 'C');
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.cursorColumn(), 2);
}

// The wrap happens as soon as column 80 is filled, not when the next character arrives, so the
// cursor never rests past the edge.
TEST(ScreenTest, FillingColumnEightyLeavesTheCursorAtTheNextRowStart) {
  Screen screen;
  screen.moveCursor(5, 80);
  screen.writeChar('Z');
  EXPECT_EQ(screen.at(5, 80).code, 'Z');
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenTest, OnlyCarriageReturnIsALineEnd) {
  Screen screen;
  screen.moveCursor(2, 10);
  // These codes include ones that act as controls elsewhere, such as 7, 10 and 12. Here each is
  // stored as a glyph and takes one column: seven codes from column 10 leave the cursor on 17.
  const std::uint8_t glyphs[] = {0, 7, 10, 12, 14, 255, 219};
  for (std::uint8_t code : glyphs) screen.writeChar(code);
  for (std::size_t i = 0; i < std::size(glyphs); ++i) {
    SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(glyphs[i]));
    EXPECT_EQ(screen.at(2, 10 + static_cast<int>(i)).code, glyphs[i]);
  }
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 17);
  screen.writeChar(kLineEnd);
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 1);
  // The line end moves the cursor and stores nothing in the cell where it was written.
  EXPECT_EQ(screen.at(2, 17).code, kBlank);
}

// The letters B to X move up into rows 1 to 23, row 24 becomes empty, and Y remains on row 25. The
// cursor stays on row 24 because the text moved instead.
TEST(ScreenTest, LineEndOnRowTwentyFourScrollsTheWindowButNotRowTwentyFive) {
  Screen screen;
  labelRows(screen);
  screen.moveCursor(24, 5);
  screen.newLine();
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.scrollCount(), 1u);
  EXPECT_EQ(textFrame(screen),
            "B\nC\nD\nE\nF\nG\nH\nI\nJ\nK\nL\nM\nN\nO\nP\nQ\nR\nS\nT\nU\nV\nW\nX\n"
            "\n"
            "Y\n");
}

// Filling (24, 80) with y scrolls at once, so y ends up at (23, 80) and z opens the new row 24.
TEST(ScreenTest, WrapOnRowTwentyFourScrollsAndContinuesOnTheNewRow) {
  Screen screen;
  labelRows(screen);
  screen.moveCursor(24, 80);
  screen.writeChars("yz");
  EXPECT_EQ(screen.scrollCount(), 1u);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 2);
  EXPECT_EQ(screen.at(23, 1).code, 'X');
  EXPECT_EQ(screen.at(23, 80).code, 'y');
  EXPECT_EQ(screen.at(24, 1).code, 'z');
  EXPECT_EQ(screen.at(1, 1).code, 'B');
  EXPECT_EQ(screen.at(25, 1).code, 'Y');
}

TEST(ScreenTest, ScrollFillsTheNewRowInTheCurrentAttribute) {
  Screen screen;
  screen.moveCursor(24, 1);
  screen.writeChars("old");
  // The colour changes after the text is written, so the old row and the row brought in by the
  // scroll have different attributes.
  screen.setColor(14, 1);
  screen.newLine();
  for (int column = 1; column <= kColumns; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(screen.at(24, column), (Cell{kBlank, 0x1E}));
    EXPECT_EQ(screen.at(25, column), (Cell{kBlank, 7}));
  }
  EXPECT_EQ(screen.at(23, 1), (Cell{'o', 7}));
  // Exactly one row's worth of cells has the new colour; the rows that moved up kept theirs.
  EXPECT_EQ(cellsWithAttribute(screen, 0x1E), kColumns);
}

// From row 20, four line ends reach row 24 and the remaining six scroll once each.
TEST(ScreenTest, EveryScrollIsCounted) {
  Screen screen;
  screen.moveCursor(20, 1);
  for (int i = 0; i < 10; ++i) screen.newLine();
  EXPECT_EQ(screen.scrollCount(), 6u);
  EXPECT_EQ(screen.cursorRow(), 24);
}

// Row 25 lies outside the scrolling window. A wrap or a line end there goes back to column 1 of
// the same row, so the next text overwrites it.
TEST(ScreenTest, LineEndOrWrapOnRowTwentyFiveStaysOnThatRowWithoutScrolling) {
  Screen screen;
  labelRows(screen);
  screen.moveCursor(25, 80);
  screen.writeChar('!');
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
  screen.moveCursor(25, 10);
  screen.newLine();
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.scrollCount(), 0u);
  EXPECT_EQ(screen.at(1, 1).code, 'A');
  EXPECT_EQ(screen.at(25, 80).code, '!');
}

TEST(ScreenTest, PrintTextMovesATextThatDoesNotFitToTheNextRow) {
  struct Case {
    int startColumn;
    std::size_t length;
    int firstRow;  // where the first character lands
    int firstColumn;
    int endRow;  // cursor afterwards
    int endColumn;
  };
  // The room is 80 - column + 1, so column 71 leaves 10. A longer text first gets a line end,
  // unless it already starts in column 1. From column 2, 85 characters exceed the room of 79: they
  // start on row 6, fill it, and put 5 on row 7, with the cursor on column 6.
  const Case cases[] = {
      {71, 10, 5, 71, 6, 1},  // exactly the room left: stays
      {71, 11, 6, 1, 6, 12},  // one more than the room: next row first
      {80, 1, 5, 80, 6, 1},  {80, 2, 6, 1, 6, 3}, {1, 80, 5, 1, 6, 1},  // a full row from column 1
      {1, 85, 5, 1, 6, 6},    // longer than a row from column 1: wraps
      {2, 85, 6, 1, 7, 6},    // longer than a row elsewhere: next row, then wraps
      {40, 0, 5, 40, 5, 40},  // nothing to write
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.startColumn << " length " << c.length);
    Screen screen;
    screen.moveCursor(5, c.startColumn);
    std::string text(c.length, 'x');
    // A distinct first letter shows where the text began, since the other characters are all
    // alike. The check guards the empty text, which has no first character to change.
    if (!text.empty()) text[0] = 'F';
    screen.printText(text);
    if (!text.empty()) {
      EXPECT_EQ(screen.at(c.firstRow, c.firstColumn).code, 'F');
    }
    EXPECT_EQ(screen.cursorRow(), c.endRow);
    EXPECT_EQ(screen.cursorColumn(), c.endColumn);
  }
}

// Columns 75 to 80 take six characters and the other four go to row 2. printText would have moved
// all ten, since ten do not fit in six columns.
TEST(ScreenTest, WriteCharsWrapsWithoutTheFitRule) {
  Screen screen;
  screen.moveCursor(1, 75);
  screen.writeChars("0123456789");
  EXPECT_EQ(textFrame(screen), std::string(74, ' ') + "012345\n6789\n");
}

// printLine leaves the cursor in column 1 of the next row, where the following printText carries
// on.
TEST(ScreenTest, PrintLineEndsTheLine) {
  Screen screen;
  screen.moveCursor(4, 10);
  screen.printLine("Hello");
  screen.printText("World");
  EXPECT_EQ(textFrame(screen), "\n\n\n         Hello\nWorld\n");
  EXPECT_EQ(screen.cursorRow(), 5);
  EXPECT_EQ(screen.cursorColumn(), 6);
}

TEST(ScreenTest, TabToColumnWritesBlanksUpToTheTarget) {
  struct Case {
    int startColumn;
    int n;
    int blanks;    // blanks written in the current attribute
    int rowsDown;  // line ends written
    int endColumn;
  };
  // Targets above 80 count on from column 1 again, so 100 means column 20 and takes 19 blanks from
  // column 1. A target left of the cursor is reached on the next row: from 5, a target of 0 counts
  // as 1 and needs a line end but no blanks.
  const Case cases[] = {
      {30, 28, 27, 1, 28},  // right of the target: line end, then 27 blanks
      {1, 28, 27, 0, 28},  {20, 28, 8, 0, 28}, {28, 28, 0, 0, 28},  // already there: nothing
      {1, 0, 0, 0, 1},                                              // below 1 counts as 1
      {1, -7, 0, 0, 1},    {5, 0, 0, 1, 1},    {1, 81, 0, 0, 1},    // 81 wraps to column 1
      {1, 100, 19, 0, 20}, {1, 80, 79, 0, 80}, {80, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.startColumn << " tab " << c.n);
    Screen screen;
    screen.moveCursor(10, c.startColumn);
    // Moving the cursor and setting the colour write no cells, so the cells found with 0x1E are
    // exactly the blanks written by the tab.
    screen.setColor(14, 1);
    screen.tabToColumn(c.n);
    EXPECT_EQ(screen.cursorRow(), 10 + c.rowsDown);
    EXPECT_EQ(screen.cursorColumn(), c.endColumn);
    EXPECT_EQ(cellsWithAttribute(screen, 0x1E), c.blanks);
    if (c.blanks > 0) {
      // The last blank is just left of the cursor. Without blanks the cursor may be in column 1,
      // and the column before it does not exist.
      EXPECT_EQ(screen.at(10 + c.rowsDown, c.endColumn - 1), (Cell{kBlank, 0x1E}));
    }
  }
}

// The tab writes over columns 2 to 4 rather than skipping them, and stops before the target
// column, so e survives.
TEST(ScreenTest, TabOverwritesWithBlanks) {
  Screen screen;
  screen.writeChars("abcdef");
  screen.moveCursor(1, 2);
  screen.tabToColumn(5);
  EXPECT_EQ(textFrame(screen), "a   ef\n");
}

TEST(ScreenTest, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
  Screen screen;
  screen.moveCursor(12, 12);
  screen.writeChars("text");
  // Colour 2 on 1 gives 0x12, unlike the 7 of a new screen, so the count shows that clearing
  // recoloured the whole grid, row 25 included.
  screen.setColor(2, 1);
  screen.clearScreen();
  EXPECT_EQ(cellsWithAttribute(screen, 0x12), kRows * kColumns);
  EXPECT_EQ(screen.at(12, 12), (Cell{kBlank, 0x12}));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(textFrame(screen), "");
}

TEST(ScreenTest, SetCellStoresWithoutMovingTheCursor) {
  Screen screen;
  screen.moveCursor(3, 3);
  // The cell brings its own attribute, here 0x4F, and the current colour of the screen plays no
  // part.
  screen.setCell(7, 9, Cell{'q', 0x4F});
  EXPECT_EQ(screen.at(7, 9), (Cell{'q', 0x4F}));
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 3);
}

// The changed columns of each row, as "row:first-last" for the rows with any.
std::string changedRows(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    const ChangedColumns& columns = screen.changedColumns(row);
    // A row without changes has no meaningful first and last column, so it is left out.
    if (!columns.any()) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(row) + ":" + std::to_string(columns.first) + "-" +
            std::to_string(columns.last);
  }
  return text;
}

// The expected text of changedRows for full rows, in the same form: allRows(1, 2) is "1:1-80
// 2:1-80".
std::string allRows(int first, int last) {
  std::string text;
  for (int row = first; row <= last; ++row)
    text += (text.empty() ? "" : " ") + std::to_string(row) + ":1-80";
  return text;
}

TEST(ScreenTest, EachWayOfWritingMarksTheColumnsItChanged) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
    std::string expected;
  };
  // A row keeps one span rather than a list of cells, so writing columns 70 and 5 reports 5-70
  // with the untouched cells between. A tab from 3 to 8 marks the blanks in 3 to 7, and a scroll
  // marks the 24 rows of the window in full.
  const Case cases[] = {
      {"nothing", [](Screen&) {}, ""},
      {"cursor moved", [](Screen& s) { s.moveCursor(9, 9); }, ""},
      {"colour set", [](Screen& s) { s.setColor(14, 1); }, ""},
      {"one cell",
       [](Screen& s) {
         s.setCell(12, 40, Cell{'x', 7});
       },
       "12:40-40"},
      {"two cells of a row",
       [](Screen& s) {
         s.setCell(3, 70, Cell{'x', 7});
         s.setCell(3, 5, Cell{'y', 7});
       },
       "3:5-70"},
      {"text across a row end",
       [](Screen& s) {
         s.moveCursor(4, 79);
         s.writeChars("abc");
       },
       "4:79-80 5:1-1"},
      {"line end alone", [](Screen& s) { s.newLine(); }, ""},
      {"tab",
       [](Screen& s) {
         s.moveCursor(6, 3);
         s.tabToColumn(8);
       },
       "6:3-7"},
      {"scroll",
       [](Screen& s) {
         s.moveCursor(24, 1);
         s.newLine();
       },
       allRows(1, 24)},
      {"row 25 does not scroll",
       [](Screen& s) {
         s.moveCursor(25, 80);
         s.writeChar('z');
       },
       "25:80-80"},
      {"clear", [](Screen& s) { s.clearScreen(); }, allRows(1, 25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    EXPECT_EQ(changedRows(screen), allRows(1, 25));  // a new screen was never drawn
    // The marks of a new screen cover everything and would hide what the case changes, so they are
    // taken first.
    screen.takeChanges();
    EXPECT_EQ(changedRows(screen), "");
    c.change(screen);
    EXPECT_EQ(changedRows(screen), c.expected);
  }
}

// The token names the last taking of changes. A reader that remembers it can tell whether the
// marks are counted from its own taking or from another one.
TEST(ScreenTest, TakingChangesGivesANewTokenAndACopyCountsAsChangedEverywhere) {
  Screen screen;
  screen.takeChanges();
  const std::uint64_t taken = screen.changeToken();
  screen.setCell(2, 2, Cell{'x', 7});
  EXPECT_EQ(screen.changeToken(), taken);  // writing keeps the token
  screen.takeChanges();
  EXPECT_NE(screen.changeToken(), taken);

  Screen copy = screen;
  EXPECT_NE(copy.changeToken(), screen.changeToken());
  EXPECT_EQ(changedRows(copy), allRows(1, 25));
  // Clearing the copy's marks first proves that the assignment itself sets them again, rather than
  // leaving the ones from the copy construction.
  copy.takeChanges();
  copy = screen;
  EXPECT_EQ(changedRows(copy), allRows(1, 25));
  EXPECT_EQ(copy.at(2, 2), (Cell{'x', 7}));
}

TEST(TextFrameTest, DropsTrailingBlanksAndRowsAfterTheLastText) {
  Screen screen;
  screen.writeChars("AB  ");
  screen.moveCursor(3, 5);
  screen.writeChar('C');
  screen.setCell(4, 10, Cell{0, 7});  // code 0 shows as a blank
  // A zero code after the last visible character is trimmed like a space, so row 3 still ends at
  // C, and row 4, which holds nothing else, disappears.
  screen.setCell(3, 20, Cell{0, 7});
  EXPECT_EQ(textFrame(screen), "AB\n\n    C\n");
}

TEST(TextFrameTest, CodeZeroInsideARowShowsAsABlank) {
  Screen screen;
  screen.writeChar('a');
  screen.writeChar(0);
  screen.writeChar('b');
  EXPECT_EQ(textFrame(screen), "a b\n");
}

TEST(TextFrameTest, GlyphsAsUtf8OrAsciiStandIns) {
  Screen screen;
  screen.writeChar(219);
  screen.writeChar(250);
  screen.writeChar('x');
  screen.moveCursor(25, 80);
  // The last cell of the screen can be filled without a scroll, so the first row is still there to
  // compare.
  screen.writeChar(219);
  // Blanks before a glyph are kept, so row 25 has 79 of them, and the empty rows 2 to 24 give 23
  // line ends.
  const std::string blanks79(79, ' ');
  EXPECT_EQ(textFrame(screen, true),
            "\u2588\u00B7x\n" + std::string(23, '\n') + blanks79 + "\u2588\n");
  EXPECT_EQ(textFrame(screen, false), "#.x\n" + std::string(23, '\n') + blanks79 + "#\n");
}

}  // namespace
}  // namespace console
