// Frames of changed cells for an ANSI terminal.
//
// Escape sequences sent, and nothing else:
//   ESC [ 0 m         reset colours (start, before a clear, finish)
//   ESC [ ? 7 l       auto-wrap off, so column 80 never wraps or scrolls (start)
//   ESC [ ? 7 h       auto-wrap on again (finish)
//   ESC [ ? 25 h      cursor shown (finish)
//   ESC [ H           cursor home
//   ESC [ 2 J         clear the terminal (start, and a repaint after a resize
//                     or a resume)
//   ESC [ r ; c H     move to row r, column c
//   ESC [ c G         move to column c of the current row
//   CR                move to column 1 of the current row
//   ESC [ p ; ... m   colours, parameters below
// and the glyphs as UTF-8 (or ASCII stand-ins).
//
// Colours. The text-mode palette orders its colours blue-green-red, the SGR
// codes red-green-blue, so they map by meaning, not by number:
//
//   text-mode  colour         fg SGR   bright fg (8..15)   bg SGR
//   0          black          30       90 dark grey        40
//   1          blue           34       94 light blue       44
//   2          green          32       92 light green      42
//   3          cyan           36       96 light cyan       46
//   4          red            31       91 light red        41
//   5          magenta        35       95 light magenta    45
//   6          brown          33       93 yellow           43
//   7          white          37       97 bright white     47
//
// Blink (attribute bit 7) is SGR 5, its end SGR 25. A full colour change
// starts with 0 ("0;5;93;44" is blinking yellow on blue); a change from a
// known attribute may send only the parts that differ ("93" or "25;44").
//
// Cursor. After a glyph the terminal's cursor is one column right; after the
// terminal's last column its column is taken as unknown (auto-wrap is off,
// and terminals disagree on where the cursor stays).
#include "renderer.hpp"

#include <algorithm>
#include <array>

#include "cp437.hpp"

