// A small terminal that understands exactly the sequences a set of
// capabilities lists, with auto-wrap off, and nothing more. Anything else
// (an unlisted sequence or SGR parameter, REP, a line feed that would
// scroll, a glyph outside the terminal) is a test failure.
//
// Erasures fill with the current background where the terminal has bce,
// else with the terminal's default colours (-1), which match no text-mode
// colour.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/capabilities.hpp"
#include "console/cp437.hpp"
#include "console/screen.hpp"

namespace console::test_support {

class VirtualTerminal {
 public:
  struct Shown {
    std::string glyph = " ";
    int foreground = -1;  // text-mode colour 0..15, -1 the terminal's default
    int background = -1;  // 0..7, -1 the terminal's default
    bool bold = false;
    bool blink = false;
  };

  VirtualTerminal(int rows, int columns, Capabilities capabilities = {})
      : capabilities_(capabilities) {
    resize(rows, columns);
  }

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
        ++escapes_;
        i = escape(bytes, i);
        continue;
      }
      ++i;
      if (byte == '\r') {
        cursorColumn_ = 1;
      } else if (byte == '\n') {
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
    for (Shown& shown : grid_) shown = Shown{"?", 15, 4, false, false};
    cursorRow_ = rows_;
    cursorColumn_ = 3;
  }

  const Shown& at(int row, int column) const {
    return grid_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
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
    cell(cursorRow_, cursorColumn_) = Shown{text, foreground_, background_, bold_, blink_};
    ++glyphs_;
    // Without auto-wrap the cursor stays in the last column.
    if (cursorColumn_ < columns_) ++cursorColumn_;
  }

  void erase(int row, int from, int to) {
    const Shown blank{" ", -1, capabilities_.backColourErase ? background_ : -1, false, false};
    for (int column = std::max(from, 1); column <= std::min(to, columns_); ++column)
      cell(row, column) = blank;
  }

  void require(bool listed, const std::string& what) {
    if (!listed) ADD_FAILURE() << what << " sent to a terminal without it";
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
    std::vector<int> numbers;  // -1: left out, the default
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
    const std::string name = "ESC [" + params + final;
    if (params == "?7" && final == 'l') {
      autoWrap_ = false;
    } else if (params == "?7" && final == 'h') {
      autoWrap_ = true;
    } else if (params == "?25" && final == 'h') {
      cursorShown_ = true;
    } else if (final == 'H') {
      require(capabilities_.cursorAddressing, name);
      cursorRow_ = std::min(number(0, 1), rows_);
      cursorColumn_ = std::min(number(1, 1), columns_);
    } else if (final == 'G') {
      require(capabilities_.columnAddress, name);
      cursorColumn_ = std::min(number(0, 1), columns_);
    } else if (final == 'd') {
      require(capabilities_.rowAddress, name);
      cursorRow_ = std::min(number(0, 1), rows_);
    } else if (final == 'C') {
      require(capabilities_.relativeMoves, name);
      cursorColumn_ = std::min(cursorColumn_ + number(0, 1), columns_);
    } else if (final == 'D') {
      require(capabilities_.relativeMoves, name);
      cursorColumn_ = std::max(cursorColumn_ - number(0, 1), 1);
    } else if (final == 'A') {
      require(capabilities_.verticalMoves, name);
      cursorRow_ = std::max(cursorRow_ - number(0, 1), 1);
    } else if (final == 'B') {
      require(capabilities_.verticalMoves, name);
      cursorRow_ = std::min(cursorRow_ + number(0, 1), rows_);
    } else if (final == 'X') {
      require(capabilities_.eraseCharacters, name);
      erase(cursorRow_, cursorColumn_, cursorColumn_ + number(0, 1) - 1);
    } else if (final == 'K' && params.empty()) {
      require(capabilities_.eraseLine, name);
      erase(cursorRow_, cursorColumn_, columns_);
    } else if (final == 'J' && params == "2") {
      require(capabilities_.eraseDisplay, name);
      for (int row = 1; row <= rows_; ++row) erase(row, 1, columns_);
      ++clearCount_;
    } else if (final == 'm') {
      ++sgrCount_;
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
      if (p == 0 || p < 0) {
        foreground_ = -1;
        background_ = -1;
        bold_ = false;
        blink_ = false;
      } else if (p == 1) {
        require(capabilities_.colours == 8 && capabilities_.bold, "SGR 1");
        bold_ = true;
      } else if (p == 22) {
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
        foreground_ = kToTextMode[static_cast<std::size_t>(p - 30)];
      } else if (p >= 90 && p <= 97) {
        require(capabilities_.colours >= 16, "SGR " + std::to_string(p));
        foreground_ = kToTextMode[static_cast<std::size_t>(p - 90)] + 8;
      } else if (p >= 40 && p <= 47) {
        require(colours, "SGR " + std::to_string(p));
        background_ = kToTextMode[static_cast<std::size_t>(p - 40)];
      } else {
        ADD_FAILURE() << "unexpected SGR parameter " << p;
      }
    }
  }

  Capabilities capabilities_;
  int rows_ = 0;
  int columns_ = 0;
  std::vector<Shown> grid_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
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
};

// The profiles the renderer is tried with, as the terminal database
// describes each terminal (and NO_COLOR on the first).
struct NamedProfile {
  const char* name;
  Capabilities capabilities;
};

inline std::vector<NamedProfile> namedProfiles() {
  const Capabilities xterm256{};
  Capabilities xterm = xterm256;
  xterm.colours = 8;
  Capabilities tmux = xterm256;
  tmux.backColourErase = false;
  tmux.eraseCharacters = false;
  Capabilities linuxConsole = xterm;
  Capabilities vt100 = Capabilities::builtIn();
  vt100.colours = 0;
  Capabilities dumb{};
  dumb.cursorAddressing = false;
  dumb.colours = 0;
  dumb.bold = dumb.blink = dumb.partialResets = dumb.backColourErase = false;
  dumb.eraseCharacters = dumb.eraseLine = dumb.eraseDisplay = false;
  dumb.columnAddress = dumb.rowAddress = dumb.relativeMoves = dumb.backspace = false;
  dumb.verticalMoves = false;
  return {{"xterm-256color", xterm256},
          {"xterm", xterm},
          {"tmux-256color", tmux},
          {"linux", linuxConsole},
          {"vt100", vt100},
          {"dumb", dumb},
          {"NO_COLOR", withoutColours(xterm256)}};
}

}  // namespace console::test_support
