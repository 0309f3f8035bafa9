// Where there is no terminal database to read (Windows, or a build without
// the terminfo library): no entry is ever found, and nothing expands.
#include "console/platform/terminfo.hpp"

namespace console {

std::optional<ExpandCapability> databaseExpander() { return std::nullopt; }

std::optional<Capabilities> readTerminalDatabase(const char*) { return std::nullopt; }

}  // namespace console
