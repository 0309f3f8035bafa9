/*
 * Checks the bytes that turn a Screen into a terminal's picture, both by their effect and by their
 * cost. A test draws on a Screen, lets a Renderer write the difference from its last frame into a
 * string, and feeds that to a VirtualTerminal, whose cells and cursor are then compared with the
 * Screen. Renderer and terminal both remember earlier frames, so they must be used in step:
 * start() first, then each frame's bytes in order, and invalidate() when something else has
 * written on the terminal. Other tests compare the bytes themselves with fixed strings or with the
 * result of an exhaustive search.
 */
#include "console/screen/renderer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/screen/capabilities.hpp"
#include "console/text/cp437.hpp"
#include "console/screen/screen.hpp"
#include "tests/support/escapes.hpp"
#include "tests/support/shortest_bytes.hpp"
#include "virtual_terminal.hpp"

namespace console {
namespace {

using test_support::namedProfiles;
using test_support::VirtualTerminal;

// Three codes look the same on the display, so the checks treat them as one blank whose foreground
// does not matter.
bool isBlank(std::uint8_t code) { return code == 0 || code == 32 || code == 255; }

std::string glyphFor(std::uint8_t code, bool utf8) {
  return utf8 ? std::string(cp437Utf8(code)) : std::string(1, cp437Ascii(code));
}

// Bytes with control characters spelled out, for failure messages.
std::string printable(const std::string& bytes) {
  std::string out;
  for (const char byte : bytes) {
    if (byte == '\x1b') {
      out += "\\e";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\b') {
      out += "\\b";
    } else {
      out += byte;
    }
  }
  return "\"" + out + "\"";
}

// The terminal shows the screen's top-left part that fits, as far as the
// terminal can show it (a blank by its background alone, bright as bold
// under 8 colours, no colours at all without them), and its cursor is at the
// screen's cursor (or the nearest edge).
void expectShows(const VirtualTerminal& terminal, const Screen& screen, TerminalSize size,
                 const Capabilities& capabilities = {}, bool utf8 = true) {
  // A terminal larger than the screen is checked only where the screen has cells; what lies beyond
  // is not looked at.
  const int rows = std::min(size.rows, kRows);
  const int columns = std::min(size.columns, kColumns);
  const int colours = capabilities.colours;
  int mismatches = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.at(row, column);
      const auto& shown = terminal.at(row, column);
      // An attribute holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blink
      // in bit 7. 0x9E is colour 14 on 1, blinking.
      const int foreground = cell.attribute & 15;
      const int background = (cell.attribute >> 4) & 7;
      const bool blink = capabilities.blink && (cell.attribute & 0x80) != 0;
      bool right = true;
      if (colours == 0) {
        // -1 is how the virtual terminal reports a cell that never got a colour, so any colour
        // sent to a colourless profile shows up here.
        right = shown.foreground == -1 && shown.background == -1;
      } else {
        right = shown.background == background;
      }
      // A blank must match by glyph and background, but its foreground, bold and blink are left
      // open, because the renderer may erase it with whatever foreground is set.
      if (isBlank(cell.code)) {
        right = right && shown.glyph == " ";
      } else {
        right = right && shown.glyph == glyphFor(cell.code, utf8) && shown.blink == blink;
        if (colours >= 16) right = right && shown.foreground == foreground;
        // With 8 colours the bright half folds onto the plain one: 14 must show as 6 with bold.
        // Without bold, 14 and 6 look alike and both are right.
        if (colours == 8) {
          right = right && shown.foreground == (foreground & 7) &&
                  shown.bold == (capabilities.bold && foreground >= 8);
        }
      }
      // The count goes up for each wrong cell, but only the first five are described, so a wholly
      // wrong frame does not flood the log.
      if (!right && ++mismatches <= 5) {
        ADD_FAILURE() << "cell " << row << "," << column << " shows '" << shown.glyph << "' fg "
                      << shown.foreground << " bg " << shown.background
                      << (shown.bold ? " bold" : "") << (shown.blink ? " blink" : "")
                      << "; screen has code " << static_cast<int>(cell.code) << " attribute "
                      << static_cast<int>(cell.attribute);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // A cursor outside the visible part is expected at the nearest edge: 25,80 on a terminal of 20
  // by 60 shows at 20,60.
  EXPECT_EQ(terminal.cursorRow(), std::min(screen.cursorRow(), rows));
  EXPECT_EQ(terminal.cursorColumn(), std::min(screen.cursorColumn(), columns));
}

void fillRandomly(Screen& screen, std::mt19937& random, int cells, bool fewColours) {
  std::uniform_int_distribution<int> row(1, kRows);
  std::uniform_int_distribution<int> column(1, kColumns);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> few(0, 3);
  // The same place may be drawn more than once, and then the last cell stands; 3000 draws
  // therefore do not mean 3000 changed cells.
  for (int i = 0; i < cells; ++i) {
    // With few colours the foreground stays 7 and the background is one of 0 to 3 (0x07, 0x17,
    // 0x27, 0x37), which gives longer runs in one colour. Otherwise any byte may come, blink
    // included.
    const auto attribute =
        static_cast<std::uint8_t>(fewColours ? 0x07 + 0x10 * few(random) : byte(random));
    // Blanks often, so erasures and the blank rules get their share.
    const int pick = byte(random);
    // Of 256 picks 64 give a space, 8 give code 0 and 8 give code 255. The rest draw a new byte,
    // which may again be a blank.
    const auto code = static_cast<std::uint8_t>(pick < 64   ? 32
                                                : pick < 72 ? 0
                                                : pick < 80 ? 255
                                                            : byte(random));
    screen.setCell(row(random), column(random), Cell{code, attribute});
  }
  // The frame ends with the cursor somewhere unrelated to the last change, so the closing move is
  // tested as well.
  screen.moveCursor(row(random), column(random));
}

// A program's clearScreen in a random colour, then some text.
void clearRandomly(Screen& screen, std::mt19937& random) {
  // Foregrounds 16 to 31 are the colours 0 to 15 with blink, so the clear may happen with blink
  // set.
  screen.setColor(static_cast<int>(random() % 32), static_cast<int>(random() % 8));
  screen.clearScreen();
  fillRandomly(screen, random, static_cast<int>(random() % 200), false);
}

using Sequence = test_support::ControlSequence;
using test_support::controlSequences;

// One frame rendered, fed to the terminal and checked.
void renderAndCheck(Renderer& renderer, VirtualTerminal& terminal, const Screen& screen,
                    TerminalSize size, const Capabilities& capabilities, bool utf8) {
  // The string starts empty, so the terminal gets this frame's bytes alone, on top of what earlier
  // frames left there. A mistake in one frame can thus still show in a later one.
  std::string out;
  renderer.render(screen, size, out);
  terminal.feed(out);
  expectShows(terminal, screen, size, capabilities, utf8);
}

TEST(RendererTest, StartTurnsOffWrapAndFinishRestoresItAndTheCursor) {
  Renderer renderer;
  EXPECT_EQ(renderer.start(), "\x1b[?7l");
  // In order: all attributes off, wrap on again, cursor shown. A program that follows on the same
  // terminal finds it usable.
  EXPECT_EQ(renderer.finish(), "\x1b[m\x1b[?7h\x1b[?25h");
  VirtualTerminal terminal(kRows, kColumns);
  terminal.feed(renderer.start());
  EXPECT_FALSE(terminal.autoWrap());
  terminal.feed(renderer.finish());
  EXPECT_TRUE(terminal.autoWrap());
  EXPECT_TRUE(terminal.cursorShown());
}

TEST(RendererTest, SgrMapsTextModeColoursByMeaning) {
  struct Case {
    int foreground;
    int background;
    const char* expected;
  };
  // Text mode counts blue as 1 and red as 4, the terminal the other way round, so 1 becomes 34 and
  // 4 becomes 31. 8 to 15 become 90 to 97, and 16 more adds blink: 30 on 1 is 16 + 14, hence
  // 0;5;93;44.
  const Case cases[] = {
      {7, 0, "0;37;40"},     {1, 0, "0;34;40"},  {4, 0, "0;31;40"},  {6, 0, "0;33;40"},
      {3, 5, "0;36;45"},     {0, 7, "0;30;47"},  {8, 0, "0;90;40"},  {9, 2, "0;94;42"},
      {12, 3, "0;91;46"},    {14, 1, "0;93;44"}, {15, 4, "0;97;41"}, {30, 1, "0;5;93;44"},
      {16, 6, "0;5;30;43"},  {14, 9, "0;93;44"},  // background 9 shows as 1
      {31, 15, "0;5;97;47"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    EXPECT_EQ(sgrFor(makeAttribute(c.foreground, c.background)), c.expected);
  }
}

// Random frames, programs' clears, resizes and repaints over foreign output,
// for every profile: the terminal, which knows only what its profile lists,
// must show the screen exactly.
void replay(const test_support::NamedProfile& profile) {
  for (bool utf8 : {true, false}) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(std::string(profile.name) + " seed " + std::to_string(seed) +
                   (utf8 ? " utf8" : " ascii"));
      // Seeded with the number in the trace, so a failing run can be repeated by itself.
      std::mt19937 random(seed);
      Screen screen;
      Renderer renderer(profile.capabilities, utf8);
      TerminalSize size{};
      VirtualTerminal terminal(size.rows, size.columns, profile.capabilities);
      terminal.feed(renderer.start());
      for (int frame = 0; frame < 40; ++frame) {
        // Frames 12, 25 and 38 change the size. Scribbling puts output on the terminal that the
        // renderer knows nothing of, and without invalidate() it would go on comparing with a
        // picture that is gone.
        if (frame % 13 == 12) {
          const TerminalSize sizes[] = {{kRows, kColumns}, {20, 60}, {30, 100}, {25, 79}};
          size = sizes[random() % 4];
          terminal.resize(size.rows, size.columns);
          terminal.scribble();
          renderer.invalidate();  // as on every SIGWINCH, the same size or not
        } else if (frame % 11 == 10) {
          terminal.scribble();
          renderer.invalidate();
        }
        // Every fifth frame clears in a random colour, and frames 8, 17, 26 and 35 print a line
        // near the bottom. The others set single cells.
        if (frame % 5 == 4) {
          clearRandomly(screen, random);
        } else if (frame % 9 == 8) {
          screen.moveCursor(24, 1 + static_cast<int>(random() % 80));
          screen.printLine("scrolled");
        } else {
          // Mostly fewer than 40 cells change, as in a program's small updates; frames 0, 7, 21
          // and 28 redraw much of the screen. Even seeds use the few colours.
          fillRandomly(screen, random, frame % 7 == 0 ? 3000 : static_cast<int>(random() % 40),
                       seed % 2 == 0);
        }
        renderAndCheck(renderer, terminal, screen, size, profile.capabilities, utf8);
        // Once terminal and renderer disagree, later frames would fail for the same reason, so the
        // first failure ends the replay.
        if (::testing::Test::HasFailure()) return;
      }
      terminal.feed(renderer.finish());
    }
  }
}

TEST(RendererTest, ReplayLeavesEveryProfileShowingTheScreen) {
  for (const auto& profile : namedProfiles()) {
    if (!profile.capabilities.cursorAddressing) continue;  // text frames (TextOutput)
    replay(profile);
    if (::testing::Test::HasFailure()) return;
  }
}

// An entry whose colours are its own (text-mode setf and setb, a reset that
// also picks font 10): each attribute sent alone, a reset wherever bold or
// blink ends, never an SGR of the renderer's own making.
TEST(RendererTest, ReplayWithTheEntrysOwnColoursShowsTheScreen) {
  Capabilities own = namedProfiles()[1].capabilities;  // xterm, 8 colours
  ASSERT_EQ(own.colours, 8);
  own.partialResets = false;
  // The lists are indexed by text-mode colour and hold the terminal's digit: entry 1, blue, is ESC
  // [34m and entry 4, red, is ESC [31m.
  for (int colour : {0, 4, 2, 6, 1, 5, 3, 7}) {
    own.own.foreground.push_back("\x1b[3" + std::to_string(colour) + "m");
    own.own.background.push_back("\x1b[4" + std::to_string(colour) + "m");
  }
  own.own.reset = "\x1b[0;10m";
  own.own.bold = "\x1b[1m";
  own.own.blink = "\x1b[5m";
  replay({"own colours", own});
  Capabilities noBce = own;
  // Without back colour erase an erasure does not bring the background along, so coloured blanks
  // have to be written as spaces.
  noBce.backColourErase = false;
  replay({"own colours, no bce", noBce});
}

// The renderer looks only at the rows the screen says changed: every way a
// screen changes must come out on the terminal, and a screen drawn by
// someone else in between, or copied over, is compared whole.
TEST(RendererTest, EveryWayOfChangingTheScreenReachesTheTerminal) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
  };
  std::mt19937 random(11);
  Screen other;
  fillRandomly(other, random, 3000, false);
  const Case cases[] = {
      {"one cell",
       [](Screen& s) {
         s.setCell(25, 80, Cell{'q', 0x1e});
       }},
      {"text wrapping",
       [](Screen& s) {
         s.moveCursor(7, 75);
         s.writeChars("wrapped text");
       }},
      {"scroll",
       [](Screen& s) {
         s.moveCursor(24, 1);
         s.printLine("scrolled");
         s.printLine("again");
       }},
      {"clear",
       [](Screen& s) {
         s.setColor(15, 4);
         s.clearScreen();
       }},
      {"copied over", [&other](Screen& s) { s = other; }},
      {"drawn by another renderer",
       [](Screen& s) {
         s.setCell(3, 3, Cell{'a', 0x2f});
         Renderer elsewhere;
         std::string ignored;
         // This frame goes to a string nobody shows. Cell 3,3 changed before it and cell 4,4 after
         // it, and the renderer under test must still send both.
         elsewhere.render(s, TerminalSize{}, ignored);
         s.setCell(4, 4, Cell{'b', 0x2f});
       }},
  };
  for (const auto& profile : {namedProfiles()[0], namedProfiles()[4]}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(profile.name) + " " + c.what);
      // A new generator with the same seed gives each case the same starting picture, whatever the
      // cases before it drew.
      std::mt19937 fill(3);
      Screen screen;
      fillRandomly(screen, fill, 3000, false);
      Renderer renderer(profile.capabilities);
      VirtualTerminal terminal(kRows, kColumns, profile.capabilities);
      terminal.feed(renderer.start());
      renderAndCheck(renderer, terminal, screen, TerminalSize{}, profile.capabilities, true);
      c.change(screen);
      // Only this second frame tests the change; the first one brought the terminal level with the
      // screen.
      renderAndCheck(renderer, terminal, screen, TerminalSize{}, profile.capabilities, true);
    }
  }
}

