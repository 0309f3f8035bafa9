// Frames of changed cells for a terminal with cursor addressing, in the
// dialect its capabilities allow.
//
// Escape sequences sent, and nothing else (each only where the
// capabilities have it; where the entry spells one its own way, its own
// string for it, as Capabilities holds them, and no ANSI form):
//   the entry's rmam  auto-wrap off, so column 80 never wraps or scrolls (start)
//   the entry's smam  auto-wrap on again (finish)
//   ESC [ ? 25 h      cursor shown (finish), or the entry's cnorm without it
//   ESC [ m           reset colours (a repaint without bce, finish)
//   ESC [ r ; c H     move to row r, column c (a 1 is left out: ESC [ H,
//                     ESC [ r H, ESC [ ; c H)
//   ESC [ c G         move to column c of the current row
//   ESC [ r d         move to row r, same column
//   ESC [ n C         n columns right (ESC [ C for one)
//   ESC [ n D         n columns left
//   ESC [ n A         n rows up (ESC [ A for one)
//   ESC [ n B         n rows down
//   CR, LF, BS        column 1; one row down (after CR, or from column 1,
//                     so a terminal that turns LF into CR LF agrees); one left
//   ESC [ 2 J         erase the display: in the background just set where the
//                     terminal has bce, else in its default colours before a
//                     repaint that writes every cell (or the entry's clear,
//                     which also takes the cursor home)
//   ESC [ K           erase to the end of the row (bce): a row's trailing blanks
//   ESC [ n X         erase n cells from the cursor (bce): blanks inside a row
//   ESC [ p ; ... m   colours, parameters below
//   the entry's ich1  one blank inserted, for the last cell of a terminal
//                     that keeps auto-wrap on and scrolls when it is written
// and the glyphs as UTF-8 (or ASCII stand-ins). Never REP (ESC [ n b):
// terminals that claim it often lack it or repeat only ASCII.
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
// With 8 colours a bright foreground is bold (1, ended by 22) plus 30-37;
// with none, only blink is sent. Blink (attribute bit 7) is 5, its end 25.
// A full change starts with 0 ("0;5;93;44" is blinking yellow on blue), also
// the first one, since the terminal may be left in reverse, underline or
// other attributes never ended here; a reset alone is ESC [ m. A
// change from a known attribute may send only the parts that differ ("93",
// "25;44"). A terminal without 22 and 25 gets a full change instead.
//
// Blanks (codes 0, 32 and 255) show only their background, so a blank is
// compared by its background alone and is written as a space in whatever
// foreground is set.
//
// With the entry's own colour strings, each attribute is its own string: a
// reset where bold or blink ends, then bold, blink, foreground, background.
//
// Cursor. After a glyph the terminal's cursor is one column right; after the
// terminal's last column its column is taken as unknown (auto-wrap is off,
// and terminals disagree on where the cursor stays), and its row too where
// auto-wrap stays on.
//
// Work. The frame diff (frame_diff.hpp) gives the runs of cells that look
// different since this renderer's last frame, from the columns the screen
// says changed; only those are painted, so a frame that changes one cell
// costs about that cell.
#include "console/screen/renderer.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "console/text/cp437.hpp"

