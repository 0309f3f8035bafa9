#include "console/renderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/screen.hpp"

namespace console {
namespace {

// A small terminal that understands exactly what an ANSI terminal with
// auto-wrap off does with the bytes a renderer may send. Anything else
// (a line feed, an unknown sequence, a glyph outside the terminal) is a
// test failure. Colours are kept as text-mode attributes; -1 stands for the
// terminal's own default colours, which never equal a text-mode attribute.
class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns) { resize(rows, columns); }

  void resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    grid_.assign(static_cast<std::size_t>(rows * columns), Shown{});
    cursorRow_ = 1;
    cursorColumn_ = 1;
  }

  void feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        i = escape(bytes, i);
      } else if (byte == '\r') {
        cursorColumn_ = 1;
        ++i;
      } else if (byte == '\a') {
        ++i;
      } else if (byte < 0x20 || byte == 0x7f) {
        ADD_FAILURE() << "control byte " << static_cast<int>(byte) << " sent";
        ++i;
      } else {
        std::size_t length = 1;
        if ((byte & 0xE0) == 0xC0) length = 2;
        if ((byte & 0xF0) == 0xE0) length = 3;
        if ((byte & 0xF8) == 0xF0) length = 4;
        glyph(bytes.substr(i, length));
        i += length;
      }
    }
  }

  // Simulates other output (a shell while the program was suspended).
  void scribble() {
    for (Shown& shown : grid_) shown = Shown{"?", 0x4F};
    cursorRow_ = rows_;
    cursorColumn_ = 3;
  }

  const std::string& glyphAt(int row, int column) const { return at(row, column).glyph; }
  int attributeAt(int row, int column) const { return at(row, column).attribute; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int sgrCount() const { return sgrCount_; }
  int clearCount() const { return clearCount_; }
  bool autoWrap() const { return autoWrap_; }
  bool cursorShown() const { return cursorShown_; }

 private:
  struct Shown {
    std::string glyph = " ";
    int attribute = -1;
  };

  const Shown& at(int row, int column) const {
    return grid_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  Shown& at(int row, int column) {
    return grid_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }

  void glyph(const std::string& text) {
    if (cursorRow_ < 1 || cursorRow_ > rows_ || cursorColumn_ < 1 || cursorColumn_ > columns_) {
      ADD_FAILURE() << "glyph written outside the terminal at " << cursorRow_ << "," << cursorColumn_;
      return;
    }
    const bool known = foreground_ >= 0 && background_ >= 0;
    at(cursorRow_, cursorColumn_) = Shown{text, known ? (foreground_ | (background_ << 4) | (blink_ ? 0x80 : 0)) : -1};
    // Without auto-wrap the cursor stays in the last column.
    if (cursorColumn_ < columns_) ++cursorColumn_;
  }

  std::size_t escape(const std::string& bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "escape without '['";
      return i + 1;
    }
    std::size_t end = i + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
    if (end >= bytes.size()) {
      ADD_FAILURE() << "unterminated escape sequence";
      return end;
    }
    const std::string params = bytes.substr(i + 2, end - i - 2);
    const char final = bytes[end];
    std::vector<int> numbers;
    if (!params.empty() && params[0] != '?') {
      int value = 0;
      bool any = false;
      for (char c : params) {
        if (c == ';') {
          numbers.push_back(any ? value : -1);
          value = 0;
          any = false;
        } else {
          value = value * 10 + (c - '0');
          any = true;
        }
      }
      numbers.push_back(any ? value : -1);
    }
    auto number = [&numbers](std::size_t k, int fallback) {
      return k < numbers.size() && numbers[k] >= 0 ? numbers[k] : fallback;
    };
    if (params == "?7" && final == 'l') {
      autoWrap_ = false;
    } else if (params == "?7" && final == 'h') {
      autoWrap_ = true;
    } else if (params == "?25" && final == 'h') {
      cursorShown_ = true;
    } else if (final == 'H') {
      cursorRow_ = std::min(number(0, 1), rows_);
      cursorColumn_ = std::min(number(1, 1), columns_);
    } else if (final == 'G') {
      cursorColumn_ = std::min(number(0, 1), columns_);
    } else if (final == 'J' && params == "2") {
      for (Shown& shown : grid_) shown = Shown{" ", -1};
      ++clearCount_;
    } else if (final == 'm') {
      ++sgrCount_;
      sgr(numbers.empty() ? std::vector<int>{0} : numbers);
    } else {
      ADD_FAILURE() << "unexpected sequence ESC [" << params << final;
    }
    return end + 1;
  }

  void sgr(const std::vector<int>& numbers) {
    // SGR colour order (red green blue bits) to text-mode colour numbers.
    static constexpr std::array<int, 8> kToTextMode = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int p : numbers) {
      if (p == 0 || p < 0) {
        foreground_ = -1;
        background_ = -1;
        blink_ = false;
      } else if (p == 5) {
        blink_ = true;
      } else if (p == 25) {
        blink_ = false;
      } else if (p >= 30 && p <= 37) {
        foreground_ = kToTextMode[static_cast<std::size_t>(p - 30)];
      } else if (p >= 90 && p <= 97) {
        foreground_ = kToTextMode[static_cast<std::size_t>(p - 90)] + 8;
      } else if (p >= 40 && p <= 47) {
        background_ = kToTextMode[static_cast<std::size_t>(p - 40)];
      } else {
        ADD_FAILURE() << "unexpected SGR parameter " << p;
      }
    }
  }

  int rows_ = 0;
  int columns_ = 0;
  std::vector<Shown> grid_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = -1;
  int background_ = -1;
  bool blink_ = false;
  bool autoWrap_ = true;
  bool cursorShown_ = true;
  int sgrCount_ = 0;
  int clearCount_ = 0;
};

