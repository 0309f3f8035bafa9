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

#include "sheetfix/record/character_file.hpp"
#include "sheetfix/record/field_table.hpp"

namespace sheetfix {

// The JSON text, ended by a line end.
std::string recordJson(const CharacterRecord& record);

// The character with `entries` entries in every list and `bytes` bytes
// in every string whose document is the longest: every byte 0 (written
// \u0000), every number at its longest (-32768), the single a NaN
// (written as its bits).
CharacterRecord longestCharacter(std::int16_t entries, std::size_t bytes);

// Room for blanks another program may lay a document out with: so many
// bytes beside each bracket, colon and comma.
inline constexpr std::uint64_t kRoomForBlanks = 16;

// No character with at most `entries` in a list and `bytes` in a string
// has a longer document: the length of recordJson(longestCharacter(...)),
// with kRoomForBlanks beside each bracket, colon and comma. Worked out from
// four small records, not written (about 26 GB at the defaults, the
// largest a valid character can be). REQUIRES: entries >= 1, bytes >= 1.
std::uint64_t longestRecordJson(std::uint64_t entries = fields::kLongestList,
                                std::uint64_t bytes = fields::kLongestText);

}  // namespace sheetfix
