// A small terminal that understands exactly the sequences a set of
// capabilities lists, and nothing more: the ANSI forms where the profile
// keeps them, the entry's own strings where it has them, and neither where
// it lacks the capability. Anything else (an unlisted sequence or SGR
// parameter, an ANSI form where the entry has its own, REP, a line feed or
// a wrap that would scroll, a glyph outside the terminal) is a test failure.
//
// Auto-wrap is on until the profile's string turns it off; then writing the
// last column wraps at once (am), or at the next glyph (am and xenl), or
// never (no am). Erasures fill with the current background where the
// terminal has bce, else with the terminal's default colours (-1), which
// match no text-mode colour.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "console/screen/capabilities.hpp"
#include "console/text/cp437.hpp"
#include "console/screen/screen.hpp"

namespace test_support {

// The constructor turns the profile's own strings into a lookup table. feed then walks the
// renderer's bytes: an escape is looked up there first and otherwise parsed as an ANSI sequence,
// and other bytes are controls or glyphs. Both paths change the same cursor, pen and grid, which
// the tests compare with what the screen should show.
class VirtualTerminal {
 public:
  // One cell as displayed. The glyph is a string because a character in UTF-8 can take several
  // bytes.
  struct Shown {
    std::string glyph = " ";
    int foreground = -1;  // text-mode colour 0..15, -1 the terminal's default
    int background = -1;  // 0..7, -1 the terminal's default
    bool bold = false;
    bool blink = false;
  };

  VirtualTerminal(int rows, int columns, console::Capabilities capabilities = {})
      : capabilities_(capabilities) {
    resize(rows, columns);
    const console::OwnStrings& own = capabilities_.own;
    // The table runs row by row across 80 columns, so entry 85 means row 85 / 80 + 1 = 2 and
    // column 85 % 80 + 1 = 6.
    for (std::size_t k = 0; k < own.cursorAddress.size(); ++k) {
      listed(own.cursorAddress[k], Kind::Move, static_cast<int>(k) / console::kColumns + 1,
             static_cast<int>(k) % console::kColumns + 1);
    }
    // In these tables entry k holds the string for position or count k + 1, since there is no move
    // by zero and no column zero.
    auto table = [this](const std::vector<std::string>& strings, Kind kind) {
      for (std::size_t k = 0; k < strings.size(); ++k)
        listed(strings[k], kind, static_cast<int>(k) + 1);
    };
    table(own.columnAddress, Kind::Column);
    table(own.rowAddress, Kind::Row);
    table(own.right, Kind::Right);
    table(own.left, Kind::Left);
    table(own.up, Kind::Up);
    table(own.down, Kind::Down);
    table(own.eraseCharacters, Kind::EraseCharacters);
    // Colours are numbered from 0, so here the index is passed on unchanged, unlike in the tables
    // above.
    for (std::size_t k = 0; k < own.foreground.size(); ++k)
      listed(own.foreground[k], Kind::Foreground, static_cast<int>(k));
    for (std::size_t k = 0; k < own.background.size(); ++k)
      listed(own.background[k], Kind::Background, static_cast<int>(k));
    listed(own.eraseLine, Kind::EraseLine);
    listed(own.clear, Kind::Clear);
    listed(own.reset, Kind::Reset);
    listed(own.bold, Kind::Bold);
    listed(own.blink, Kind::Blink);
    listed(capabilities_.wrapOff, Kind::WrapOff);
    listed(capabilities_.wrapOn, Kind::WrapOn);
    listed(capabilities_.cursorNormal, Kind::CursorNormal);
    listed(capabilities_.insertCharacter, Kind::Insert, 1);
  }

  // Starts again with an empty grid and the cursor at home. The pen, the auto-wrap mode and the
  // counters keep their values, so a test can compare counts from before and after a resize.
  void resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    grid_.assign(static_cast<std::size_t>(rows * columns), Shown{});
    cursorRow_ = 1;
    cursorColumn_ = 1;
  }