std::string glyphFor(std::uint8_t code, bool utf8) {
  return utf8 ? std::string(cp437Utf8(code)) : std::string(1, cp437Ascii(code));
}

// The terminal shows the screen's top-left part that fits, and its cursor
// is at the screen's cursor (or the nearest edge).
void expectShows(const VirtualTerminal& terminal, const Screen& screen, TerminalSize size, bool utf8 = true) {
  const int rows = std::min(size.rows, kRows);
  const int columns = std::min(size.columns, kColumns);
  int mismatches = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.at(row, column);
      if (terminal.glyphAt(row, column) != glyphFor(cell.code, utf8) ||
          terminal.attributeAt(row, column) != cell.attribute) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << "cell " << row << "," << column << " shows '" << terminal.glyphAt(row, column)
                        << "' attribute " << terminal.attributeAt(row, column) << ", screen has code "
                        << static_cast<int>(cell.code) << " attribute " << static_cast<int>(cell.attribute);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(terminal.cursorRow(), std::min(screen.cursorRow(), rows));
  EXPECT_EQ(terminal.cursorColumn(), std::min(screen.cursorColumn(), columns));
}

void fillRandomly(Screen& screen, std::mt19937& random, int cells, bool fewColours) {
  std::uniform_int_distribution<int> row(1, kRows);
  std::uniform_int_distribution<int> column(1, kColumns);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> few(0, 3);
  for (int i = 0; i < cells; ++i) {
    const auto attribute = static_cast<std::uint8_t>(fewColours ? 0x07 + 0x10 * few(random) : byte(random));
    screen.setCell(row(random), column(random), Cell{static_cast<std::uint8_t>(byte(random)), attribute});
  }
  screen.moveCursor(row(random), column(random));
}

TEST(RendererTest, StartResetsColoursTurnsOffWrapAndClears) {
  Renderer renderer;
  EXPECT_EQ(renderer.start(), "\x1b[0m\x1b[?7l\x1b[H\x1b[2J");
}

TEST(RendererTest, FinishResetsColoursAndRestoresWrapAndCursor) {
  Renderer renderer;
  const std::string bytes = renderer.finish();
  EXPECT_EQ(bytes, "\x1b[0m\x1b[?7h\x1b[?25h");
  VirtualTerminal terminal(kRows, kColumns);
  terminal.feed(renderer.start());
  EXPECT_FALSE(terminal.autoWrap());
  terminal.feed(bytes);
  EXPECT_TRUE(terminal.autoWrap());
  EXPECT_TRUE(terminal.cursorShown());
}

