// The terminal database: what $TERM's entry says, read through libtinfo
// where the build found it (platform/posix/terminfo.cpp), else nothing
// (terminfo_none.cpp), so every terminal gets the built-in profile.
#pragma once

#include <optional>

#include "console/screen/capabilities.hpp"

namespace console {

// tiparm, where the terminal database's library is there; nullopt else.
std::optional<ExpandCapability> databaseExpander();

// The terminal database's entry for `term`; nullopt when there is no
// database, no such entry, or an entry that cannot be read.
std::optional<Capabilities> readTerminalDatabase(const char* term);

// What the programs use at start: the entry for `term` (nullptr or empty:
// none), else the built-in profile; then NO_COLOR.
Capabilities detectCapabilities(const char* term, const char* noColour);

}  // namespace console
