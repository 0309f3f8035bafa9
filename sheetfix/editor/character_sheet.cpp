/*
 * Draws the character screen: four rows of labelled values from a record, then the power names in
 * three columns from row 12 down. drawCharacterSheet keeps no state and repaints everything on
 * each call, using templateRow for the value rows. The sizes of the two name tables are also the
 * upper limits that applyStatCommand sets for Pmut and Mmut, so adding or removing a name changes
 * the range a record may hold.
 */
#include "sheetfix/editor/character_sheet.hpp"

#include <cstddef>

#include "sheetfix/editor/colors.hpp"

namespace sheetfix {

const std::array<std::string_view, 17> physicalPowerNames = {
    "1. Electrical Generation",
    "2. Heightened Dexterity",
    "3. Heightened Strength",
    "4. Heightened Vision",
    "5. Tough Exoskeleton",
    "6. Sonic Attack",
    "7. Blood Structure Change",
    "8. Radiation Reflection",
    "9. Laser Generation",
    "10. Heightened Endurance",
    "11. Foul Musk",
    "12. Acidic Saliva",
    "13. Poison Claws",
    "14. Heightened Speed",
    "15. Radiation Generation",
    "16. Quills",
    "17. Tenticles",
};

const std::array<std::string_view, 13> mentalPowerNames = {
    "1. Military Genius", "2. Scientific Genius",    "3. Heightened Willpower",
    "4. Mental Blast",    "5. Teleportation",        "6. Mental Healing",
    "7. Force Field",     "8. Molecular Disruption", "9. Life Leech",
    "10. Invisibility",   "11. Cryogenics",          "12. Hypnosis",
    "13. Psychokinesis",
};

namespace {

constexpr int kPowersRow = 12;
constexpr int kSecondPhysicalColumn = 28;
constexpr int kMentalColumn = 53;
// Physical powers past this many go in the second column.
constexpr std::size_t kFirstColumnPowers = 13;

// `values` must match the fields of `text` in number and order, left to right: in row 1 the name
// fills & and the time fills #####.
void templateRow(console::Console& console, int row, std::string_view text,
                 std::initializer_list<console::Value> values) {
  console.moveCursor(row, 10);
  console.setTemplate(text);
  for (const console::Value& value : values) console.printFormatted(value);
  console.endOutput(true);
}

}  // namespace

void drawCharacterSheet(console::Console& console, const CharacterRecord& r) {
  console.setColor(colors::kLightCyan, colors::kBlue);
  console.clearScreen();
  templateRow(console, 1, "Name: &                     Time:#####",
              {std::string_view(r.Name), r.Time});
  templateRow(console, 2, "Str:###   Dex:###   Con:###   RR:###   MR:###   Int:###",
              {r.Str, r.Dex, r.Con, r.RR, r.MR, r.Int});
  templateRow(console, 3, "Hitmax:#####       Hits:#####       Experience:########",
              {r.Hitmax, r.Hits, r.Experience});
  templateRow(console, 4, "Pmut:##      Mmut:##", {r.Pmut, r.Mmut});

  console.setColor(colors::kLightBlue);
  console.moveCursor(kPowersRow, 1);
  // One pass per mental power, 13 in all, fills rows 12 to 24. This also covers the first physical
  // column only because kFirstColumnPowers is 13 as well; the three numbers have to change
  // together. The second column gets entries 14 to 17 while k is 0 to 3, and from k = 4 on the
  // test below fails.
  for (std::size_t k = 0; k < mentalPowerNames.size(); ++k) {
    // Set again on each row, because the mental name before it left the colour green.
    console.setColor(colors::kLightBlue);
    console.printText(physicalPowerNames[k]);
    if (kFirstColumnPowers + k < physicalPowerNames.size()) {
      console.tabToColumn(kSecondPhysicalColumn);
      console.printText(physicalPowerNames[kFirstColumnPowers + k]);
    }
    console.setColor(colors::kGreen);
    console.tabToColumn(kMentalColumn);
    console.printText(mentalPowerNames[k]);
    // The last row keeps the cursor, so row 25 stays empty.
    if (k + 1 < mentalPowerNames.size()) console.newLine();
  }
}

}  // namespace sheetfix
