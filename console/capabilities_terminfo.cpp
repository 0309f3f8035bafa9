// The terminal database through libtinfo's X/Open interface (setupterm,
// tigetflag, tigetnum, tigetstr). Only presence and a few plain values are
// read; the renderer makes its own sequences.
#include <term.h>
#include <unistd.h>

#include <cstring>

#include "console/capabilities.hpp"

// term.h defines every capability name as a macro (columns, lines, bell...);
// none is used here, but they must not leak into what follows.
#undef columns
#undef lines

namespace console {
namespace {

// tigetstr answers nullptr for an absent capability and (char*)-1 for a
// name that is no string capability.
const char* stringCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;  // NOLINT
  return value;
}

bool has(const char* name) { return stringCapability(name) != nullptr; }

bool isExactly(const char* name, const char* expected) {
  const char* value = stringCapability(name);
  return value != nullptr && std::strcmp(value, expected) == 0;
}

// Sequences are made here in ANSI form; an entry whose addressing is not
// ANSI (a VT52, say) is better served by plain text.
bool isAnsi(const char* name) {
  const char* value = stringCapability(name);
  return value != nullptr && value[0] == '\x1b' && value[1] == '[';
}

}  // namespace

std::optional<Capabilities> readTerminalDatabase(const char* term) {
  int error = 0;
  // The descriptor only serves the entry's size queries; -1 would do too,
  // but standard output tells the truth about a real terminal's size.
  if (setupterm(term, STDOUT_FILENO, &error) != 0) return std::nullopt;  // 0 is OK
  Capabilities found;
  found.cursorAddressing = isAnsi("cup");
  const int colours = tigetnum("colors");
  const bool setsColours = has("setaf");
  found.colours = !setsColours || colours < 8 ? 0 : colours < 16 ? 8 : 16;
  found.bold = has("bold");
  found.blink = has("blink");
  // A terminal with ANSI colours knows ECMA-48's partial resets too.
  found.partialResets = found.colours > 0;
  found.backColourErase = tigetflag("bce") > 0;
  found.eraseCharacters = has("ech");
  found.eraseLine = has("el");
  found.eraseDisplay = has("ed") || has("clear");
  found.columnAddress = has("hpa");
  found.rowAddress = has("vpa");
  found.relativeMoves = has("cuf") && has("cub");
  found.verticalMoves = has("cuu") && has("cud");
  found.backspace = isExactly("cub1", "\b");
  found.lineFeed = isExactly("cud1", "\n");
  del_curterm(cur_term);
  return found;
}

}  // namespace console