TEST(RendererTest, SgrMapsTextModeColoursByMeaning) {
  struct Case {
    int foreground;
    int background;
    const char* expected;
  };
  const Case cases[] = {
      {7, 0, "0;37;40"},      {1, 0, "0;34;40"},    {4, 0, "0;31;40"},  {6, 0, "0;33;40"},
      {3, 5, "0;36;45"},      {0, 7, "0;30;47"},    {8, 0, "0;90;40"},  {9, 2, "0;94;42"},
      {12, 3, "0;91;46"},     {14, 1, "0;93;44"},   {15, 4, "0;97;41"}, {30, 1, "0;5;93;44"},
      {16, 6, "0;5;30;43"},   {14, 9, "0;93;44"},  // background 9 shows as 1
      {31, 15, "0;5;97;47"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    EXPECT_EQ(sgrFor(makeAttribute(c.foreground, c.background)), c.expected);
  }
}

TEST(RendererTest, RandomFramesLeaveTheTerminalShowingTheScreen) {
  for (bool utf8 : {true, false}) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (utf8 ? " utf8" : " ascii"));
      std::mt19937 random(seed);
      Screen screen;
      Renderer renderer(utf8);
      VirtualTerminal terminal(kRows, kColumns);
      terminal.feed(renderer.start());
      for (int frame = 0; frame < 40; ++frame) {
        const int changes = frame % 7 == 0 ? 3000 : static_cast<int>(random() % 40);
        fillRandomly(screen, random, changes, seed % 2 == 0);
        std::string out;
        renderer.render(screen, TerminalSize{}, out);
        terminal.feed(out);
        expectShows(terminal, screen, TerminalSize{}, utf8);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(RendererTest, UnchangedScreenSendsNothing) {
  Screen screen;
  screen.setColor(14, 1);
  screen.printText("Hello");
  Renderer renderer;
  std::string first = renderer.start();
  renderer.render(screen, TerminalSize{}, first);
  std::string second;
  renderer.render(screen, TerminalSize{}, second);
  EXPECT_EQ(second, "");
}

TEST(RendererTest, OneCharacterInTheLastColourCostsAMoveAndTheGlyph) {
  struct Case {
    int row;
    int column;
    std::uint8_t code;
    const char* expected;
  };
  const Case cases[] = {
      {12, 40, 'A', "\x1b[12;40HA"},
      {25, 79, 219, "\x1b[25;79H\xe2\x96\x88"},
      {1, 1, 250, "\x1b[H\xc2\xb7"},
      {3, 7, 'x', "\x1b[7Gx"},  // same row as the cursor: a column move
      {3, 11, 'y', "   y"},     // three blanks rewritten are shorter than a move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    Screen screen;
    screen.moveCursor(3, 8);
    Renderer renderer;
    VirtualTerminal terminal(kRows, kColumns);
    std::string out = renderer.start();
    renderer.render(screen, TerminalSize{}, out);
    terminal.feed(out);

    screen.moveCursor(c.row, c.column);
    screen.writeChar(c.code);
    std::string change;
    renderer.render(screen, TerminalSize{}, change);
    EXPECT_EQ(change, c.expected);
    EXPECT_LE(change.size(), 12u);
    terminal.feed(change);
    expectShows(terminal, screen, TerminalSize{});
  }
}

TEST(RendererTest, ColourChangeSendsOnlyThePartsThatDiffer) {
  struct Case {
    int fromForeground;
    int fromBackground;
    int toForeground;
    int toBackground;
    const char* expected;  // the SGR sequence between the move and the glyph
  };
  const Case cases[] = {
      {7, 0, 14, 0, "\x1b[93m"},      {7, 0, 7, 1, "\x1b[44m"},       {30, 1, 14, 1, "\x1b[25m"},
      {14, 1, 30, 1, "\x1b[5m"},      {14, 1, 12, 4, "\x1b[91;41m"},  {7, 0, 30, 1, "\x1b[5;93;44m"},
      {30, 1, 7, 0, "\x1b[0;37;40m"},  // the reset is no longer than three changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected + 2);
    Screen screen;
    screen.setColor(c.fromForeground, c.fromBackground);
    screen.clearScreen();
    screen.moveCursor(5, 2);
    Renderer renderer;
    VirtualTerminal terminal(kRows, kColumns);
    std::string out = renderer.start();
    renderer.render(screen, TerminalSize{}, out);
    terminal.feed(out);

    screen.setCell(5, 1, Cell{'Z', makeAttribute(c.toForeground, c.toBackground)});
    std::string change;
    renderer.render(screen, TerminalSize{}, change);
    EXPECT_EQ(change, std::string("\r") + c.expected + "Z");
    terminal.feed(change);
    expectShows(terminal, screen, TerminalSize{});
  }
}

TEST(RendererTest, FullFrameSwitchesColourOnlyWhereTheColourChanges) {
  Screen screen;
  int changes = 0;
  int last = -1;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // Runs of varying length, some crossing row ends.
      const auto attribute = static_cast<std::uint8_t>(((row * 7 + column / 9) % 5) * 0x11 + 1);
      screen.setCell(row, column, Cell{static_cast<std::uint8_t>('a' + (column % 26)), attribute});
      if (attribute != last) ++changes;
      last = attribute;
    }
  }
  Renderer renderer;
  VirtualTerminal terminal(kRows, kColumns);
  std::string out = renderer.start();
  const int startSgr = 1;  // the reset in the start bytes
  renderer.render(screen, TerminalSize{}, out);
  terminal.feed(out);
  expectShows(terminal, screen, TerminalSize{});
  EXPECT_EQ(terminal.sgrCount() - startSgr, changes);
  EXPECT_EQ(terminal.clearCount(), 1);  // the first frame does not clear again
}