  // Sequences and multi-byte glyphs must arrive whole within one call, because no unfinished bytes
  // are kept for the next one.
  void feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        ++escapes_;
        // Any escape cancels a wrap that is still owed, so the next glyph is placed from the
        // cursor position and not from the following row.
        pendingWrap_ = false;
        // The profile's strings go first because some cannot be parsed as the ANSI forms known
        // here, such as ESC Y with two bytes. A result equal to i means that no listed string
        // starts here.
        const std::size_t own = ownString(bytes, i);
        i = own > i ? own : escape(bytes, i);
        continue;
      }
      ++i;
      // Control characters cancel an owed wrap too; a carriage return then goes to the start of
      // the same row.
      if (byte < 0x20) pendingWrap_ = false;
      if (byte == '\r') {
        cursorColumn_ = 1;
      } else if (byte == '\n') {
        // A line feed keeps the column, so reaching the start of the next row takes a carriage
        // return as well. On the last row it is reported, since the grid does not model scrolling.
        if (!capabilities_.lineFeed) ADD_FAILURE() << "LF sent to a terminal without it";
        if (cursorRow_ >= rows_) ADD_FAILURE() << "LF on the last row scrolls";
        cursorRow_ = std::min(cursorRow_ + 1, rows_);
      } else if (byte == '\b') {
        if (!capabilities_.backspace) ADD_FAILURE() << "BS sent to a terminal without it";
        cursorColumn_ = std::max(cursorColumn_ - 1, 1);
      } else if (byte == '\a') {
      } else if (byte < 0x20 || byte == 0x7f) {
        ADD_FAILURE() << "control byte " << static_cast<int>(byte) << " sent";
      } else {
        // The lead byte gives the length of the glyph: E2 masked with F0 is E0, so three bytes. i
        // is already past the lead byte, hence the i - 1 here and the length - 1 below.
        std::size_t length = 1;
        if ((byte & 0xE0) == 0xC0) length = 2;
        if ((byte & 0xF0) == 0xE0) length = 3;
        if ((byte & 0xF8) == 0xF0) length = 4;
        glyph(bytes.substr(i - 1, length));
        i += length - 1;
      }
    }
  }

  // Simulates other output (a shell while the program was suspended).
  void scribble() {
    // Every cell differs from a blank in glyph and colours, so whatever the renderer fails to
    // redraw afterwards stays visible. The cursor moves too, and the renderer is not told.
    for (Shown& shown : grid_) shown = Shown{"?", 15, 4, false, false};
    cursorRow_ = rows_;
    cursorColumn_ = 3;
  }

  const Shown& at(int row, int column) const {
    // Rows and columns count from 1 and are stored row by row: with 80 columns, (2, 1) is index
    // 80. The position is not checked, so it must lie inside the terminal.
    return grid_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  // The colours and attributes the next glyph gets.
  Shown pen() const { return Shown{" ", foreground_, background_, bold_, blink_}; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int sgrCount() const { return sgrCount_; }
  int clearCount() const { return clearCount_; }
  int escapeCount() const { return escapes_; }
  int glyphCount() const { return glyphs_; }
  bool autoWrap() const { return autoWrap_; }
  bool cursorShown() const { return cursorShown_; }

 private:
  Shown& cell(int row, int column) {
    return grid_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }

  void glyph(const std::string& text) {
    if (cursorRow_ < 1 || cursorRow_ > rows_ || cursorColumn_ < 1 || cursorColumn_ > columns_) {
      ADD_FAILURE() << "glyph written outside the terminal at " << cursorRow_ << ","
                    << cursorColumn_;
      return;
    }
    // A wrap owed from the last column is carried out before this glyph is drawn. If that would
    // scroll, the failure is already recorded and the glyph is dropped.
    if (pendingWrap_) {
      pendingWrap_ = false;
      if (!wrapToNextRow()) return;
    }
    cell(cursorRow_, cursorColumn_) = Shown{text, foreground_, background_, bold_, blink_};
    ++glyphs_;
    if (cursorColumn_ < columns_) {
      ++cursorColumn_;
    } else if (autoWrap_ && capabilities_.autoMargins) {
      // With xenl the cursor waits in the last column, so filling the bottom right cell is allowed
      // as long as no glyph follows. Without xenl the wrap comes at once, and the same write is a
      // failure on the last row.
      if (capabilities_.marginGlitch) {
        pendingWrap_ = true;
      } else {
        wrapToNextRow();
      }
    }
    // Without auto-wrap, or without am, the cursor stays in the last column.
  }

  // Returns false, with the cursor unmoved, where the wrap would need a scroll.
  bool wrapToNextRow() {
    if (cursorRow_ >= rows_) {
      ADD_FAILURE() << "a wrap on the last row scrolls";
      return false;
    }
    ++cursorRow_;
    cursorColumn_ = 1;
    return true;
  }

  // What a listed string can do. Each kind is handled in act, which leaves the terminal in the
  // state that the matching ANSI sequence gives, save that Clear also moves the cursor home.
  enum class Kind {
    Move,
    Column,
    Row,
    Right,
    Left,
    Up,
    Down,
    EraseCharacters,
    EraseLine,
    Clear,
    Foreground,
    Background,
    Reset,
    Bold,
    Blink,
    WrapOff,
    WrapOn,
    CursorNormal,
    Insert
  };
  // For Move, a is the row and b the column. For the colours a is the colour number, and for the
  // other kinds that use it a position or a count.
  struct Action {
    Kind kind;
    int a = 0;
    int b = 0;
  };

  // An empty string means that the profile has no such string, so nothing is listed. If two
  // capabilities share the same string, the later one listed decides what it does.
  void listed(const std::string& text, Kind kind, int a = 0, int b = 0) {
    if (text.empty()) return;
    own_[text] = Action{kind, a, b};
    longest_ = std::max(longest_, text.size());
  }

  // The longest of the entry's own strings at `i`, carried out; `i` where
  // none starts there.
  std::size_t ownString(const std::string& bytes, std::size_t i) {
    // Trying the longest candidate first keeps a short string from matching when it is merely the
    // beginning of a longer one. The search is limited by the longest listed string and by the
    // bytes that are left.
    for (std::size_t length = std::min(longest_, bytes.size() - i); length > 0; --length) {
      const auto found = own_.find(bytes.substr(i, length));
      if (found == own_.end()) continue;
      act(found->second);
      return i + length;
    }
    return i;
  }

  void act(const Action& action) {
    static constexpr std::array<int, 8> kToTextMode = {0, 4, 2, 6, 1, 5, 3, 7};
    switch (action.kind) {
      case Kind::Move:
        // The address table covers the full 25 by 80 screen, so on a smaller terminal the target
        // is held at the edge.
        cursorRow_ = std::min(action.a, rows_);
        cursorColumn_ = std::min(action.b, columns_);
        break;
      case Kind::Column: cursorColumn_ = std::min(action.a, columns_); break;
      case Kind::Row: cursorRow_ = std::min(action.a, rows_); break;
      case Kind::Right: cursorColumn_ = std::min(cursorColumn_ + action.a, columns_); break;
      case Kind::Left: cursorColumn_ = std::max(cursorColumn_ - action.a, 1); break;
      case Kind::Up: cursorRow_ = std::max(cursorRow_ - action.a, 1); break;
      case Kind::Down: cursorRow_ = std::min(cursorRow_ + action.a, rows_); break;
      case Kind::EraseCharacters:
        // Erasing 5 characters from column 10 blanks columns 10 to 14; the cursor stays where it
        // is.
        erase(cursorRow_, cursorColumn_, cursorColumn_ + action.a - 1);
        break;
      case Kind::EraseLine: erase(cursorRow_, cursorColumn_, columns_); break;
      case Kind::Clear:
        for (int row = 1; row <= rows_; ++row) erase(row, 1, columns_);
        // These strings home the cursor as well as erase, as with ESC [H ESC [J, which is listed
        // as one string.
        cursorRow_ = cursorColumn_ = 1;
        ++clearCount_;
        break;
      case Kind::Foreground:
        // Colour changes and resets count as attribute sequences whichever form they are sent in.
        // Bold and blink from own strings are not counted.
        ++sgrCount_;
        // The low three bits choose the colour and bit 3 makes it bright: 9 is 1 + 8, and entry 1
        // is 4, so the foreground becomes 12. Backgrounds drop bit 3 and stay within 0 to 7.
        foreground_ = kToTextMode[static_cast<std::size_t>(action.a & 7)] + (action.a & 8);
        break;
      case Kind::Background:
        ++sgrCount_;
        background_ = kToTextMode[static_cast<std::size_t>(action.a & 7)];
        break;
      case Kind::Reset:
        ++sgrCount_;
        foreground_ = background_ = -1;
        bold_ = blink_ = false;
        break;
      case Kind::Bold: bold_ = true; break;
      case Kind::Blink: blink_ = true; break;
      case Kind::WrapOff: autoWrap_ = false; break;
      case Kind::WrapOn: autoWrap_ = true; break;
      case Kind::CursorNormal: cursorShown_ = true; break;
      case Kind::Insert: {
        const Shown blank{" ", -1, capabilities_.backColourErase ? background_ : -1, false, false};
        // Going from right to left reads each cell before it is overwritten. With a count of 1 the
        // last column takes its left neighbour, the cell at the cursor becomes blank, and the old
        // last cell is lost.
        for (int column = columns_; column >= cursorColumn_; --column) {
          cell(cursorRow_, column) =
              column - action.a >= cursorColumn_ ? cell(cursorRow_, column - action.a) : blank;
        }
        break;
      }
    }
  }

  // Blanks the columns from and to inclusive, cut to the terminal's width, without moving the
  // cursor. The blank loses bold and blink, and takes the pen's background just with bce.
  void erase(int row, int from, int to) {
    const Shown blank{" ", -1, capabilities_.backColourErase ? background_ : -1, false, false};
    for (int column = std::max(from, 1); column <= std::min(to, columns_); ++column)
      cell(row, column) = blank;
  }

  // Reports the failure and lets the caller carry the sequence out anyway, so the later comparison
  // of the screen is not spoilt by the same mistake.
  void require(bool listed, const std::string& what) {
    if (!listed) ADD_FAILURE() << what << " sent to a terminal without it";
  }

  // Parses one ESC [ sequence starting at i and returns the index after it. The result is greater
  // than i on failures too, so feed always moves forward.
  std::size_t escape(const std::string& bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "escape without '['";
      return i + 1;
    }
    // Parameters begin after ESC and the bracket, and run up to the first byte from 0x40 to 0x7e,
    // which names the operation.
    std::size_t end = i + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
    if (end >= bytes.size()) {
      ADD_FAILURE() << "unterminated escape sequence";
      return end;
    }
    const std::string params = bytes.substr(i + 2, end - i - 2);
    const char final = bytes[end];
    std::vector<int> numbers;  // -1: left out, the default
    // Parameters starting with a question mark are not split into numbers; the check below reports
    // them. Sequences of that sort must be listed strings of the profile to be accepted.
    if (!params.empty() && params[0] != '?') {
      int value = 0;
      bool any = false;
      for (char c : params) {
        if (c == ';') {
          // An empty place is kept as -1 so that the positions still agree: ";5" becomes -1 and 5.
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
    // Gives the fallback for a number that is left out or was never sent, so ESC [H means row 1
    // and column 1, and ESC [C moves by one.
    auto number = [&numbers](std::size_t k, int fallback) {
      return k < numbers.size() && numbers[k] >= 0 ? numbers[k] : fallback;
    };
    const std::string name = "ESC [" + params + final;
    const console::OwnStrings& own = capabilities_.own;
    if (!params.empty() && (params[0] < '0' || params[0] > ';')) {
      ADD_FAILURE() << "unexpected sequence " << name;
    } else if (final == 'H') {
      // The ANSI form passes if the terminal has the capability and its entry lists no string of
      // its own for it. The other moves and erasures below follow the same rule.
      require(capabilities_.cursorAddressing && own.cursorAddress.empty(), name);
      cursorRow_ = std::min(number(0, 1), rows_);
      cursorColumn_ = std::min(number(1, 1), columns_);
    } else if (final == 'G') {
      require(capabilities_.columnAddress && own.columnAddress.empty(), name);
      cursorColumn_ = std::min(number(0, 1), columns_);
    } else if (final == 'd') {
      require(capabilities_.rowAddress && own.rowAddress.empty(), name);
      cursorRow_ = std::min(number(0, 1), rows_);
    } else if (final == 'C') {
      require(capabilities_.relativeMoves && own.right.empty(), name);
      cursorColumn_ = std::min(cursorColumn_ + number(0, 1), columns_);
    } else if (final == 'D') {
      require(capabilities_.relativeMoves && own.left.empty(), name);
      cursorColumn_ = std::max(cursorColumn_ - number(0, 1), 1);
    } else if (final == 'A') {
      require(capabilities_.verticalMoves && own.up.empty(), name);
      cursorRow_ = std::max(cursorRow_ - number(0, 1), 1);
    } else if (final == 'B') {
      require(capabilities_.verticalMoves && own.down.empty(), name);
      cursorRow_ = std::min(cursorRow_ + number(0, 1), rows_);
    } else if (final == 'X') {
      require(capabilities_.eraseCharacters && own.eraseCharacters.empty(), name);
      erase(cursorRow_, cursorColumn_, cursorColumn_ + number(0, 1) - 1);
    } else if (final == 'K' && params.empty()) {
      require(capabilities_.eraseLine && own.eraseLine.empty(), name);
      erase(cursorRow_, cursorColumn_, columns_);
    } else if (final == 'J' && params == "2") {
      require(capabilities_.eraseDisplay && own.clear.empty(), name);
      // ESC [2J leaves the cursor where it is, so a renderer that counts on the home position must
      // move there itself.
      for (int row = 1; row <= rows_; ++row) erase(row, 1, columns_);
      ++clearCount_;
    } else if (final == 'm') {
      // A profile with its own attribute strings must use those, and any SGR sequence is then a
      // failure.
      require(!own.ownAttributes(), name);
      ++sgrCount_;
      // ESC [m without numbers means the same as ESC [0m, a full reset.
      sgr(numbers.empty() ? std::vector<int>{0} : numbers);
    } else {
      ADD_FAILURE() << "unexpected sequence " << name;
    }
    return end + 1;
  }

  void sgr(const std::vector<int>& numbers) {
    // SGR colour order (red green blue bits) to text-mode colour numbers.
    static constexpr std::array<int, 8> kToTextMode = {0, 4, 2, 6, 1, 5, 3, 7};
    const bool colours = capabilities_.colours > 0;
    for (int p : numbers) {
      // A left-out number arrives as -1 and counts as 0.
      if (p == 0 || p < 0) {
        foreground_ = -1;
        background_ = -1;
        bold_ = false;
        blink_ = false;
      } else if (p == 1) {
        // Bold is accepted with exactly 8 colours, where codes 90 to 97 are refused. With 16 or
        // more, those codes give the bright colours and bold is a failure.
        require(capabilities_.colours == 8 && capabilities_.bold, "SGR 1");
        bold_ = true;
      } else if (p == 22) {
        // Without partial resets, bold can be ended just by a full reset, which also drops the
        // colours, so they must be sent again.
        require(capabilities_.partialResets, "SGR 22");
        bold_ = false;
      } else if (p == 5) {
        require(capabilities_.blink, "SGR 5");
        blink_ = true;
      } else if (p == 25) {
        require(capabilities_.partialResets, "SGR 25");
        blink_ = false;
      } else if (p >= 30 && p <= 37) {
        require(colours, "SGR " + std::to_string(p));
        // 31 is entry 1 of the table and becomes text-mode colour 4; 91 below becomes 4 + 8 = 12.
        foreground_ = kToTextMode[static_cast<std::size_t>(p - 30)];
      } else if (p >= 90 && p <= 97) {
        require(capabilities_.colours >= 16, "SGR " + std::to_string(p));
        foreground_ = kToTextMode[static_cast<std::size_t>(p - 90)] + 8;
      } else if (p >= 40 && p <= 47) {
        require(colours, "SGR " + std::to_string(p));
        background_ = kToTextMode[static_cast<std::size_t>(p - 40)];
      } else {
        // Codes outside the lists above, such as 39 and 49 for the default colours, are failures
        // as well.
        ADD_FAILURE() << "unexpected SGR parameter " << p;
      }
    }
  }

  console::Capabilities capabilities_;
  int rows_ = 0;
  int columns_ = 0;
  std::vector<Shown> grid_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  // The pen: the colours and attributes stored with each glyph. It starts with the defaults, -1,
  // so text written before any colour is set will not match a text-mode colour.
  int foreground_ = -1;
  int background_ = -1;
  bool bold_ = false;
  bool blink_ = false;
  bool autoWrap_ = true;
  bool cursorShown_ = true;
  int sgrCount_ = 0;
  int clearCount_ = 0;
  int escapes_ = 0;
  int glyphs_ = 0;
  // True while the cursor stands in the last column with a wrap owed to the next glyph.
  bool pendingWrap_ = false;
  std::map<std::string, Action> own_;
  // The length of the longest key in own_, which bounds how many bytes ownString tries.
  std::size_t longest_ = 0;
};

// The profiles the renderer is tried with, as the terminal database
// describes each terminal (and NO_COLOR on the first).
struct NamedProfile {
  const char* name;
  console::Capabilities capabilities;
};

// ESC [ n and `final` for n = 1..count.
inline std::vector<std::string> numbered(int count, const std::string& final) {
  // Entry n - 1 holds the sequence for n, the order in which the terminal's constructor reads such
  // tables.
  std::vector<std::string> table;
  for (int n = 1; n <= count; ++n) table.push_back("\x1b[" + std::to_string(n) + final);
  return table;
}

// The default Capabilities serve as xterm-256color, and most other profiles are copies with single
// changes. The copies are taken in order: linux, cons25 and ansi start from xterm after it was cut
// to 8 colours.
inline std::vector<NamedProfile> namedProfiles() {
  const console::Capabilities xterm256{};
  console::Capabilities xterm = xterm256;
  xterm.colours = 8;
  console::Capabilities tmux = xterm256;
  tmux.backColourErase = false;
  tmux.eraseCharacters = false;
  tmux.wrapOff = tmux.wrapOn = "";  // not in its entry: auto-wrap stays on, with xenl
  // Erasing without a parameter is not an ANSI form the terminal here knows, so this pair works as
  // one listed string and must be sent unbroken.
  tmux.own.clear = "\x1b[H\x1b[J";
  console::Capabilities linuxConsole = xterm;
  linuxConsole.own.clear = "\x1b[H\x1b[J";
  console::Capabilities vt100 = console::Capabilities::builtIn();
  vt100.colours = 0;
  vt100.cursorNormal = "";
  vt100.own.clear = "\x1b[H\x1b[J";
  // Auto-wrap that stays on without xenl: the last cell goes in by an
  // inserted blank. Its column address ends in a backquote.
  console::Capabilities cons25 = xterm;
  cons25.lineFeed = false;
  cons25.marginGlitch = false;
  cons25.wrapOff = cons25.wrapOn = "";
  cons25.cursorNormal = "\x1b[=0C";
  cons25.insertCharacter = "\x1b[@";
  // Every column needs an entry, and a nonempty table also makes the usual ESC [ n G a failure on
  // this profile.
  cons25.own.columnAddress = numbered(console::kColumns, "`");
  cons25.own.clear = "\x1b[H\x1b[J";
  // The same wrap, no bce, and its own clear.
  console::Capabilities ansi = xterm;
  ansi.backColourErase = false;
  ansi.backspace = ansi.lineFeed = ansi.marginGlitch = false;
  ansi.wrapOff = ansi.wrapOn = ansi.cursorNormal = "";
  ansi.insertCharacter = "\x1b[1@";
  ansi.own.clear = "\x1b[H\x1b[J";
  // No CSI at all: ESC Y and the row and column as bytes, one-step moves.
  console::Capabilities vt52{};
  vt52.colours = 0;
  vt52.bold = vt52.blink = vt52.partialResets = vt52.backColourErase = false;
  vt52.eraseCharacters = vt52.columnAddress = vt52.rowAddress = false;
  vt52.backspace = vt52.lineFeed = vt52.autoMargins = vt52.marginGlitch = false;
  vt52.wrapOff = vt52.wrapOn = vt52.cursorNormal = "";
  // Rows on the outside and columns on the inside give the order in which the constructor computes
  // row and column from the index.
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      // Row 1 is sent as byte 32 and column 80 as byte 111, so each position is a printable byte
      // and cannot be taken for a control.
      vt52.own.cursorAddress.push_back(std::string("\x1bY") + static_cast<char>(31 + row) +
                                       static_cast<char>(31 + column));
    }
  }
  // A single entry means steps of one. The literal is split because C is a hexadecimal digit, and
  // joined to \x1b it would be read as part of the escape; the same goes for D, A and B below.
  vt52.own.right = {
      "\x1b"
      "C"};
  vt52.own.left = {
      "\x1b"
      "D"};
  vt52.own.up = {
      "\x1b"
      "A"};
  vt52.own.down = {
      "\x1b"
      "B"};
  vt52.own.eraseLine =
      "\x1b"
      "K";
  vt52.own.clear = "\x1bH\x1bJ";
  // Without addressing, relative moves or backspace, the renderer is left with plain text and the
  // control characters this profile still has.
  console::Capabilities dumb{};
  dumb.cursorAddressing = false;
  dumb.colours = 0;
  dumb.bold = dumb.blink = dumb.partialResets = dumb.backColourErase = false;
  dumb.eraseCharacters = dumb.eraseLine = dumb.eraseDisplay = false;
  dumb.columnAddress = dumb.rowAddress = dumb.relativeMoves = dumb.backspace = false;
  dumb.verticalMoves = dumb.marginGlitch = false;
  dumb.wrapOff = dumb.wrapOn = dumb.cursorNormal = "";
  // The names label the cases in test output. NO_COLOR is derived from the first profile by
  // withoutColours instead of being described field by field.
  return {{"xterm-256color", xterm256},
          {"xterm", xterm},
          {"tmux-256color", tmux},
          {"linux", linuxConsole},
          {"vt100", vt100},
          {"dumb", dumb},
          {"NO_COLOR", console::withoutColours(xterm256)},
          {"cons25", cons25},
          {"ansi", ansi},
          {"vt52", vt52}};
}

}  // namespace test_support