namespace console {
namespace {

constexpr std::array<int, 8> kColourOrder = {0, 4, 2, 6, 1, 5, 3, 7};  // text mode to SGR
constexpr int kMaxRewrite = 16;  // cells rewritten instead of a move, at most

bool isBlank(std::uint8_t code) { return CellLook::isBlankCode(code); }
bool blinks(int attribute) { return (attribute & 0x80) != 0; }
bool bright(int attribute) { return (attribute & 8) != 0; }
int background(int attribute) { return attribute & 0x70; }

int foregroundCode(const Capabilities& capabilities, int attribute) {
  const int colour = kColourOrder[static_cast<std::size_t>(attribute & 7)];
  return (capabilities.colours >= 16 && bright(attribute) ? 90 : 30) + colour;
}

int backgroundCode(int attribute) {
  return 40 + kColourOrder[static_cast<std::size_t>((attribute >> 4) & 7)];
}

bool boldForBright(const Capabilities& capabilities) {
  return capabilities.colours == 8 && capabilities.bold;
}

// Codes are 0..107: at most three digits, written without a conversion.
void addParameter(std::string& params, int code) {
  if (!params.empty()) params += ';';
  if (code >= 100) params += static_cast<char>('0' + code / 100);
  if (code >= 10) params += static_cast<char>('0' + code / 10 % 10);
  params += static_cast<char>('0' + code % 10);
}

std::string fullSgr(const Capabilities& capabilities, int attribute) {
  std::string params = "0";
  if (boldForBright(capabilities) && bright(attribute)) addParameter(params, 1);
  if (blinks(attribute)) addParameter(params, 5);
  if (capabilities.colours > 0) {
    addParameter(params, foregroundCode(capabilities, attribute));
    addParameter(params, backgroundCode(attribute));
  }
  return params;
}

// The parameters that turn `from` into `to` without a reset, if the
// terminal can end what must end.
std::optional<std::string> deltaSgr(const Capabilities& capabilities, int from, int to) {
  std::string params;
  if (blinks(from) != blinks(to)) {
    if (!blinks(to) && !capabilities.partialResets) return std::nullopt;
    addParameter(params, blinks(to) ? 5 : 25);
  }
  if (boldForBright(capabilities) && bright(from) != bright(to)) {
    if (!bright(to) && !capabilities.partialResets) return std::nullopt;
    addParameter(params, bright(to) ? 1 : 22);
  }
  if (capabilities.colours > 0) {
    const int foregroundMask = capabilities.colours >= 16 ? 15 : 7;
    if ((from & foregroundMask) != (to & foregroundMask))
      addParameter(params, foregroundCode(capabilities, to));
    if (background(from) != background(to)) addParameter(params, backgroundCode(to));
  }
  return params;
}

// The entry's own strings from `from` (-1: unknown) to `to`, each alone; a
// reset wherever bold or blink must end.
std::string ownSgr(const Capabilities& capabilities, int from, int to) {
  const OwnStrings& own = capabilities.own;
  const bool boldBright = boldForBright(capabilities);
  const bool reset =
      from < 0 || (blinks(from) && !blinks(to)) || (boldBright && bright(from) && !bright(to));
  std::string out = reset ? own.reset : std::string();
  if (boldBright && bright(to) && (reset || !bright(from))) out += own.bold;
  if (blinks(to) && (reset || !blinks(from))) out += own.blink;
  if (capabilities.colours > 0) {
    const int mask = capabilities.colours >= 16 ? 15 : 7;
    if (reset || (from & mask) != (to & mask)) {
      const int colour = kColourOrder[static_cast<std::size_t>(to & 7)] +
                         (capabilities.colours >= 16 && bright(to) ? 8 : 0);
      out += own.foreground[static_cast<std::size_t>(colour)];
    }
    if (reset || background(from) != background(to)) {
      out += own.background[static_cast<std::size_t>(kColourOrder[(to >> 4) & 7])];
    }
  }
  return out;
}

// The shortest SGR sequence from `from` (-1: unknown) to `to`.
std::string sgrSequence(const Capabilities& capabilities, int from, int to) {
  if (from == to) return {};
  // Nothing to show, nothing to send.
  if (capabilities.colours == 0 && !capabilities.bold && !capabilities.blink) return {};
  if (capabilities.own.ownAttributes()) return ownSgr(capabilities, from, to);
  std::string params = fullSgr(capabilities, to);
  if (from >= 0) {
    const auto delta = deltaSgr(capabilities, from, to);
    if (delta && delta->size() <= params.size()) params = *delta;
  }
  // A reset alone is the default parameter, left out.
  return params == "0" ? "\x1b[m" : "\x1b[" + params + "m";
}

// The attribute as the terminal shows it: blink only where it blinks, no
// colours where it has none, no bright foreground where 8 colours lack bold.
std::uint8_t visibleOn(const Capabilities& capabilities, std::uint8_t attribute) {
  int shown = attribute & 0x7f;
  if (capabilities.blink) shown |= attribute & 0x80;
  if (capabilities.colours == 0) shown &= 0x80;
  if (capabilities.colours == 8 && !capabilities.bold) shown &= ~8;
  return static_cast<std::uint8_t>(shown);
}

// The length of a sequence, or the most there is for one the terminal lacks.
std::size_t cost(const std::string& sequence) {
  return sequence.empty() ? SIZE_MAX / 4 : sequence.size();
}

// CSI sequences with one number, left out where it is the default 1.
std::string csi(int n, char final) {
  std::string out = "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final;
  return out;
}

std::string cup(int row, int column) {
  std::string out = "\x1b[";
  if (row != 1) out += std::to_string(row);
  if (column != 1) {
    out += ';';
    out += std::to_string(column);
  }
  out += 'H';
  return out;
}

}  // namespace

std::string sgrFor(std::uint8_t attribute) { return fullSgr(Capabilities{}, attribute); }

Renderer::Renderer(bool utf8) : Renderer(Capabilities{}, utf8) {}

Renderer::Renderer(const Capabilities& capabilities, bool utf8)
    : capabilities_(capabilities), utf8_(utf8), diff_(lookOn(capabilities)) {}

std::string Renderer::start() {
  invalidate();
  return capabilities_.wrapOff;
}

void Renderer::invalidate() {
  valid_ = false;
  state_.attribute = -1;
  state_.row = 0;
  state_.column = 0;
}

std::string Renderer::finish() const {
  return resetSequence() + capabilities_.wrapOn + capabilities_.cursorNormal;
}

std::uint8_t Renderer::visible(std::uint8_t attribute) const {
  return visibleOn(capabilities_, attribute);
}

CellLook Renderer::lookOn(const Capabilities& capabilities) {
  std::array<std::uint8_t, 256> attributes{};
  for (std::size_t attribute = 0; attribute < attributes.size(); ++attribute) {
    attributes[attribute] = visibleOn(capabilities, static_cast<std::uint8_t>(attribute));
  }
  return CellLook(attributes, true);
}

void Renderer::appendGlyph(std::string& out, std::uint8_t code) const {
  if (isBlank(code)) {
    out += ' ';
  } else if (utf8_) {
    out += cp437Utf8(code);
  } else {
    out += cp437Ascii(code);
  }
}

void Renderer::render(const Screen& screen, TerminalSize size, std::string& out) {
  takeArea(screen, size);
  const bool repaint = !valid_ || size.rows != lastSize_.rows || size.columns != lastSize_.columns;
  const int changed = takeChanges(screen, repaint);
  if (repaint) {
    repaintAll(out);
  } else if (erasesDisplayInColour() && changed * 4 >= rows_ * columns_) {
    paintShorterWay(out);
  } else {
    paint(out);
  }
  if (rows_ > 0 && columns_ > 0) moveTo(out, cursorRow_, cursorColumn_);
  valid_ = true;
  lastSize_ = size;
}

// The part of the screen the terminal shows, and where the frame leaves the
// cursor.
void Renderer::takeArea(const Screen& screen, TerminalSize size) {
  size_ = size;
  rows_ = std::clamp(size.rows, 0, kRows);
  columns_ = std::clamp(size.columns, 0, kColumns);
  cursorRow_ = std::min(screen.cursorRow(), rows_);
  cursorColumn_ = std::min(screen.cursorColumn(), columns_);
}

// The rows' spans of cells that look different from the frame before, and
// how many cells those are. The cells outside them still look as they did,
// so they look as the terminal shows them.
int Renderer::takeChanges(const Screen& screen, bool repaint) {
  if (repaint) diff_.invalidate();
  needed_.fill(Span{});
  int changed = 0;
  for (const CellRun& run : diff_.changedRuns(screen, rows_, columns_)) {
    Span& need = needed_[static_cast<std::size_t>(run.row - 1)];
    need.first = std::min(need.first, run.first);
    need.last = run.last;
    changed += run.length();
  }
  // Every cell may differ from what the terminal shows.
  if (repaint) needed_.fill(Span{1, columns_});
  return changed;
}

// Every cell written again: on an erased display where erasures take the
// colours set; else what lies outside the screen is cleared in default
// colours, and every cell written.
void Renderer::repaintAll(std::string& out) {
  if (erasesDisplayInColour()) {
    eraseDisplay(out);
    paint(out);
    return;
  }
  if (capabilities_.eraseDisplay) {
    out += resetSequence();
    out += capabilities_.own.clear.empty() ? "\x1b[H\x1b[2J" : capabilities_.own.clear;
    state_.row = 1;
    state_.column = 1;
  }
  state_.attribute = -1;
  state_.shown.fill(Cell{0, 0});  // a look no cell has
  paint(out);
}

// A frame that changes much (a cleared screen) may cost less as an erased
// display and the cells that differ from it: both are tried from the same
// state, and the shorter kept.
void Renderer::paintShorterWay(std::string& out) {
  const std::size_t start = out.size();
  const State before = state_;
  paint(out);
  const State diffed = state_;
  state_ = before;
  needed_.fill(Span{1, columns_});
  std::string erased;
  eraseDisplay(erased);
  paint(erased);
  if (erased.size() < out.size() - start) {
    out.resize(start);
    out += erased;
  } else {
    state_ = diffed;
  }
}

void Renderer::eraseDisplay(std::string& out) {
  std::array<int, 8> blanks{};
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const Cell& cell = wanted(row, column);
      if (cell.code == kBlank) ++blanks[static_cast<std::size_t>(cell.attribute >> 4)];
    }
  }
  const auto most = static_cast<std::uint8_t>(
      (std::max_element(blanks.begin(), blanks.end()) - blanks.begin()) << 4);
  state_.shown.fill(Cell{kBlank, most});
  setAttribute(out, blankAttribute(most, 1, 1));
  if (capabilities_.own.clear.empty()) {
    out += "\x1b[2J";
  } else {
    out += capabilities_.own.clear;  // which also takes the cursor home
    state_.row = 1;
    state_.column = 1;
  }
}