// On a full screen, one changed cell costs that cell alone: one glyph sent,
// with a move there, its colour and the move back.
TEST(RendererTest, OneChangedCellOfAFullScreenSendsThatGlyphAlone) {
  std::mt19937 random(4);
  Screen screen;
  fillRandomly(screen, random, 4000, false);
  screen.moveCursor(20, 5);
  Renderer renderer;
  VirtualTerminal terminal(kRows, kColumns);
  terminal.feed(renderer.start());
  renderAndCheck(renderer, terminal, screen, TerminalSize{}, Capabilities{}, true);
  const int before = terminal.glyphCount();
  const int escapes = terminal.escapeCount();
  // The cell keeps its attribute, so the glyph is the only difference. The cursor stays at 20,5,
  // which is why a move back is needed after the glyph.
  screen.setCell(9, 40, Cell{'Q', screen.at(9, 40).attribute});
  std::string change;
  renderer.render(screen, TerminalSize{}, change);
  terminal.feed(change);
  expectShows(terminal, screen, TerminalSize{});
  EXPECT_EQ(terminal.glyphCount() - before, 1) << change;
  EXPECT_LE(terminal.escapeCount() - escapes, 3) << change;  // there, its colour, back
}

// What each dialect may send, checked on the bytes themselves: no 90-97
// under 8 colours, no colour parameter at all without colours, and no SGR
// at all, not even a reset, to a terminal with no colours, bold or blink.
TEST(RendererTest, DialectsSendOnlyTheirOwnColourParameters) {
  std::vector<int> allowed16, allowed8, allowedNone = {0, 5, 25};
  for (int p = 30; p <= 47; ++p) {
    // 38 starts an extended colour and 39 is the default foreground; neither belongs to the eight
    // plain colours. What remains is 30 to 37 and 40 to 47.
    if (p != 38 && p != 39) allowed8.push_back(p);
  }
  // The attributes that go with them: reset, bold and its end, blink and its end.
  allowed8.insert(allowed8.end(), {0, 1, 22, 5, 25});
  for (const auto& profile : namedProfiles()) {
    const Capabilities& capabilities = profile.capabilities;
    if (!capabilities.cursorAddressing || capabilities.colours >= 16) continue;
    const bool nothingToSend =
        capabilities.colours == 0 && !capabilities.bold && !capabilities.blink;
    // Bold serves only to show bright among 8 colours. A profile with bold but neither colours nor
    // blink fits neither expectation below, so it is passed over.
    if (capabilities.colours == 0 && !capabilities.blink && !nothingToSend) continue;
    SCOPED_TRACE(profile.name);
    const std::vector<int>& allowed = profile.capabilities.colours == 8 ? allowed8 : allowedNone;
    std::mt19937 random(9);
    Screen screen;
    Renderer renderer(profile.capabilities);
    std::string out = renderer.start();
    for (int frame = 0; frame < 10; ++frame) {
      fillRandomly(screen, random, 500, false);
      // All ten frames go into one string after the start bytes, so the parameters are counted
      // over the whole run.
      renderer.render(screen, TerminalSize{}, out);
    }
    int parameters = 0;
    for (const Sequence& sequence : controlSequences(out)) {
      if (sequence.final != 'm') continue;
      // The added semicolon ends the last parameter like the others: "0;37" is read as 0 and 37.
      // An empty parameter counts as 0, since a bare ESC [m is a reset.
      const std::string params = sequence.params + ";";
      for (std::size_t from = 0, semi = params.find(';'); semi != std::string::npos;
           from = semi + 1, semi = params.find(';', from)) {
        const int p = semi == from ? 0 : std::stoi(params.substr(from, semi - from));
        ++parameters;
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), p), allowed.end())
            << "SGR parameter " << p;
      }
    }
    if (nothingToSend) {
      EXPECT_EQ(parameters, 0);
    } else {
      // Guards against an empty pass: a renderer that sent no SGR at all would meet the check
      // above without testing anything.
      EXPECT_GT(parameters, 10);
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
  // Nothing was drawn and the cursor did not move between the frames, so not even a cursor move or
  // a reset may appear.
  std::string second;
  renderer.render(screen, TerminalSize{}, second);
  EXPECT_EQ(second, "");
}

