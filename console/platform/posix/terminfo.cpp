// The terminal database through libtinfo's X/Open interface (setupterm,
// tigetflag, tigetnum, tigetstr, tiparm). The capabilities the renderer
// uses are read as stored and compared with its ANSI forms in
// capabilitiesFromEntry.
#include <term.h>
#include <unistd.h>

#include "console/platform/terminfo.hpp"

// term.h defines every capability name as a macro (columns, lines, bell...);
// none is used here, but they must not leak into what follows.
#undef columns
#undef lines

namespace console {
namespace {

constexpr const char* kStrings[] = {
    "cup",  "hpa",   "vpa",  "cuf",  "cub",   "cuu",   "cud",   "cuf1", "cub1",
    "cuu1", "cud1",  "el",   "ech",  "clear", "setaf", "setab", "setf", "setb",
    "bold", "blink", "sgr0", "rmam", "smam",  "cnorm", "ich1",  "ich",
};
constexpr const char* kFlags[] = {"bce", "am", "xenl"};

// tigetstr answers nullptr for an absent capability and (char*)-1 for a
// name that is no string capability.
const char* stringCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;  // NOLINT
  return value;
}

}  // namespace

std::optional<ExpandCapability> databaseExpander() {
  return ExpandCapability([](const std::string& text, int p1, int p2) {
    const char* expanded = tiparm(text.c_str(), p1, p2);
    return expanded == nullptr ? std::string() : std::string(expanded);
  });
}

std::optional<Capabilities> readTerminalDatabase(const char* term) {
  int error = 0;
  // The descriptor only serves the entry's size queries; -1 would do too,
  // but standard output tells the truth about a real terminal's size.
  if (setupterm(term, STDOUT_FILENO, &error) != 0) return std::nullopt;  // 0 is OK
  TerminalEntry entry;
  for (const char* name : kStrings) {
    if (const char* value = stringCapability(name)) entry.strings[name] = value;
  }
  for (const char* name : kFlags) {
    if (tigetflag(name) > 0) entry.flags.insert(name);
  }
  const int colours = tigetnum("colors");
  if (colours >= 0) entry.numbers["colors"] = colours;
  const Capabilities found = capabilitiesFromEntry(entry, *databaseExpander());
  del_curterm(cur_term);
  return found;
}

}  // namespace console