// Rows top to bottom, each left to right: a run of changed glyphs is a move,
// then per cell its attribute and glyph; a run of changed blanks is erased
// or written, whichever costs less.
void Renderer::paint(std::string& out) {
  const bool corner = wrapScrolls() && rows_ == size_.rows && columns_ == size_.columns;
  for (int row = 1; row <= rows_; ++row) {
    const Span& need = needed_[static_cast<std::size_t>(row - 1)];
    // The last cell of a terminal that scrolls when it is written comes last.
    const int end = corner && row == rows_ ? columns_ - 1 : columns_;
    int column = need.first;
    while (column <= std::min(need.last, end)) {
      if (!needed(row, column)) {
        ++column;
      } else if (wanted(row, column).code == kBlank) {
        blankRun(out, row, column);
        ++column;
      } else {
        int last = column;
        while (last < end && needed(row, last + 1) && wanted(row, last + 1).code != kBlank) ++last;
        glyphRun(out, row, column, last);
        column = last + 1;
      }
    }
  }
  if (corner && rows_ > 0 && columns_ > 0 && needed(rows_, columns_)) lastCell(out);
}

void Renderer::glyphRun(std::string& out, int row, int first, int last) {
  moveTo(out, row, first);
  for (int column = first; column <= last; ++column) {
    const Cell& cell = wanted(row, column);
    setAttribute(out, cell.attribute);
    appendGlyph(out, cell.code);
    state_.shown[index(row, column)] = cell;
    wrote(column);
  }
}