TEST(RendererTest, BlanksAreComparedByTheirBackgroundAlone) {
  Screen screen;
  screen.setColor(14, 1);
  screen.clearScreen();
  Renderer renderer;
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);

  // The same blue blanks in another foreground, as codes 0 and 255 too.
  screen.setColor(11, 1);
  screen.clearScreen();
  // These cells differ from the first frame in code and foreground, one even in blink, but not in
  // what a terminal shows. Cells must be compared by their look; comparing their bytes would send
  // all of them again.
  screen.setCell(3, 3, Cell{0, makeAttribute(30, 1)});
  screen.setCell(3, 4, Cell{255, makeAttribute(2, 1)});
  std::string change;
  renderer.render(screen, TerminalSize{}, change);
  EXPECT_EQ(change, "");
}

TEST(RendererTest, OneCharacterInTheLastColourCostsTheShortestMoveAndTheGlyph) {
  struct Case {
    int row;
    int column;
    std::uint8_t code;
    const char* expected;
  };
  // Each row starts with the cursor at 3,8. For column 11 three spaces beat the four bytes of ESC
  // [3C. For 5,3 a carriage return, two line feeds and two spaces make five bytes, where ESC [5;3H
  // takes six.
  const Case cases[] = {
      {12, 40, 'A', "\x1b[12;40HA"},
      {25, 79, 219, "\x1b[25;79H\xe2\x96\x88"},
      {1, 1, 250, "\x1b[H\xc2\xb7"},
      {1, 8, 'z', "\x1b[dz"},     // same column: a row move
      {3, 7, 'x', "\bx"},         // one to the left: a backspace
      {3, 30, 'x', "\x1b[30Gx"},  // along the row: a column move
      {3, 11, 'y', "   y"},       // three blanks rewritten are shorter than a move
      {4, 1, 'w', "\r\nw"},       // the next row's start
      {5, 3, 'v', "\r\n\n  v"},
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

    // Writing the character leaves the screen's cursor just after it, where the terminal's ends up
    // too, so the expected bytes need no closing move.
    screen.moveCursor(c.row, c.column);
    screen.writeChar(c.code);
    std::string change;
    renderer.render(screen, TerminalSize{}, change);
    EXPECT_EQ(change, c.expected);
    terminal.feed(change);
    expectShows(terminal, screen, TerminalSize{});
  }
}

