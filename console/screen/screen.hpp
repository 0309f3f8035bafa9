// The 80 x 25 text screen as plain data: cells of character code and colour
// attribute, the cursor, the colours, and the scrolling window (rows 1..24).
// All text output rules live here; nothing in this file touches a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/core/errors.hpp"

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr std::uint8_t kLineEnd = 13;  // carriage return
inline constexpr std::uint8_t kBlank = 32;

struct Cell {
  std::uint8_t code = kBlank;
  std::uint8_t attribute = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Attribute byte: bits 0-3 foreground AND 15, bits 4-6 background AND 7,
// bit 7 blink (foreground 16 or more).
constexpr std::uint8_t makeAttribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 15) | ((background & 7) << 4) |
                                   (foreground >= 16 ? 0x80 : 0));
}

// The columns of one row changed since the screen's changes were last
// taken: first..last, none where first > last.
struct ChangedColumns {
  int first = kColumns + 1;
  int last = 0;
  bool any() const { return first <= last; }
};

class Screen {
 public:
  Screen();
  // A copy counts as changed everywhere, with a token of its own: whoever
  // drew the original has not drawn it.
  Screen(const Screen& other);
  Screen& operator=(const Screen& other);

  // REQUIRES: 1 <= row <= kRows, 1 <= column <= kColumns.
  const Cell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }

  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int foregroundColor() const { return foreground_; }
  int backgroundColor() const { return background_; }
  std::uint8_t attribute() const { return attribute_; }
  // Bumped each time rows 1..24 scroll; the line editor's echo uses it to
  // follow its start position when the echo scrolls the screen.
  std::uint32_t scrollCount() const { return scrollCount_; }

  // Fill all rows with blanks in the current attribute; cursor to 1,1.
  void clearScreen();
  // Omitted values keep theirs. Foreground 0..31, background 0..15, else
  // fatal error 5.
  void setColor(std::optional<int> foreground, std::optional<int> background);
  // Omitted values keep theirs. Row 1..25, column 1..80, else fatal error 5.
  void moveCursor(std::optional<int> row, std::optional<int> column);
  // Both given: the per-cell drawing path, kept inline.
  void moveCursor(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) raiseFatal(kIllegalFunctionCall);
    cursorRow_ = row;
    cursorColumn_ = column;
  }
  // One character by the writing rules: store at the cursor and move right,
  // wrap after column 80, code 13 is a line end, scroll below row 24.
  void writeChar(std::uint8_t code);
  // Writes every byte with writeChar, no fit rule (templates, echo).
  void writeChars(std::string_view text);
  // The fit rule first (a text longer than the rest of the row starts on the
  // next row unless the cursor is in column 1), then the characters.
  void printText(std::string_view text);
  void printLine(std::string_view text);
  void tabToColumn(int n);
  void newLine() { writeChar(kLineEnd); }

  // Store a cell without moving the cursor (the line editor's echo).
  void setCell(int row, int column, Cell cell);

  // Which cells changed, for the one who draws the screen: a range of
  // columns per row since the changes were last taken. Taking them starts
  // the ranges again and gives a new token, so a drawer that finds another
  // token than the one it took knows it missed changes. Bookkeeping only,
  // so taking works on a const screen.
  const ChangedColumns& changedColumns(int row) const {
    return changed_[static_cast<std::size_t>(row - 1)];
  }
  std::uint64_t changeToken() const { return changeToken_; }
  void takeChanges() const;

 private:
  void lineFeed();
  void changed(int row, int column) {
    ChangedColumns& columns = changed_[static_cast<std::size_t>(row - 1)];
    if (column < columns.first) columns.first = column;
    if (column > columns.last) columns.last = column;
  }
  void changedRows(int first, int last);

  std::array<Cell, static_cast<std::size_t>(kRows* kColumns)> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = 7;
  std::uint32_t scrollCount_ = 0;
  mutable std::array<ChangedColumns, static_cast<std::size_t>(kRows)> changed_{};
  mutable std::uint64_t changeToken_ = 0;
};

// The screen as plain text: rows 1 to the last non-blank one, trailing blanks
// dropped, each row ended by '\n', glyphs as UTF-8 (or ASCII stand-ins).
std::string textFrame(const Screen& screen, bool utf8 = true);

}  // namespace console
