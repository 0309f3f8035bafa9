/*
 * Settles one capability profile from a terminal name and the no-colour setting.
 */
#include "console/platform/terminfo.hpp"

#include <optional>

namespace console {

Capabilities detectCapabilities(const char* term, const char* noColour) {
  std::optional<Capabilities> found;
  if (term != nullptr && term[0] != '\0') found = readTerminalDatabase(term);
  Capabilities capabilities = found.value_or(Capabilities::builtIn());
  // Done last, so it strips a database entry and the built-in profile alike.
  if (noColourRequested(noColour)) capabilities = withoutColours(capabilities);
  return capabilities;
}

}  // namespace console