// A terminal without row addressing (vt100): rows up and down by CUU and
// CUD, and an erased line's end from wherever reaching it costs least, CR
// included, counting the way on to where the frame leaves the cursor.
TEST(RendererTest, WithoutRowAddressingMovesAreRelativeAndLineErasuresStartWhereCheapest) {
  struct Case {
    const char* what;
    int fromRow;  // the cursor before, after "str 12" typed at 8,10
    int fromColumn;
    int clearFrom;  // row 8 blanked from here
    int cursorRow;  // and the cursor left here
    int cursorColumn;
    const char* edit;  // written at 2,15
    const char* expected;
  };
  // Traced for "CR and EL": row 8 is blank before column 10 anyway, so erasing from column 1 is
  // right, and one line feed then reaches 9,1. In "not over text" that would wipe the ab, so the
  // two glyphs are written again to reach column 3, two bytes against four for a move.
  const Case cases[] = {
      {"edit round", 8, 16, 10, 8, 10, "12", "\x1b[6A\b12\x1b[8;10H\x1b[K"},
      {"down in the column", 6, 10, 10, 8, 10, "", "\x1b[2B\x1b[K"},
      {"CR and EL", 8, 16, 10, 9, 1, "", "\r\x1b[K\n"},
      {"not over text", 8, 16, 3, 9, 1, "", "\rab\x1b[K\r\n"},
      {"up in the column", 8, 15, 20, 2, 15, "12", "\x1b[6A12\b\b"},
  };
  const Capabilities vt100 = namedProfiles()[4].capabilities;
  // The profile is picked by its place in the list, here and in other tests; this stops the test
  // if the order changes.
  ASSERT_EQ(std::string(namedProfiles()[4].name), "vt100");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    screen.moveCursor(2, 10);
    screen.printText("Str:  8");
    screen.moveCursor(8, 10);
    screen.printText("str 12");
    // Only the case that clears from column 3 has text at the row's start, which rules out erasing
    // from column 1.
    if (c.clearFrom < 10) {
      screen.moveCursor(8, 1);
      screen.printText("ab");
    }
    screen.moveCursor(c.fromRow, c.fromColumn);
    Renderer renderer(vt100);
    VirtualTerminal terminal(kRows, kColumns, vt100);
    std::string out = renderer.start();
    renderer.render(screen, TerminalSize{}, out);
    terminal.feed(out);

    screen.moveCursor(2, 15);
    screen.printText(c.edit);
    // The blanks run to the last column, so a single erase to the line's end can replace them all.
    for (int column = c.clearFrom; column <= kColumns; ++column) screen.setCell(8, column, Cell{});
    screen.moveCursor(c.cursorRow, c.cursorColumn);
    std::string change;
    renderer.render(screen, TerminalSize{}, change);
    EXPECT_EQ(change, c.expected);
    terminal.feed(change);
    expectShows(terminal, screen, TerminalSize{}, vt100);
  }
}