namespace console {
namespace {

constexpr std::array<int, 8> kForeground = {30, 34, 32, 36, 31, 35, 33, 37};
constexpr std::array<int, 8> kBrightForeground = {90, 94, 92, 96, 91, 95, 93, 97};
constexpr std::array<int, 8> kBackground = {40, 44, 42, 46, 41, 45, 43, 47};

int foregroundCode(std::uint8_t attribute) {
  const int colour = attribute & 15;
  return colour < 8 ? kForeground[static_cast<std::size_t>(colour)]
                    : kBrightForeground[static_cast<std::size_t>(colour - 8)];
}

int backgroundCode(std::uint8_t attribute) {
  return kBackground[static_cast<std::size_t>((attribute >> 4) & 7)];
}

bool blinks(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

int digitCount(int n) {
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

void appendCup(std::string& out, int row, int column) {
  if (row == 1 && column == 1) {
    out += "\x1b[H";
    return;
  }
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
}

std::size_t cupLength(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return static_cast<std::size_t>(4 + digitCount(row) + digitCount(column));
}

std::size_t chaLength(int column) {
  if (column == 1) return 1;  // CR
  return static_cast<std::size_t>(3 + digitCount(column));
}

void appendCha(std::string& out, int column) {
  if (column == 1) {
    out += '\r';
    return;
  }
  out += "\x1b[";
  appendNumber(out, column);
  out += 'G';
}

// The parameters that turn `from` into `to`, without a reset.
std::string sgrChange(std::uint8_t from, std::uint8_t to) {
  std::string params;
  auto add = [&params](int code) {
    if (!params.empty()) params += ';';
    params += std::to_string(code);
  };
  if (blinks(from) != blinks(to)) add(blinks(to) ? 5 : 25);
  if ((from & 15) != (to & 15)) add(foregroundCode(to));
  if (((from >> 4) & 7) != ((to >> 4) & 7)) add(backgroundCode(to));
  return params;
}

}  // namespace

std::string sgrFor(std::uint8_t attribute) {
  std::string params = "0;";
  if (blinks(attribute)) params += "5;";
  params += std::to_string(foregroundCode(attribute));
  params += ';';
  params += std::to_string(backgroundCode(attribute));
  return params;
}

Renderer::Renderer(bool utf8) : utf8_(utf8) {}

std::string Renderer::start() {
  // The terminal is blank now: the first frame paints every cell without
  // clearing again. A size of -1 marks "cleared, nothing drawn yet".
  valid_ = false;
  lastSize_ = TerminalSize{-1, -1};
  sentAttribute_ = -1;
  cursorRow_ = 1;
  cursorColumn_ = 1;
  return "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";
}

void Renderer::invalidate() {
  valid_ = false;
  sentAttribute_ = -1;
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

std::string Renderer::finish() const { return "\x1b[0m\x1b[?7h\x1b[?25h"; }

void Renderer::render(const Screen& screen, TerminalSize size, std::string& out) {
  const bool justStarted = lastSize_.rows < 0;
  const bool repaint = !valid_ || size.rows != lastSize_.rows || size.columns != lastSize_.columns;
  if (repaint && !justStarted) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    sentAttribute_ = -1;
    cursorRow_ = 1;
    cursorColumn_ = 1;
  }
  const int rows = std::clamp(size.rows, 0, kRows);
  const int columns = std::clamp(size.columns, 0, kColumns);

  auto glyphLength = [this](std::uint8_t code) { return utf8_ ? cp437Utf8(code).size() : std::size_t{1}; };
  auto appendGlyph = [this, &out](std::uint8_t code) {
    if (utf8_) {
      out += cp437Utf8(code);
    } else {
      out += cp437Ascii(code);
    }
  };
  auto sentAt = [this](int row, int column) -> Cell& {
    return sent_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  };

  // Brings the terminal's cursor to row, column by the shortest means.
  auto moveTo = [&](int row, int column) {
    if (cursorRow_ == row && cursorColumn_ == column) return;
    std::size_t best = cupLength(row, column);
    enum class Way { Cup, Cha, Rewrite } way = Way::Cup;
    if (cursorRow_ == row) {
      if (chaLength(column) < best) {
        best = chaLength(column);
        way = Way::Cha;
      }
      // Up to three cells the terminal already shows, in the colour last
      // sent, can be written again instead of a move.
      const int gap = column - cursorColumn_;
      if (cursorColumn_ > 0 && gap > 0 && gap <= 3 && sentAttribute_ >= 0) {
        std::size_t length = 0;
        bool usable = true;
        for (int c = cursorColumn_; c < column && usable; ++c) {
          const Cell& shown = sentAt(row, c);
          usable = shown == screen.at(row, c) && shown.attribute == sentAttribute_;
          length += glyphLength(shown.code);
        }
        if (usable && length < best) way = Way::Rewrite;
      }
    }
    switch (way) {
      case Way::Cup:
        appendCup(out, row, column);
        break;
      case Way::Cha:
        appendCha(out, column);
        break;
      case Way::Rewrite:
        for (int c = cursorColumn_; c < column; ++c) appendGlyph(sentAt(row, c).code);
        break;
    }
    cursorRow_ = row;
    cursorColumn_ = column;
  };

  auto setAttribute = [&](std::uint8_t attribute) {
    if (sentAttribute_ == attribute) return;
    const std::string full = sgrFor(attribute);
    std::string params = full;
    if (sentAttribute_ >= 0) {
      const std::string change = sgrChange(static_cast<std::uint8_t>(sentAttribute_), attribute);
      if (change.size() < full.size()) params = change;
    }
    out += "\x1b[";
    out += params;
    out += 'm';
    sentAttribute_ = attribute;
  };

  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.at(row, column);
      Cell& shown = sentAt(row, column);
      if (!repaint && shown == cell) continue;
      moveTo(row, column);
      setAttribute(cell.attribute);
      appendGlyph(cell.code);
      shown = cell;
      if (column >= size.columns) {
        cursorColumn_ = 0;
      } else {
        cursorColumn_ = column + 1;
      }
    }
  }

  if (rows > 0 && columns > 0) {
    moveTo(std::min(screen.cursorRow(), rows), std::min(screen.cursorColumn(), columns));
  }
  valid_ = true;
  lastSize_ = size;
}

}  // namespace console