// After a glyph in `column` of the cursor's row: one column right; after the
// terminal's last column unknown (auto-wrap is off, and terminals disagree
// on where the cursor stays), its row too where auto-wrap stays on.
void Renderer::wrote(int column) {
  if (column < size_.columns) {
    state_.column = column + 1;
    return;
  }
  state_.column = 0;
  if (wrapStaysOn()) state_.row = 0;
}

// The last cell of a terminal that scrolls when it is written: erased in
// place, or its glyph written one column left and pushed over by an
// inserted blank, the cell left of it then written again. A terminal with
// neither keeps what it showed there.
void Renderer::lastCell(std::string& out) {
  const int row = rows_;
  const int column = columns_;
  const Cell cell = wanted(row, column);
  state_.shown[index(row, column)] = cell;
  if (cell.code == kBlank && erasesInColour() && capabilities_.eraseLine) {
    moveTo(out, row, column);
    setBlankAttribute(out, cell.attribute, row, column);
    out += eraseLine();
    return;
  }
  if (capabilities_.insertCharacter.empty() || column < 2) return;
  auto put = [&](const Cell& glyph, int at) {
    if (glyph.code == kBlank) {
      setBlankAttribute(out, glyph.attribute, row, at);
    } else {
      setAttribute(out, glyph.attribute);
    }
    appendGlyph(out, glyph.code);
  };
  moveTo(out, row, column - 1);
  put(cell, column);
  state_.column = column;
  moveTo(out, row, column - 1);
  out += capabilities_.insertCharacter;
  const Cell before = wanted(row, column - 1);
  put(before, column - 1);
  state_.shown[index(row, column - 1)] = before;
  state_.column = column;
}

