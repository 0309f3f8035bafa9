/*
 * Picks a terminal's profile from its name, using the database entry or else the built-in one, and
 * takes colours off last so NO_COLOR overrides either source.
 */
#include "console/capabilities.hpp"

namespace console {

Capabilities Capabilities::builtIn() {
  // Fields not set here keep the struct's defaults, so a new flag defaulting to true also applies
  // to unknown terminals.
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

Capabilities detectCapabilities(const char* term, const char* noColour) {
  std::optional<Capabilities> found;
  if (term != nullptr && term[0] != '\0') found = readTerminalDatabase(term);
  Capabilities capabilities = found.value_or(Capabilities::builtIn());
  if (noColourRequested(noColour)) capabilities = withoutColours(capabilities);
  return capabilities;
}

}  // namespace console
