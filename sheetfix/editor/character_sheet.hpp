// The character sheet: the name, time and eleven stats in four template
// rows, and the fixed lists of physical and mental powers below them.
#pragma once

#include <array>
#include <string_view>

#include "console/console.hpp"
#include "sheetfix/record/character_file.hpp"

namespace sheetfix {

// The number and full stop are part of each text.
extern const std::array<std::string_view, 17> physicalPowerNames;
extern const std::array<std::string_view, 13> mentalPowerNames;

// Clears the screen to blue and draws the whole sheet for `record`. Leaves
// the colours at green on blue and the cursor on row 24 after the last
// mental power name.
void drawCharacterSheet(console::Console& console, const CharacterRecord& record);

}  // namespace sheetfix