// The blanks from `column` on: those on one background, up to the last of
// them that needs writing. Cheapest of: spaces, an ECH over the whole
// stretch, or an EL where the stretch reaches the end of the row. The EL may
// start left of `column` where the same blanks lie there already, so that a
// CR, or no move at all, reaches it.
void Renderer::blankRun(std::string& out, int row, int column) {
  const BlankStretch stretch = blankStretch(row, column);
  const std::uint8_t back = wanted(row, column).attribute;
  const std::size_t written = spacesCost(row, stretch);
  const std::size_t ech = eraseCharactersCost(row, stretch);
  const Erasure el = eraseLineCost(row, stretch);
  if (el.cost <= ech && el.cost < written) {
    moveTo(out, row, el.start);
    setBlankAttribute(out, back, row, column);
    out += eraseLine();
    shownAsWanted(row, column, columns_);
  } else if (ech < written) {
    moveTo(out, row, column);
    setBlankAttribute(out, back, row, column);
    out += counted<Counted::Erase>(stretch.last - column + 1);
    shownAsWanted(row, column, stretch.last);
  } else {
    spaces(out, row, stretch);
  }
}

Renderer::BlankStretch Renderer::blankStretch(int row, int column) const {
  const Cell blank = wanted(row, column);
  BlankStretch stretch{column, column, column, 0};
  while (stretch.end < columns_ && wanted(row, stretch.end + 1) == blank) ++stretch.end;
  // Spaces and ECH stop short of a last cell that scrolls when written
  // (lastCell's); EL covers it in place.
  const bool corner = wrapScrolls() && row == size_.rows && columns_ == size_.columns;
  for (int c = column; c <= std::min(stretch.end, corner ? columns_ - 1 : columns_); ++c) {
    if (needed(row, c)) stretch.last = c;
  }
  // The next cell of the row to change after the stretch, or where the
  // frame leaves the cursor when that is on this row.
  for (int c = stretch.last + 1; c <= columns_ && stretch.onward == 0; ++c) {
    if (needed(row, c)) stretch.onward = c;
  }
  if (stretch.onward == 0 && cursorRow_ == row) stretch.onward = cursorColumn_;
  return stretch;
}

// Costs are from the cursor, including the way on to the stretch's next
// stop.
std::size_t Renderer::onwardCost(int row, const BlankStretch& stretch, int from) const {
  return stretch.onward == 0 ? 0 : moveCost(from, row, stretch.onward);
}

// Spaces where cells need writing, the cells between them stepped over.
std::size_t Renderer::spacesCost(int row, const BlankStretch& stretch) const {
  std::size_t bytes = moveCost(state_.column, row, stretch.column);
  for (int c = stretch.column; c <= stretch.last; ++c) {
    if (needed(row, c)) {
      ++bytes;
    } else {
      int gap = c;
      while (!needed(row, gap)) ++gap;
      bytes += std::min(static_cast<std::size_t>(gap - c), cost(counted<Counted::Right>(gap - c)));
      c = gap - 1;
    }
  }
  return bytes + onwardCost(row, stretch, stretch.last >= size_.columns ? 0 : stretch.last + 1);
}

std::size_t Renderer::eraseCharactersCost(int row, const BlankStretch& stretch) const {
  if (!capabilities_.eraseCharacters || !erasesInColour()) return SIZE_MAX;
  return moveCost(state_.column, row, stretch.column) +
         cost(counted<Counted::Erase>(stretch.last - stretch.column + 1)) +
         onwardCost(row, stretch, stretch.column);
}

// From the stretch's start, from the first of the same blanks shown left
// of it, or from where the cursor stands on the row.
Renderer::Erasure Renderer::eraseLineCost(int row, const BlankStretch& stretch) const {
  const int column = stretch.column;
  Erasure best{SIZE_MAX, column};
  if (!capabilities_.eraseLine || !erasesInColour() || stretch.end != columns_) return best;
  best.cost =
      moveCost(state_.column, row, column) + eraseLine().size() + onwardCost(row, stretch, column);
  const Cell blank = wanted(row, column);
  int first = column;
  while (first > 1 && wanted(row, first - 1) == blank &&
         state_.shown[index(row, first - 1)] == blank)
    --first;
  const bool onRow = state_.row == row;
  for (int start : {first, onRow ? state_.column : 0}) {
    if (start < first || start >= column) continue;
    const std::size_t there =
        moveCost(state_.column, row, start) + eraseLine().size() + onwardCost(row, stretch, start);
    if (there < best.cost) best = Erasure{there, start};
  }
  return best;
}

