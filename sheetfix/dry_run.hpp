// `--dry-run`: what a save of an edited record would change in its file,
// written as lines, with nothing written, created or deleted.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sheetfix/record/character_file.hpp"
#include "sheetfix/report.hpp"
#include "sheetfix/storage/save.hpp"

namespace sheetfix {

// The lines for saving `edited` over the file whose bytes are `onDisk`:
// recordDifferences between the file as it stands (column 3 of table10x3B
// as stored) and the file as the save would leave it (the save's fixed
// changes made, the old bytes past the new layout kept), then a line for
// a file that grows ("file length: 3000 -> 7614 bytes"). Pure.
std::vector<std::string> dryRunLines(std::span<const std::uint8_t> onDisk,
                                     const CharacterRecord& edited);

// Reads the file `loaded` came from, as far as either layout reaches, and
// writes dryRunLines to `out`. Returns 0, or the status after a line on
// `report` (an unwritable `out`). Failures of the system throw
// console::FatalError naming the file.
int showDryRun(const ErrorReport& report, const LoadedCharacter& loaded,
               const CharacterRecord& edited, std::FILE* out);

}  // namespace sheetfix