TEST(RendererTest, ColourChangeSendsOnlyThePartsThatDiffer) {
  struct Case {
    const char* profile;
    int fromForeground;
    int fromBackground;
    int toForeground;
    int toBackground;
    const char* expected;  // the SGR sequence between the move and the glyph
  };
  // On 8 colours 14 is 6 with bold, so going from 14 to 6 only ends bold (22), and 15 to 11 keeps
  // bold and sends 36 alone. The vt100 profile cannot end blink by itself; with no colours to set
  // again, a bare reset does it.
  const Case cases[] = {
      {"xterm-256color", 7, 0, 14, 0, "\x1b[93m"},
      {"xterm-256color", 7, 0, 7, 1, "\x1b[44m"},
      {"xterm-256color", 30, 1, 14, 1, "\x1b[25m"},
      {"xterm-256color", 14, 1, 30, 1, "\x1b[5m"},
      {"xterm-256color", 14, 1, 12, 4, "\x1b[91;41m"},
      {"xterm-256color", 7, 0, 30, 1, "\x1b[5;93;44m"},
      {"xterm-256color", 30, 1, 7, 0,
       "\x1b[0;37;40m"},                     // the reset is no longer than three changes
      {"xterm", 7, 0, 14, 0, "\x1b[1;33m"},  // bright is bold
      {"xterm", 14, 1, 6, 1, "\x1b[22m"},
      {"xterm", 15, 1, 11, 1, "\x1b[36m"},
      {"linux", 30, 1, 10, 1, "\x1b[25;32m"},
      {"vt100", 30, 1, 14, 1, "\x1b[m"},  // no colours, no partial resets
      {"NO_COLOR", 14, 1, 30, 4, "\x1b[5m"},
  };
  for (const Case& c : cases) {
    // Skips the ESC and the bracket so that the trace prints as plain text.
    SCOPED_TRACE(std::string(c.profile) + " " + (c.expected + 2));
    Capabilities capabilities;
    for (const auto& profile : namedProfiles()) {
      if (std::string(profile.name) == c.profile) capabilities = profile.capabilities;
    }
    Screen screen;
    screen.setColor(c.fromForeground, c.fromBackground);
    screen.clearScreen();
    // The whole screen is in the first colour and this glyph stands between the change and the
    // cursor, so the renderer enters the second frame with that colour set.
    screen.setCell(5, 2, Cell{'A', makeAttribute(c.fromForeground, c.fromBackground)});
    screen.moveCursor(5, 3);
    Renderer renderer(capabilities);
    VirtualTerminal terminal(kRows, kColumns, capabilities);
    std::string out = renderer.start();
    renderer.render(screen, TerminalSize{}, out);
    terminal.feed(out);

    screen.setCell(5, 1, Cell{'Z', makeAttribute(c.toForeground, c.toBackground)});
    std::string change;
    renderer.render(screen, TerminalSize{}, change);
    // Carriage return to column 1, the colour, the glyph, then one step right from column 2 to the
    // cursor at 3. Writing the A again instead would need the old colour back.
    EXPECT_EQ(change, std::string("\r") + c.expected + "Z\x1b[C");
    terminal.feed(change);
    expectShows(terminal, screen, TerminalSize{}, capabilities);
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
      // All glyphs are letters, so there are no blanks whose foreground could be ignored. The
      // attributes are 0x01, 0x12, 0x23, 0x34 and 0x45, where any two differ in both colours.
      screen.setCell(row, column, Cell{static_cast<std::uint8_t>('a' + (column % 26)), attribute});
      // Counted in reading order across row ends. The first cell counts as well, because last
      // starts at a value no attribute has.
      if (attribute != last) ++changes;
      last = attribute;
    }
  }
  Renderer renderer;
  VirtualTerminal terminal(kRows, kColumns);
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);
  terminal.feed(out);
  expectShows(terminal, screen, TerminalSize{});
  // One more for the background the display is erased in.
  EXPECT_LE(terminal.sgrCount(), changes + 1);
  EXPECT_EQ(terminal.clearCount(), 1);
}

