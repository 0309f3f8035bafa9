// `--set PATH=VALUE`: the --apply document that sets the fields named, made
// from the record as it stands. PATH is written as --dry-run prints it
// (Dex, Name, list1Values[2][5], pairTable[3].first, fixedTexts[7]);
// VALUE is JSON (25, "Conan", [1, 2]).
//
// A path into an array or an object carries the whole member of the
// record with that one value changed, so --apply's checks name the path.
// A list entry past the list's count is refused unless the count is set
// too: setting a list's count first resizes its names and values (new
// entries empty and zero), so the entries can then be set.
//
// Pure: no file and no terminal. Built only with the JSON library
// (SPT_HAVE_JSON).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "sheetfix/record/character_file.hpp"

namespace sheetfix {

// Makes `document` from `record` and the PATH=VALUE assignments. Returns
// the problems, each naming its path ("list1Values[25]: past the 21
// entries of list1Values; set list1Count too"); `document` is then empty.
std::vector<std::string> setDocument(const CharacterRecord& record,
                                     std::span<const std::string> assignments,
                                     std::string& document);

}  // namespace sheetfix
