#include "console/screen/capabilities.hpp"

#include <string_view>

namespace console {
namespace {

constexpr int kTableRows = 25;  // the screen's size: no value beyond it is asked for
constexpr int kTableColumns = 80;

// A capability's text without its delays ($<5>, $<2*/>).
std::string withoutDelays(std::string text) {
  for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

std::string csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

// Reads one entry: each capability through `expand`, compared with the form
// the renderer would send.
class EntryReader {
 public:
  EntryReader(const TerminalEntry& entry, const ExpandCapability& expand)
      : entry_(entry), expand_(expand) {}

  bool flag(const char* name) const { return entry_.flags.count(name) != 0; }
  int number(const char* name) const {
    const auto found = entry_.numbers.find(name);
    return found == entry_.numbers.end() ? -1 : found->second;
  }
  const std::string* text(const char* name) const {
    const auto found = entry_.strings.find(name);
    return found == entry_.strings.end() || found->second.empty() ? nullptr : &found->second;
  }
  bool has(const char* name) const { return text(name) != nullptr; }

  std::string expanded(const char* name, int p1 = 0, int p2 = 0) const {
    const std::string* raw = text(name);
    return raw == nullptr ? std::string() : withoutDelays(expand_(*raw, p1, p2));
  }

  // A capability of one value 1..count (the parameter is the value less
  // `base`): nullopt where the entry lacks it or gives nothing for a value;
  // an empty table where every value agrees with `ansi`; else the entry's
  // string for each value.
  std::optional<std::vector<std::string>> table(const char* name, int count, int base,
                                                const std::function<std::string(int)>& ansi) const {
    if (!has(name)) return std::nullopt;
    std::vector<std::string> own;
    bool agrees = true;
    for (int value = 1; value <= count; ++value) {
      own.push_back(expanded(name, value - base));
      if (own.back().empty()) return std::nullopt;
      agrees = agrees && own.back() == ansi(value);
    }
    if (agrees) own.clear();
    return own;
  }

 private:
  const TerminalEntry& entry_;
  const ExpandCapability& expand_;
};

// sgr0 agrees where it resets and does nothing else that matters here: the
// character set made the default one again (ESC ( B, SI) and font 10, the
// primary one, are never left by this renderer.
bool resetAgrees(std::string text) {
  for (std::string_view drop : {"\x1b(B", "\x0f"}) {
    for (std::size_t at = text.find(drop); at != std::string::npos; at = text.find(drop))
      text.erase(at, drop.size());
  }
  return text == "\x1b[m" || text == "\x1b[0m" || text == "\x1b[0;10m";
}

// A colour string agrees with SGR `code` where it is that SGR, or the same
// palette entry by number (38;5;n, 48;5;n): entries 0-15 are the 16 ANSI
// colours, and a terminal that takes the numbered form takes the short one.
bool sameColour(const std::string& text, int code, int indexed, int colour) {
  return text == "\x1b[" + std::to_string(code) + "m" ||
         text == "\x1b[" + std::to_string(indexed) + ";5;" + std::to_string(colour) + "m";
}

// A relative move: by count where the entry has it, else one step (cuf1...)
// alone. The table is the entry's own unless every count agrees.
bool relative(const EntryReader& entry, const char* byCount, const char* oneStep, int count,
              char final, std::vector<std::string>& own) {
  const auto table = entry.table(byCount, count, 0, [final](int n) { return csi(n, final); });
  if (table) {
    own = *table;
    return true;
  }
  if (!entry.has(oneStep)) return false;
  own = {entry.expanded(oneStep)};
  return true;
}

// A table the entry has, kept as its own strings (none where every value
// agrees); whether it has one.
bool keepTable(const std::optional<std::vector<std::string>>& table,
               std::vector<std::string>& own) {
  if (table) own = *table;
  return table.has_value();
}

// Cursor addressing in any form; an entry that gives nothing for some cell
// has none that can be used.
void readCursorAddressing(const EntryReader& read, Capabilities& found) {
  OwnStrings& own = found.own;
  found.cursorAddressing = read.has("cup");
  bool agrees = true;
  for (int row = 1; row <= kTableRows && found.cursorAddressing; ++row) {
    for (int column = 1; column <= kTableColumns && found.cursorAddressing; ++column) {
      own.cursorAddress.push_back(read.expanded("cup", row - 1, column - 1));
      found.cursorAddressing = !own.cursorAddress.back().empty();
      agrees = agrees && own.cursorAddress.back() ==
                             "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
  }
  if (agrees || !found.cursorAddressing) own.cursorAddress.clear();
}

void readMoves(const EntryReader& read, Capabilities& found) {
  OwnStrings& own = found.own;
  found.columnAddress = keepTable(
      read.table("hpa", kTableColumns, 1, [](int n) { return csi(n, 'G'); }), own.columnAddress);
  found.rowAddress = keepTable(read.table("vpa", kTableRows, 1, [](int n) { return csi(n, 'd'); }),
                               own.rowAddress);
  const bool right = relative(read, "cuf", "cuf1", kTableColumns - 1, 'C', own.right);
  const bool left = relative(read, "cub", "cub1", kTableColumns - 1, 'D', own.left);
  found.relativeMoves = right && left;
  if (!found.relativeMoves) own.right.clear(), own.left.clear();
  const bool up = relative(read, "cuu", "cuu1", kTableRows - 1, 'A', own.up);
  const bool down = relative(read, "cud", "cud1", kTableRows - 1, 'B', own.down);
  found.verticalMoves = up && down;
  if (!found.verticalMoves) own.up.clear(), own.down.clear();
  found.backspace = read.expanded("cub1") == "\b";
  found.lineFeed = read.expanded("cud1") == "\n";
}

void readErasures(const EntryReader& read, Capabilities& found) {
  OwnStrings& own = found.own;
  found.backColourErase = read.flag("bce");
  found.eraseCharacters = keepTable(
      read.table("ech", kTableColumns, 0, [](int n) { return csi(n, 'X'); }), own.eraseCharacters);
  found.eraseLine = read.has("el");
  if (found.eraseLine && read.expanded("el") != "\x1b[K") own.eraseLine = read.expanded("el");
  // ED 2 where the entry's clear sends it; else the clear as it is, which
  // also takes the cursor home.
  found.eraseDisplay = read.has("clear");
  if (found.eraseDisplay && read.expanded("clear").find("\x1b[2J") == std::string::npos) {
    own.clear = read.expanded("clear");
  }
}

// The entry's colour, bold and blink strings; whether they all agree with
// the ANSI forms. Colours by SGR number (setaf/setab), else by text-mode
// number (setf/setb: blue 1, red 4), which map by meaning too.
bool readAttributeStrings(const EntryReader& read, Capabilities& found, bool ansiColours) {
  OwnStrings& own = found.own;
  bool agrees = ansiColours || found.colours == 0;
  static constexpr int kTextMode[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // SGR order to text mode
  for (int colour = 0; colour < found.colours; ++colour) {
    const int base = colour & 7;
    const int number = ansiColours ? colour : kTextMode[base] + (colour & 8);
    own.foreground.push_back(read.expanded(ansiColours ? "setaf" : "setf", number));
    agrees = agrees && sameColour(own.foreground.back(), (colour < 8 ? 30 : 90) + base, 38, colour);
  }
  for (int colour = 0; colour < 8 && found.colours > 0; ++colour) {
    own.background.push_back(
        read.expanded(ansiColours ? "setab" : "setb", ansiColours ? colour : kTextMode[colour]));
    agrees = agrees && sameColour(own.background.back(), 40 + colour, 48, colour);
  }
  if (found.bold) own.bold = read.expanded("bold");
  if (found.blink) own.blink = read.expanded("blink");
  return agrees && (!found.bold || own.bold == "\x1b[1m") &&
         (!found.blink || own.blink == "\x1b[5m");
}

void readAttributes(const EntryReader& read, Capabilities& found) {
  OwnStrings& own = found.own;
  const int colours = read.number("colors");
  const bool ansiColours = read.has("setaf") && read.has("setab");
  const bool textModeColours = !ansiColours && read.has("setf") && read.has("setb");
  found.colours = !(ansiColours || textModeColours) || colours < 8 ? 0 : colours < 16 ? 8 : 16;
  found.bold = read.has("bold");
  found.blink = read.has("blink");
  bool agrees = readAttributeStrings(read, found, ansiColours);
  own.reset = read.expanded("sgr0");
  if (own.reset.empty()) {
    // Nothing ends an attribute once set: better none at all.
    found.colours = 0;
    found.bold = found.blink = false;
  }
  const bool anyAttribute = found.colours > 0 || found.bold || found.blink;
  agrees = agrees && (!anyAttribute || resetAgrees(own.reset));
  if (agrees || !anyAttribute) {
    own.foreground.clear();
    own.background.clear();
    own.reset.clear();
    own.bold.clear();
    own.blink.clear();
  }
  // A terminal with ANSI colours knows ECMA-48's partial resets too.
  found.partialResets = found.colours > 0 && !own.ownAttributes();
}

void readWrapAndCursor(const EntryReader& read, Capabilities& found) {
  found.autoMargins = read.flag("am");
  found.marginGlitch = read.flag("xenl");
  found.wrapOff = read.has("smam") ? read.expanded("rmam") : std::string();
  found.wrapOn = found.wrapOff.empty() ? std::string() : read.expanded("smam");
  const std::string normal = read.expanded("cnorm");
  found.cursorNormal = normal.find("\x1b[?25h") != std::string::npos ? "\x1b[?25h" : normal;
  if (found.autoMargins && !found.marginGlitch && found.wrapOff.empty()) {
    found.insertCharacter = read.has("ich1") ? read.expanded("ich1") : read.expanded("ich", 1);
  }
}

}  // namespace

Capabilities Capabilities::builtIn() {
  Capabilities vt100;
  vt100.colours = 8;
  vt100.partialResets = false;
  vt100.backColourErase = false;
  vt100.eraseCharacters = false;
  vt100.columnAddress = false;
  vt100.rowAddress = false;
  return vt100;
}

Capabilities withoutColours(Capabilities capabilities) {
  capabilities.colours = 0;
  return capabilities;
}

bool noColourRequested(const char* value) { return value != nullptr && value[0] != '\0'; }

Capabilities capabilitiesFromEntry(const TerminalEntry& entry, const ExpandCapability& expand) {
  const EntryReader read(entry, expand);
  Capabilities found;
  readCursorAddressing(read, found);
  readMoves(read, found);
  readErasures(read, found);
  readAttributes(read, found);
  readWrapAndCursor(read, found);
  return found;
}

}  // namespace console