// Where the terminal has bce: EL for a row's trailing blanks, ECH for blanks
// inside a row, ED in the background for a repaint. Without it: spaces.
TEST(RendererTest, ErasuresOnlyWhereTheBackgroundComesAlong) {
  struct Case {
    const char* profile;
    const char* mustHave;
    const char* mustNotHave;
  };
  // 30X matches the gap in row 4: columns 11 to 40 are 30 blanks, and the y glyphs after them rule
  // out erasing to the line's end. The first row wants the blue background set right before the
  // display is cleared.
  const Case cases[] = {
      {"xterm-256color", "44m\x1b[2J", nullptr}, {"xterm-256color", "\x1b[K", nullptr},
      {"xterm-256color", "\x1b[30X", nullptr},   {"tmux-256color", nullptr, "K"},
      {"tmux-256color", nullptr, "X"},           {"linux", "\x1b[30X", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " +
                 (c.mustHave != nullptr ? c.mustHave + 2 : c.mustNotHave));
    Capabilities capabilities;
    for (const auto& profile : namedProfiles()) {
      if (std::string(profile.name) == c.profile) capabilities = profile.capabilities;
    }
    Screen screen;
    screen.setColor(7, 1);
    screen.clearScreen();
    screen.moveCursor(3, 1);
    screen.printText(std::string(70, 'x'));
    screen.moveCursor(4, 1);
    screen.printText(std::string(70, 'y'));
    Renderer renderer(capabilities);
    VirtualTerminal terminal(kRows, kColumns, capabilities);
    std::string out = renderer.start();
    renderer.render(screen, TerminalSize{}, out);
    terminal.feed(out);
    // Row 3 cut short at column 10, row 4 blanked from 11 to 40.
    for (int column = 10; column <= 70; ++column)
      screen.setCell(3, column, Cell{32, makeAttribute(7, 1)});
    for (int column = 11; column <= 40; ++column)
      screen.setCell(4, column, Cell{32, makeAttribute(7, 1)});
    std::string change;
    renderer.render(screen, TerminalSize{}, change);
    terminal.feed(change);
    expectShows(terminal, screen, TerminalSize{}, capabilities);
    // The full clear belongs to the first frame and the partial erasures to the second, so both
    // are searched together.
    const std::string all = out + change;
    if (c.mustHave != nullptr) {
      EXPECT_NE(all.find(c.mustHave), std::string::npos);
    }
    if (c.mustNotHave != nullptr) {
      for (const Sequence& sequence : controlSequences(all)) {
        // Compares final bytes of parsed sequences, so a letter in the text itself cannot be taken
        // for an erasure.
        EXPECT_NE(std::string(1, sequence.final), c.mustNotHave)
            << "sent ESC [" << sequence.params << sequence.final;
      }
    }
  }
}

