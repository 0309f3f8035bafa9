// What the terminal can do, as a plain value the renderer takes.
//
// The renderer speaks ANSI (ECMA-48) sequences of its own making where the
// terminal's entry spells a capability the same way: those combine (one SGR
// with several parameters, a 1 left out). Where the entry spells one
// differently, its own strings are kept here as data, one per value the
// renderer may ask for, and those are sent instead. detectCapabilities reads
// the database where there is one (POSIX, libtinfo); everywhere else, and for
// a name it cannot read, the built-in profile stands in.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace console {

// An entry's own strings, where they differ from the ANSI forms. A table
// holds one string per value, [0] for 1 (a row, a column, a count); values
// past its end are not available. An empty table or string: the ANSI form.
struct OwnStrings {
  std::vector<std::string> cursorAddress;    // cup: [(row - 1) * 80 + column - 1]
  std::vector<std::string> columnAddress;    // hpa
  std::vector<std::string> rowAddress;       // vpa
  std::vector<std::string> right;            // cuf, or cuf1 alone
  std::vector<std::string> left;             // cub, or cub1 alone
  std::vector<std::string> up;               // cuu, or cuu1 alone
  std::vector<std::string> down;             // cud, or cud1 alone
  std::vector<std::string> eraseCharacters;  // ech
  std::string eraseLine;                     // el
  std::string clear;                         // clear: the display erased and the cursor home
  // Colours and attributes; when any is the entry's own, all are, and each
  // is sent alone. Colours by SGR number: [0] black, [1] red ... [7] white,
  // [8..15] the bright ones.
  std::vector<std::string> foreground;  // setaf or setf
  std::vector<std::string> background;  // setab or setb
  std::string reset;                    // sgr0
  std::string bold;
  std::string blink;

  bool ownAttributes() const { return !reset.empty(); }
  friend bool operator==(const OwnStrings&, const OwnStrings&) = default;
};

struct Capabilities {
  // Cursor addressing in any form. Without it the console writes plain text
  // frames only and lets the terminal's own line discipline echo and edit.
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
  bool eraseDisplay = true;     // CSI 2 J, or the entry's clear
  bool columnAddress = true;    // CSI c G
  bool rowAddress = true;       // CSI r d
  bool relativeMoves = true;    // CSI n C, CSI n D
  bool verticalMoves = true;    // CSI n A, CSI n B
  bool backspace = true;        // BS moves one column left
  bool lineFeed = true;         // LF moves one row down
  // Writing the last column wraps (am) while auto-wrap is on; with the
  // glitch (xenl) only the next glyph wraps, so the last cell of the last
  // row can be written without a scroll.
  bool autoMargins = true;
  bool marginGlitch = true;
  // Sent as they are, empty: not sent. Auto-wrap off at start (and on at
  // the end), the cursor made normal at the end.
  std::string wrapOff = "\x1b[?7l";
  std::string wrapOn = "\x1b[?7h";
  std::string cursorNormal = "\x1b[?25h";
  // One blank inserted at the cursor (ich1), for the last cell of a terminal
  // that scrolls when it is written; empty: none, or not needed.
  std::string insertCharacter;
  OwnStrings own;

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

// A terminal database entry as read: its string capabilities as stored
// (with their % parameters), its flags and numbers, by capability name.
struct TerminalEntry {
  std::map<std::string, std::string> strings;
  std::set<std::string> flags;
  std::map<std::string, int> numbers;
};

// A string capability with up to two parameters filled in, as the terminal
// database's library does it (tiparm).
using ExpandCapability = std::function<std::string(const std::string& text, int p1, int p2)>;

// The profile an entry gives: each capability the renderer uses expanded for
// every value it may ask for and compared with the ANSI form; where they
// agree the ANSI form stays, where they differ the entry's strings are kept.
// Delays ($<...>) are left out: nothing here waits for a terminal.
Capabilities capabilitiesFromEntry(const TerminalEntry& entry, const ExpandCapability& expand);

}  // namespace console
