// A JSON document in the form recordJson writes, applied to a record: the
// pure half of `sheetfix --apply`.
//
// Every key names a field as recordJson does and sets it to the document's
// value; an absent key leaves its field as it is, so {"Dex": 25} is a whole
// document. Each problem is one line naming its JSON path
// ("list1Values[2][5]: 70000 is outside -32768..32767"), and every problem
// in the document is reported, not only the first. docs/character-file.md
// gives the schema.
//
// Pure: no file and no terminal. Built only with the JSON library
// (SPT_HAVE_JSON).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheetfix/record/character_file.hpp"

namespace sheetfix {

// Applies `document` to `record`. Returns the problems; with any problem
// `record` is left as it was. On success the record keeps the list
// invariant that writeCharacter requires.
std::vector<std::string> applyRecordJson(std::string_view document, CharacterRecord& record);

}  // namespace sheetfix