TEST(RendererTest, NeverSendsRep) {
  Screen screen;
  screen.setColor(8, 0);
  for (int row = 1; row <= 23; ++row) {
    screen.moveCursor(row, 1);
    // Long runs of one glyph are where repeating by ESC [b would save the most, so its absence
    // here means something.
    screen.printText(std::string(53, static_cast<char>(219)));
  }
  Renderer renderer;
  std::string out = renderer.start();
  renderer.render(screen, TerminalSize{}, out);
  for (const Sequence& sequence : controlSequences(out)) EXPECT_NE(sequence.final, 'b');
  VirtualTerminal terminal(kRows, kColumns);
  terminal.feed(out);
  expectShows(terminal, screen, TerminalSize{});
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
  for (const auto& profile : namedProfiles()) {
    if (!profile.capabilities.cursorAddressing) continue;
    for (const Case& c : cases) {
      // A terminal one column wide whose last cell scrolls when written has
      // no way to write it.
      const Capabilities& capabilities = profile.capabilities;
      if (c.size.columns == 1 && capabilities.wrapOff.empty() && capabilities.autoMargins &&
          !capabilities.marginGlitch)
        continue;
      SCOPED_TRACE(std::string(profile.name) + " " + std::to_string(c.size.rows) + "x" +
                   std::to_string(c.size.columns));
      std::mt19937 random(7);
      Screen screen;
      fillRandomly(screen, random, 4000, false);
      screen.moveCursor(c.cursorRow, c.cursorColumn);
      Renderer renderer(profile.capabilities);
      VirtualTerminal terminal(c.size.rows, c.size.columns, profile.capabilities);
      terminal.feed(renderer.start());
      renderAndCheck(renderer, terminal, screen, c.size, profile.capabilities, true);
      // These changes fall on the whole screen, so on a small terminal many lie outside the
      // visible part and must not disturb what is shown.
      fillRandomly(screen, random, 300, false);
      renderAndCheck(renderer, terminal, screen, c.size, profile.capabilities, true);
    }
  }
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
  // Escape sequences are covered too: not one byte of the whole output may have its top bit set.
  for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
  // Codes 219 and 250 stand side by side and come out as # and a full stop.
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
  // After the E, CR LF reaches 5,1 whether the terminal's cursor stayed on column 80 or waits to
  // wrap. The last move leaves out the column, which then counts as 1.
  EXPECT_EQ(change, "\x1b[4;80HE\r\nS\x1b[10H");
  terminal.feed(change);
  expectShows(terminal, screen, TerminalSize{});
}