TEST(RendererTest, SmallTerminalShowsTheTopLeftPartOnly) {
  struct Case {
    TerminalSize size;
    int cursorRow;
    int cursorColumn;
  };
  const Case cases[] = {
      {{20, 60}, 10, 10}, {{20, 60}, 25, 80}, {{24, 80}, 25, 1}, {{25, 40}, 3, 41}, {{1, 1}, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.rows) + "x" + std::to_string(c.size.columns));
    std::mt19937 random(7);
    Screen screen;
    fillRandomly(screen, random, 4000, false);
    screen.moveCursor(c.cursorRow, c.cursorColumn);
    Renderer renderer;
    VirtualTerminal terminal(c.size.rows, c.size.columns);
    std::string out = renderer.start();
    renderer.render(screen, c.size, out);
    terminal.feed(out);
    expectShows(terminal, screen, c.size);

    fillRandomly(screen, random, 300, false);
    std::string change;
    renderer.render(screen, c.size, change);
    terminal.feed(change);
    expectShows(terminal, screen, c.size);
  }
}

TEST(RendererTest, ResizeRepaintsTheWholeScreen) {
  std::mt19937 random(3);
  Screen screen;
  fillRandomly(screen, random, 3000, false);
  Renderer renderer;
  VirtualTerminal terminal(kRows, kColumns);
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);
  terminal.feed(out);

  for (TerminalSize size : {TerminalSize{20, 60}, TerminalSize{25, 80}, TerminalSize{30, 100}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    // The terminal keeps whatever it likes on a resize; the repaint must not care.
    terminal.resize(size.rows, size.columns);
    terminal.scribble();
    const int clearsBefore = terminal.clearCount();
    std::string repaint;
    renderer.render(screen, size, repaint);
    EXPECT_EQ(repaint.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    terminal.feed(repaint);
    EXPECT_EQ(terminal.clearCount(), clearsBefore + 1);
    expectShows(terminal, screen, size);
  }
}

TEST(RendererTest, InvalidateRepaintsOverForeignOutput) {
  std::mt19937 random(11);
  Screen screen;
  fillRandomly(screen, random, 3000, true);
  Renderer renderer;
  VirtualTerminal terminal(kRows, kColumns);
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);
  terminal.feed(out);

  terminal.scribble();
  renderer.invalidate();
  std::string repaint;
  renderer.render(screen, TerminalSize{}, repaint);
  terminal.feed(repaint);
  expectShows(terminal, screen, TerminalSize{});
}

TEST(RendererTest, AsciiRendererSendsOnlyAsciiStandIns) {
  Screen screen;
  screen.writeChar(219);
  screen.writeChar(250);
  screen.writeChar(1);
  screen.writeChar(0);
  Renderer renderer(false);
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);
  for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
  EXPECT_NE(out.find("#."), std::string::npos);
}

TEST(RendererTest, LastColumnLeavesTheCursorUnknown) {
  // Two changes at the end of one row and the start of the next: the second
  // needs a move, whatever the terminal did with its cursor after column 80.
  Screen screen;
  screen.moveCursor(10, 1);
  Renderer renderer;
  VirtualTerminal terminal(kRows, kColumns);
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);
  terminal.feed(out);

  screen.setCell(4, 80, Cell{'E', 7});
  screen.setCell(5, 1, Cell{'S', 7});
  std::string change;
  renderer.render(screen, TerminalSize{}, change);
  EXPECT_EQ(change, "\x1b[4;80HE\x1b[5;1HS\x1b[10;1H");
  terminal.feed(change);
  expectShows(terminal, screen, TerminalSize{});
}

}  // namespace
}  // namespace console
