// The JSON Schema (draft 2020-12) of --print's document, made from the
// field table (record/field_table.hpp), so it cannot drift from what --print
// writes and --apply reads: every key and no other, the integer ranges,
// the list, row and table lengths, the code page 437 glyphs of the texts,
// a single as a number or {"float32": "8 hex digits"}, a 4-byte raw value
// as 8 hex digits. A top-level "$schema" string is allowed, as --apply
// ignores it. That a list's count and its arrays agree is --apply's check;
// the schema cannot say it.
//
// The build writes it to share/sheetfix-pathtime/character.schema.json
// (the program character_schema); it is installed there, and packed into
// the Windows ZIP beside the programs.
#pragma once

#include <string>

namespace sheetfix {

// The schema's text, ended by a line end.
std::string characterSchema();

}  // namespace sheetfix