// Small changes, each in the fewest bytes the terminal allows. The shortest
// is found by a search (tests/support/shortest_bytes.hpp) that tries every
// sequence of the pieces the terminal has and knows nothing of how the
// renderer chooses; the expected bytes are one such sequence, shown right
// on the terminal.
TEST(RendererTest, SmallChangesCostTheFewestBytesTheTerminalAllows) {
  // Two made-up profiles, each a listed one with some abilities taken away, so that choices the
  // full profiles never need are tested as well.
  Capabilities noBold = namedProfiles()[1].capabilities;
  noBold.bold = false;
  Capabilities noRelative = namedProfiles()[4].capabilities;
  noRelative.relativeMoves = noRelative.verticalMoves = false;
  auto profile = [&noBold, &noRelative](const std::string& name) {
    if (name == "8 colours without bold") return noBold;
    if (name == "vt100 without relative moves") return noRelative;
    for (const auto& named : namedProfiles())
      if (name == named.name) return named.capabilities;
    // A misspelt name is reported as a failure; the default profile is returned only so that the
    // lambda has a result.
    ADD_FAILURE() << "no profile " << name;
    return Capabilities{};
  };
  auto text = [](int row, int column, const std::string& glyphs, std::uint8_t attribute = 0x07) {
    // Captures by copy, because the returned step is stored in the table and runs after row,
    // column and glyphs are gone. Cells are set directly, so the text does not move the screen's
    // cursor.
    return [=](Screen& screen) {
      for (std::size_t k = 0; k < glyphs.size(); ++k) {
        screen.setCell(row, column + static_cast<int>(k),
                       Cell{static_cast<std::uint8_t>(glyphs[k]), attribute});
      }
    };
  };
  auto cursor = [](int row, int column) {
    return [=](Screen& screen) { screen.moveCursor(row, column); };
  };
  using Step = std::function<void(Screen&)>;
  auto steps = [](std::vector<Step> list) {
    return [list](Screen& screen) {
      for (const Step& step : list) step(screen);
    };
  };
  struct Case {
    const char* what;
    const char* profile;
    Step before;  // drawn and shown first
    Step change;
    std::string expected;
  };
  // Three backspaces (3 bytes) beat ESC [8G (4), but from column 40 the column move wins. Two
  // unchanged glyphs are written over, since a forward move costs 4; a gap of five blanks is
  // jumped. In the row with Z, blanks ignore the foreground, so Z's yellow is set before the erase
  // and one colour change serves both.
  const Case cases[] = {
      {"three to the left", "xterm-256color", steps({text(3, 1, "abcdefghij"), cursor(3, 11)}),
       steps({text(3, 8, "X"), cursor(3, 9)}), "\b\b\bX"},
      {"four to the left without relative moves", "vt100 without relative moves",
       steps({text(3, 1, "abcdefghij"), cursor(3, 12)}), steps({text(3, 8, "X"), cursor(3, 9)}),
       "\b\b\b\bX"},
      {"three rows down by line feeds", "xterm-256color", cursor(5, 1),
       steps({text(8, 1, "X"), cursor(8, 2)}), "\n\n\nX"},
      {"four rows down by line feeds without relative moves", "vt100 without relative moves",
       cursor(8, 1), steps({text(12, 1, "X"), cursor(12, 2)}), "\n\n\n\nX"},
      {"a long way left", "xterm-256color", steps({text(3, 1, "abcdefghij"), cursor(3, 40)}),
       steps({text(3, 8, "X"), cursor(3, 9)}), "\x1b[8GX"},
      {"a long way left without column moves", "vt100",
       steps({text(3, 1, "abcdefghij"), cursor(3, 40)}), steps({text(3, 8, "X"), cursor(3, 9)}),
       "\r\x1b[7CX"},
      {"two glyphs written over between", "xterm-256color",
       steps({text(4, 10, "abcd"), cursor(4, 10)}), steps({text(4, 10, "X"), text(4, 13, "Y")}),
       "XbcY\x1b[4D"},
      {"blanks bridged by spaces", "xterm-256color", steps({text(6, 10, "x  xy"), cursor(6, 10)}),
       steps({text(6, 10, "    "), cursor(6, 14)}), "    "},
      {"blanks bridged by a cursor-forward", "xterm-256color",
       steps({text(6, 10, "x     xy"), cursor(6, 10)}),
       steps({text(6, 10, "       "), cursor(6, 17)}), " \x1b[5C "},
      {"a line end erased", "xterm-256color", steps({text(8, 1, "hello world"), cursor(8, 12)}),
       steps({text(8, 6, "      "), cursor(8, 6)}), "\x1b[6G\x1b[K"},
      {"a line end written over without erasures", "tmux-256color",
       steps({text(8, 1, "hello world"), cursor(8, 12)}),
       steps({text(8, 6, "      "), cursor(8, 6)}), "\x1b[7G     \x1b[6G"},
      {"blanks in the colour of the glyph that starts the next row", "xterm-256color",
       cursor(3, 76),
       steps({text(3, 76, std::string(5, ' '), 0x17), text(4, 1, "Z", 0x1E), cursor(4, 2)}),
       "\x1b[93;44m\x1b[K\r\nZ"},
      {"a full clear in its colour", "xterm-256color", steps({text(1, 1, "Hello"), cursor(1, 6)}),
       [](Screen& screen) {
         // The clear does not move the terminal's cursor, which waits at 1,6, so a carriage return
         // must come before the text.
         screen.setColor(14, 1);
         screen.clearScreen();
         screen.printText("Hi");
       },
       "\x1b[93;44m\x1b[2J\rHi"},
      {"a clear without colours", "vt100", steps({text(1, 1, "Hello"), cursor(1, 6)}),
       [](Screen& screen) {
         // Without colours the old text is simply written over: Hi replaces the first two letters
         // of Hello, and the erase removes the remaining three.
         screen.clearScreen();
         screen.printText("Hi");
       },
       "\rHi\x1b[K"},
      {"bright on 8 colours is bold", "xterm", steps({text(2, 1, "ab"), cursor(2, 3)}),
       steps({text(2, 3, "c", 0x0E), cursor(2, 4)}), "\x1b[1;33mc"},
      {"bright on 8 colours without bold is plain", "8 colours without bold",
       steps({text(2, 1, "ab"), cursor(2, 3)}), steps({text(2, 3, "c", 0x0E), cursor(2, 4)}),
       "\x1b[33mc"},
      {"bright and plain look alike without bold", "8 colours without bold",
       steps({text(2, 1, "abc", 0x06), cursor(2, 4)}), text(2, 3, "c", 0x0E), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " on " + c.profile);
    const Capabilities capabilities = profile(c.profile);
    Screen screen;
    c.before(screen);
    Renderer renderer(capabilities);
    VirtualTerminal terminal(kRows, kColumns, capabilities);
    std::string out = renderer.start();
    renderer.render(screen, TerminalSize{}, out);
    terminal.feed(out);
    expectShows(terminal, screen, TerminalSize{}, capabilities);

    c.change(screen);
    std::vector<test_support::Look> wanted;
    // The search's starting point, read from the terminal before the change is fed to it: cursor,
    // current attributes and, below, which cells already look right.
    test_support::TerminalNow now{terminal.cursorRow(), terminal.cursorColumn(), {}, {}};
    const VirtualTerminal::Shown pen = terminal.pen();
    now.pen = {pen.foreground, pen.background, pen.bold, pen.blink};
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        // Both lists are filled row by row in the same order, so entry n of one belongs to entry n
        // of the other.
        wanted.push_back(test_support::lookOf(screen.at(row, column), capabilities));
        const VirtualTerminal::Shown& shown = terminal.at(row, column);
        now.right.push_back(
            test_support::shows(wanted.back(), shown.glyph,
                                {shown.foreground, shown.background, shown.bold, shown.blink}));
      }
    }
    const test_support::ShortestBytes shortest =
        test_support::ShortestByteSearch(capabilities, wanted)
            .run(now, screen.cursorRow(), screen.cursorColumn());

    std::string change;
    renderer.render(screen, TerminalSize{}, change);
    // Checks the renderer's length against the search. The next two checks tie its bytes to the
    // table and the table to the search, so a failure tells whether the renderer or the table is
    // off.
    EXPECT_EQ(change.size(), shortest.bytes)
        << "sent " << printable(change) << ", the search found " << printable(shortest.example)
        << " (" << shortest.states << " states)";
    EXPECT_EQ(change, c.expected) << printable(change);
    EXPECT_EQ(c.expected.size(), shortest.bytes);

    // Copied before the change is fed, so the expected bytes and the renderer's own each start
    // from the same picture.
    VirtualTerminal byHand = terminal;
    byHand.feed(c.expected);
    expectShows(byHand, screen, TerminalSize{}, capabilities);
    terminal.feed(change);
    expectShows(terminal, screen, TerminalSize{}, capabilities);
  }
}

}  // namespace
}  // namespace console