void Renderer::spaces(std::string& out, int row, const BlankStretch& stretch) {
  moveTo(out, row, stretch.column);
  setBlankAttribute(out, wanted(row, stretch.column).attribute, row, stretch.column);
  for (int c = stretch.column; c <= stretch.last; ++c) {
    if (!needed(row, c)) continue;
    moveTo(out, row, c);
    out += ' ';
    state_.shown[index(row, c)] = wanted(row, c);
    wrote(c);
  }
}

void Renderer::shownAsWanted(int row, int first, int last) {
  for (int c = first; c <= last; ++c) state_.shown[index(row, c)] = wanted(row, c);
}

void Renderer::setBlankAttribute(std::string& out, std::uint8_t back, int row, int column) {
  if (state_.attribute < 0 || background(state_.attribute) != back) {
    setAttribute(out, blankAttribute(back, row, column));
  }
}

std::uint8_t Renderer::blankAttribute(std::uint8_t back, int row, int column) const {
  const int current = state_.attribute;
  if (current >= 0 && background(current) == back) return static_cast<std::uint8_t>(current);
  const int plain = current >= 0 ? (current & ~0x70) | back : (visible(7) & ~0x70) | back;
  for (; row <= rows_; ++row, column = 1) {
    const Span& need = needed_[static_cast<std::size_t>(row - 1)];
    for (column = std::max(column, need.first); column <= need.last; ++column) {
      const Cell& cell = wanted(row, column);
      if (cell.code == kBlank || !needed(row, column)) continue;
      if (background(cell.attribute) != back) return static_cast<std::uint8_t>(plain);
      const std::size_t direct = sgrSequence(capabilities_, current, cell.attribute).size();
      const std::size_t viaPlain = sgrSequence(capabilities_, current, plain).size() +
                                   sgrSequence(capabilities_, plain, cell.attribute).size();
      return direct <= viaPlain ? cell.attribute : static_cast<std::uint8_t>(plain);
    }
  }
  return static_cast<std::uint8_t>(plain);
}

void Renderer::setAttribute(std::string& out, std::uint8_t attribute) {
  if (state_.attribute == attribute) return;
  out += sgrSequence(capabilities_, state_.attribute, attribute);
  state_.attribute = attribute;
}

namespace {

// `prefix` then `part` kept where shorter than `best`; an empty part is a
// move the terminal lacks.
void keepShorter(std::string& best, const std::string& prefix, const std::string& part) {
  if (part.empty() || prefix.size() + part.size() >= best.size()) return;
  best = prefix + part;
}

void keepShorter(std::string& best, const std::string& bytes) {
  if (bytes.size() < best.size()) best = bytes;
}

}  // namespace

// The shortest way from fromRow, fromColumn (0: unknown) to row, column: an
// absolute move; or the target row reached by staying, LF, a relative or an
// absolute row move, and then the column by a column move, CR, a relative
// move, backspaces or the cells on the way written again.
std::string Renderer::bestMove(int fromRow, int fromColumn, int row, int column) const {
  if (fromRow == row && fromColumn == column) return {};
  std::string best = cursorAddress(row, column);
  if (fromRow == row) {
    alongRow(best, "", fromColumn, row, column);
  } else if (fromRow > 0) {
    acrossRows(best, fromRow, fromColumn, row, column);
  }
  return best;
}

void Renderer::acrossRows(std::string& best, int fromRow, int fromColumn, int row,
                          int column) const {
  // LF only from column 1, where LF and CR LF land alike; as many as are
  // shorter, also past 3 where there is no CUD.
  if (row > fromRow && capabilities_.lineFeed) {
    std::string feeds = fromColumn == 1 ? "" : "\r";
    feeds.append(static_cast<std::size_t>(row - fromRow), '\n');
    alongRow(best, feeds, 1, row, column);
  }
  const std::string vertical =
      row > fromRow ? counted<Counted::Down>(row - fromRow) : counted<Counted::Up>(fromRow - row);
  if (!vertical.empty()) alongRow(best, vertical, fromColumn, row, column);
  const std::string address = counted<Counted::RowAddress>(row);
  if (!address.empty()) alongRow(best, address, fromColumn, row, column);
}

