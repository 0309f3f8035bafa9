// What the terminal can do, as a plain value the renderer takes.
//
// The renderer speaks ANSI (ECMA-48) sequences of its own making and uses
// these flags only to choose among them; it never sends strings from the
// terminal database. detectCapabilities reads the database where there is
// one (POSIX, libtinfo); everywhere else, and for a name it cannot read, the
// built-in profile stands in.
#pragma once

#include <optional>

namespace console {

struct Capabilities {
  // CSI r;c H. Without it the console writes plain text frames only and
  // lets the terminal's own line discipline echo and edit.
  bool cursorAddressing = true;
  // 0: no colour parameters at all; 8: bright foregrounds as bold plus
  // 30-37; 16 or more: bright foregrounds as 90-97.
  int colours = 16;
  bool bold = true;   // SGR 1
  bool blink = true;  // SGR 5
  // SGR 22 and 25 end bold and blink alone; without them only a reset does.
  bool partialResets = true;
  // Erasures (ED, EL, ECH) fill with the current background. Without it
  // they leave the terminal's default colours, which match no text-mode
  // colour, so the renderer erases only when it sends no colours at all.
  bool backColourErase = true;
  bool eraseCharacters = true;  // CSI n X
  bool eraseLine = true;        // CSI K
  bool eraseDisplay = true;     // CSI 2 J
  bool columnAddress = true;    // CSI c G
  bool rowAddress = true;       // CSI r d
  bool relativeMoves = true;    // CSI n C, CSI n D
  bool verticalMoves = true;    // CSI n A, CSI n B
  bool backspace = true;        // BS moves one column left
  bool lineFeed = true;         // LF moves one row down

  friend bool operator==(const Capabilities&, const Capabilities&) = default;

  // For a terminal nobody could name: VT100 cursor addressing, 8 colours
  // with bold for bright, no bce, no ech, no column or row addressing, and
  // only resets to end bold or blink.
  static Capabilities builtIn();
};

// The same terminal with no colour parameters (NO_COLOR set and not empty):
// text, layout and blink stay.
Capabilities withoutColours(Capabilities capabilities);

// NO_COLOR's rule: set and not empty.
bool noColourRequested(const char* value);

// The terminal database's entry for `term`; nullopt when there is no
// database, no such entry, or an entry that cannot be read.
std::optional<Capabilities> readTerminalDatabase(const char* term);

// What the programs use at start: the entry for `term` (nullptr or empty:
// none), else the built-in profile; then NO_COLOR.
Capabilities detectCapabilities(const char* term, const char* noColour);

}  // namespace console
