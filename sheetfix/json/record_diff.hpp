// What a save would change, as `sheetfix --dry-run` lists it: two records
// compared through --print's document, one line for each value that
// differs, "PATH: OLD -> NEW", both values in --print's forms
// ("list1Values[2][5]: 17 -> 4321", "Name: \"Tam\" -> \"Conan\"").
//
// A list that grows or shrinks gives a line for each entry added
// ("list1Names[21]: (none) -> \"Axe\"") or removed. A named scalar is
// listed by its name only, not again as its "scalars" entry.
//
// Pure: no file and no terminal. Built only with the JSON library
// (SPT_HAVE_JSON).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheetfix/record/character_file.hpp"

namespace sheetfix {

// The lines for two --print documents (recordJson's text), in the
// documents' order. REQUIRES: both are recordJson output.
std::vector<std::string> documentDifferences(std::string_view before, std::string_view after);

// The lines for two records.
std::vector<std::string> recordDifferences(const CharacterRecord& before,
                                           const CharacterRecord& after);

// The positions (from 0) in "scalars" that a named member of the document
// also holds, each with that member's name.
const std::vector<std::pair<std::size_t, std::string>>& namedScalarPositions();

}  // namespace sheetfix