void Renderer::alongRow(std::string& best, const std::string& prefix, int from, int row,
                        int column) const {
  if (prefix.size() >= best.size()) return;
  if (from == column) {
    best = prefix;
    return;
  }
  keepShorter(best, prefix, counted<Counted::ColumnAddress>(column));
  const std::string home = from == 1 ? prefix : prefix + "\r";
  if (column == 1) keepShorter(best, home);
  if (column > 1) keepShorter(best, home, counted<Counted::Right>(column - 1));
  std::string bytes = home;
  if (column > 1 && rewriteShown(row, 1, column, bytes)) keepShorter(best, bytes);
  if (from > 0 && column > from) {
    keepShorter(best, prefix, counted<Counted::Right>(column - from));
    bytes = prefix;
    if (rewriteShown(row, from, column, bytes)) keepShorter(best, bytes);
  }
  if (from > 0 && column < from) {
    keepShorter(best, prefix, counted<Counted::Left>(from - column));
    // Backspaces wherever they are shorter, also past 3 where there is
    // no CUB.
    if (capabilities_.backspace) {
      keepShorter(best, prefix, std::string(static_cast<std::size_t>(from - column), '\b'));
    }
  }
}

// Cells from..to-1 of the row as they are shown appended to `bytes`, if they
// can be written again in the attribute set now.
bool Renderer::rewriteShown(int row, int from, int to, std::string& bytes) const {
  if (state_.attribute < 0 || to - from > kMaxRewrite) return false;
  for (int c = from; c < to; ++c) {
    const Cell& shown = state_.shown[index(row, c)];
    if (shown != wanted(row, c)) return false;
    const bool fits = shown.code == kBlank ? background(state_.attribute) == shown.attribute
                                           : state_.attribute == shown.attribute;
    if (!fits) return false;
    appendGlyph(bytes, shown.code);
  }
  return true;
}

namespace {

// Each counted sequence: whether the terminal has it, the entry's table of
// its own strings (by n from 1, empty: the ANSI form), the ANSI final byte.
struct CountedForm {
  bool Capabilities::*available;
  std::vector<std::string> OwnStrings::*own;
  char final;
};

// In the order of Renderer::Counted.
constexpr std::array<CountedForm, 7> kCountedForms = {{
    {&Capabilities::columnAddress, &OwnStrings::columnAddress, 'G'},
    {&Capabilities::rowAddress, &OwnStrings::rowAddress, 'd'},
    {&Capabilities::relativeMoves, &OwnStrings::right, 'C'},
    {&Capabilities::relativeMoves, &OwnStrings::left, 'D'},
    {&Capabilities::verticalMoves, &OwnStrings::up, 'A'},
    {&Capabilities::verticalMoves, &OwnStrings::down, 'B'},
    {&Capabilities::eraseCharacters, &OwnStrings::eraseCharacters, 'X'},
}};

}  // namespace

std::string Renderer::cursorAddress(int row, int column) const {
  const auto& own = capabilities_.own.cursorAddress;
  return own.empty() ? cup(row, column) : own[index(row, column)];
}

template <Renderer::Counted sequence>
std::string Renderer::counted(int n) const {
  constexpr CountedForm form = kCountedForms[static_cast<std::size_t>(sequence)];
  if (!(capabilities_.*form.available) || n < 1) return {};
  const std::vector<std::string>& own = capabilities_.own.*form.own;
  if (own.empty()) return csi(n, form.final);
  return static_cast<std::size_t>(n) <= own.size() ? own[static_cast<std::size_t>(n - 1)]
                                                   : std::string();
}

std::string Renderer::eraseLine() const {
  return capabilities_.own.eraseLine.empty() ? "\x1b[K" : capabilities_.own.eraseLine;
}

std::string Renderer::resetSequence() const {
  if (capabilities_.colours == 0 && !capabilities_.bold && !capabilities_.blink) return {};
  return capabilities_.own.ownAttributes() ? capabilities_.own.reset : "\x1b[m";
}

std::size_t Renderer::moveCost(int fromColumn, int row, int column) const {
  return bestMove(state_.row, fromColumn, row, column).size();
}

void Renderer::moveTo(std::string& out, int row, int column) {
  out += bestMove(state_.row, state_.column, row, column);
  state_.row = row;
  state_.column = column;
}

}  // namespace console
