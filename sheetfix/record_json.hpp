// The whole character record as one JSON object, for `sheetfix --print`.
//
// Keys are the layout's field names in file order (docs/character-file.md
// gives the schema); the named scalars also stand under their own names
// after "scalars". Strings are the bytes through the code page 437 table,
// as the sheet shows them, in UTF-8, but byte 0 as U+0000; 4-byte values
// the editor never interprets are hex strings of their bytes in file
// order; a single JSON cannot carry (infinity, NaN, -0) is its bits. So
// applyRecordJson reads every value back exactly. One field a line, one
// row of a table a line, so two records compare well with diff.
//
// Pure: no file and no terminal.
#pragma once

#include <cstdint>
#include <string>

#include "sheetfix/character_file.hpp"

namespace sheetfix {

// The JSON text, ended by a line end.
std::string recordJson(const CharacterRecord& record);

// No valid character's document is longer: the longest recordJson can
// write (every list at 32767 entries, every string at 32767 bytes each
// written as \u0000), with room for up to 16 blanks around every value and
// key, as another program may lay it out. About 26 GB.
std::uint64_t longestRecordJson();

}  // namespace sheetfix
