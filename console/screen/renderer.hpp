// Turns the screen model into the bytes that bring a terminal up to date.
//
// The renderer remembers what it last sent (cells, colours, cursor) and
// emits only cells that look different, with the fewest cursor moves,
// colour changes and erasures it can find for the terminal's capabilities.
// It returns bytes; it never writes to a file descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen/capabilities.hpp"
#include "console/screen/frame_diff.hpp"
#include "console/screen/screen.hpp"

namespace console {

struct TerminalSize {
  int rows = kRows;
  int columns = kColumns;
};

class Renderer {
 public:
  explicit Renderer(bool utf8 = true);
  explicit Renderer(const Capabilities& capabilities, bool utf8 = true);

  // Sent at start and after a resume: auto-wrap off. The next frame
  // repaints everything.
  std::string start();
  // Appends to `out` the bytes that make the terminal show `screen`, clipped
  // to `size`, with the terminal's cursor at the screen's cursor.
  // REQUIRES: the capabilities have cursor addressing (a terminal without
  // it gets text frames, text_output.hpp).
  void render(const Screen& screen, TerminalSize size, std::string& out);
  // The next render repaints everything (after a resize or a resume).
  void invalidate();
  // Sent at the end: colours reset, auto-wrap and cursor visibility
  // restored. The last screen stays.
  std::string finish() const;

  const Capabilities& capabilities() const { return capabilities_; }

 private:
  static constexpr std::size_t kCells = static_cast<std::size_t>(kRows * kColumns);

  // What the terminal is known to show and where it stands. A frame may be
  // tried two ways from the same state; the shorter is kept.
  struct State {
    std::array<Cell, kCells> shown{};  // cells as they look (see lookOn())
    int attribute = -1;                // the visible attribute sent last, -1 unknown
    int row = 0;                       // cursor, 0: unknown
    int column = 0;
  };

  // How a cell looks on this terminal: blanks (0, 32, 255) are one space
  // whose background alone shows; colours the terminal cannot show drop out.
  static CellLook lookOn(const Capabilities& capabilities);
  std::uint8_t visible(std::uint8_t attribute) const;

  // The named steps of a frame.
  void takeArea(const Screen& screen, TerminalSize size);
  int takeChanges(const Screen& screen, bool repaint);
  void repaintAll(std::string& out);
  void paintShorterWay(std::string& out);
  void paint(std::string& out);
  void eraseDisplay(std::string& out);
  void moveTo(std::string& out, int row, int column);
  std::string bestMove(int fromRow, int fromColumn, int row, int column) const;
  // The ways to `column` once on its row after `prefix`, from column `from`
  // (0: unknown), each kept in `best` where shorter.
  void alongRow(std::string& best, const std::string& prefix, int from, int row, int column) const;
  // The ways from another row to `row`, then along it.
  void acrossRows(std::string& best, int fromRow, int fromColumn, int row, int column) const;
  bool rewriteShown(int row, int from, int to, std::string& bytes) const;
  // From `fromColumn` of the cursor's row.
  std::size_t moveCost(int fromColumn, int row, int column) const;
  // The sequences for this terminal, the entry's own where it has them;
  // empty where it lacks one.
  std::string cursorAddress(int row, int column) const;
  // The sequences of one number: a column or row to go to, columns or rows
  // to move by, cells to erase.
  enum class Counted : std::uint8_t { ColumnAddress, RowAddress, Right, Left, Up, Down, Erase };
  // A template, so that each sequence's fields are known where it is used.
  template <Counted sequence>
  std::string counted(int n) const;
  std::string eraseLine() const;
  std::string resetSequence() const;
  // Auto-wrap stays on, and writing the last column moves the cursor on.
  bool wrapStaysOn() const { return capabilities_.wrapOff.empty() && capabilities_.autoMargins; }
  // ... and writing the last cell of the last row scrolls the terminal.
  bool wrapScrolls() const { return wrapStaysOn() && !capabilities_.marginGlitch; }
  // Erasures fill in the colours set (bce), or there are no colours to miss.
  bool erasesInColour() const {
    return capabilities_.backColourErase || capabilities_.colours == 0;
  }
  bool erasesDisplayInColour() const { return capabilities_.eraseDisplay && erasesInColour(); }
  void setAttribute(std::string& out, std::uint8_t attribute);
  // The attribute for blanks on `background`: the next glyph's, when it
  // sits on that background, saves a change later.
  std::uint8_t blankAttribute(std::uint8_t background, int row, int column) const;
  void glyphRun(std::string& out, int row, int first, int last);
  void wrote(int column);
  void lastCell(std::string& out);
  void setBlankAttribute(std::string& out, std::uint8_t background, int row, int column);

  // Blanks of one background from a column on, and the ways to send them.
  struct BlankStretch {
    int column = 0;  // where they start
    int end = 0;     // the last of them
    int last = 0;    // the last of them that needs writing
    int onward = 0;  // where the cursor goes next on this row, 0: elsewhere
  };
  struct Erasure {
    std::size_t cost = SIZE_MAX;
    int start = 0;  // where the cursor goes to send it
  };
  void blankRun(std::string& out, int row, int column);
  BlankStretch blankStretch(int row, int column) const;
  // The way from `from` on to the stretch's next stop.
  std::size_t onwardCost(int row, const BlankStretch& stretch, int from) const;
  std::size_t spacesCost(int row, const BlankStretch& stretch) const;
  std::size_t eraseCharactersCost(int row, const BlankStretch& stretch) const;
  Erasure eraseLineCost(int row, const BlankStretch& stretch) const;
  void spaces(std::string& out, int row, const BlankStretch& stretch);
  // The cells the terminal shows now as wanted, columns first..last.
  void shownAsWanted(int row, int first, int last);

  // The columns of a row that may need sending this frame: first..last,
  // none where first > last.
  struct Span {
    int first = kColumns + 1;
    int last = 0;
  };

  // The cell as this frame leaves it on the terminal.
  const Cell& wanted(int row, int column) const { return diff_.at(row, column); }
  bool needed(int row, int column) const {
    return state_.shown[index(row, column)] != wanted(row, column);
  }
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void appendGlyph(std::string& out, std::uint8_t code) const;

  Capabilities capabilities_;
  bool utf8_;
  bool valid_ = false;
  TerminalSize lastSize_{};
  TerminalSize size_{};  // the frame's, while it is painted
  int rows_ = 0;         // the part of the screen the terminal shows
  int columns_ = 0;
  int cursorRow_ = 0;  // where the frame leaves the cursor
  int cursorColumn_ = 0;
  State state_{};
  // The screen as it looks here, and what changed on it.
  FrameDiff diff_;
  std::array<Span, kRows> needed_{};
};

// The SGR parameters that set `attribute` from a reset, for a terminal with
// 16 colours: text-mode colours mapped by meaning (1 blue is SGR 34, 4 red is
// 31, 8..15 bright), blink as 5.
std::string sgrFor(std::uint8_t attribute);

}  // namespace console
