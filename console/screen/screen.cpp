/*
 * Carries out the writing rules of the screen model on a flat array of cells and renders that
 * array as plain text. Text output funnels through writeChar, which stores a cell, advances the
 * cursor and hands line ends and wraps to lineFeed, where scrolling happens. Code that alters
 * cells also widens the changed columns of the rows it touches, so a drawer can skip the rest.
 * Colour changes affect only cells written later.
 */
#include "console/screen/screen.hpp"

#include <algorithm>
#include <atomic>

#include "console/text/cp437.hpp"
#include "console/core/errors.hpp"

namespace console {
namespace {

constexpr int kScrollTop = 1;
constexpr int kScrollBottom = kRows - 1;

constexpr std::size_t cellIndex(int row, int column) {
  return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
}

// Counts from 1 and is atomic, so screens made on different threads still get different tokens.
std::uint64_t freshToken() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

Screen::Screen() : changeToken_(freshToken()) { changedRows(1, kRows); }

Screen::Screen(const Screen& other)
    : cells_(other.cells_),
      cursorRow_(other.cursorRow_),
      cursorColumn_(other.cursorColumn_),
      foreground_(other.foreground_),
      background_(other.background_),
      attribute_(other.attribute_),
      scrollCount_(other.scrollCount_),
      changeToken_(freshToken()) {
  changedRows(1, kRows);
}

Screen& Screen::operator=(const Screen& other) {
  // Self-assignment must leave the token and ranges alone, or a drawer would repaint an unchanged
  // screen.
  if (this == &other) return *this;
  cells_ = other.cells_;
  cursorRow_ = other.cursorRow_;
  cursorColumn_ = other.cursorColumn_;
  foreground_ = other.foreground_;
  background_ = other.background_;
  attribute_ = other.attribute_;
  scrollCount_ = other.scrollCount_;
  changeToken_ = freshToken();
  changedRows(1, kRows);
  return *this;
}

void Screen::takeChanges() const {
  changed_.fill(ChangedColumns{});
  changeToken_ = freshToken();
}

void Screen::changedRows(int first, int last) {
  for (int row = first; row <= last; ++row) {
    changed_[static_cast<std::size_t>(row - 1)] = ChangedColumns{1, kColumns};
  }
}

void Screen::clearScreen() {
  cells_.fill(Cell{kBlank, attribute_});
  changedRows(1, kRows);
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void Screen::setColor(std::optional<int> foreground, std::optional<int> background) {
  const int fg = foreground.value_or(foreground_);
  const int bg = background.value_or(background_);
  // Both values are checked before either is stored, so a rejected call leaves the colours as they
  // were.
  if (fg < 0 || fg > 31 || bg < 0 || bg > 15) raiseFatal(kIllegalFunctionCall);
  foreground_ = fg;
  background_ = bg;
  // background_ keeps 8..15 as given, but the attribute holds three bits of it: background 9 is
  // drawn as 1.
  attribute_ = makeAttribute(fg, bg);
}

void Screen::moveCursor(std::optional<int> row, std::optional<int> column) {
  const int r = row.value_or(cursorRow_);
  const int c = column.value_or(cursorColumn_);
  if (r < 1 || r > kRows || c < 1 || c > kColumns) raiseFatal(kIllegalFunctionCall);
  cursorRow_ = r;
  cursorColumn_ = c;
}

void Screen::writeChar(std::uint8_t code) {
  if (code != kLineEnd) {
    cells_[cellIndex(cursorRow_, cursorColumn_)] = Cell{code, attribute_};
    changed(cursorRow_, cursorColumn_);
    // Column 80 wraps at once, so the cursor never rests at 81.
    if (++cursorColumn_ <= kColumns) return;
  }
  lineFeed();
}

void Screen::lineFeed() {
  cursorColumn_ = 1;
  // Row 25 lies outside the scrolling window and nothing is below it: a line
  // end or wrap there returns to column 1 of the same row and scrolls nothing.
  if (cursorRow_ > kScrollBottom) return;
  if (cursorRow_ < kScrollBottom) {
    ++cursorRow_;
    return;
  }
  auto first = cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(kScrollTop, 1));
  auto second = first + kColumns;
  auto pastBottom = cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(kScrollBottom + 1, 1));
  // The ranges overlap; a forward copy is right because the destination starts before the source.
  // Row 25 begins at pastBottom and stays put.
  std::copy(second, pastBottom, first);
  std::fill(pastBottom - kColumns, pastBottom, Cell{kBlank, attribute_});
  changedRows(kScrollTop, kScrollBottom);
  ++scrollCount_;
}

void Screen::writeChars(std::string_view text) {
  for (char ch : text) writeChar(static_cast<std::uint8_t>(ch));
}

void Screen::printText(std::string_view text) {
  // The cursor's own column counts: at column 71 there is room for 10, so 11 characters start a
  // new row.
  const auto room = static_cast<std::size_t>(kColumns - cursorColumn_ + 1);
  if (text.size() > room && cursorColumn_ != 1) newLine();
  writeChars(text);
}

void Screen::printLine(std::string_view text) {
  printText(text);
  // Text that ends in column 80 has already wrapped, so this leaves an empty row after it.
  newLine();
}

void Screen::tabToColumn(int n) {
  // Wraps into 1..80: 80 stays 80, 81 becomes 1, and zero or less becomes 1.
  const int target = (std::max(n, 1) - 1) % kColumns + 1;
  if (cursorColumn_ == target) return;
  if (cursorColumn_ > target) newLine();
  while (cursorColumn_ < target) writeChar(kBlank);
}

void Screen::setCell(int row, int column, Cell cell) {
  cells_[cellIndex(row, column)] = cell;
  changed(row, column);
}

std::string textFrame(const Screen& screen, bool utf8) {
  std::string out;
  std::string pending;  // rows that are blank so far, kept until a later row has text
  for (int row = 1; row <= kRows; ++row) {
    int last = 0;
    for (int column = kColumns; column >= 1; --column) {
      const std::uint8_t code = screen.at(row, column).code;
      // Colour is ignored, so a row of blanks on a coloured background counts as empty.
      if (code != 0 && code != kBlank) {
        last = column;
        break;
      }
    }
    if (last == 0) {
      pending += '\n';
      continue;
    }
    out += pending;
    pending.clear();
    for (int column = 1; column <= last; ++column) {
      const std::uint8_t code = screen.at(row, column).code;
      if (utf8) {
        out += cp437Utf8(code);
      } else {
        out += cp437Ascii(code);
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace console
