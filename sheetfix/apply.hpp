// `sheetfix --apply FILE NAME`: the fields a JSON document names set in
// NAME.vok, loaded and saved as the editor loads and saves it, with nothing
// on the screen or on standard output.
#pragma once

#include <cstdio>
#include <string_view>

#include "sheetfix/backup.hpp"

namespace sheetfix {

// Whether this build has --apply (the JSON library was there).
bool applyAvailable();

// Reads the document from `documentName` ("-": `in`), loads `typedName` +
// ".vok" as the editor does, applies the document (applyRecordJson),
// clears what every save clears and saves as the editor does, keeping a
// backup as `backup` asks. Every problem is one line on `err`, and then
// nothing is written or created: status 1 for a refused document, a
// missing or empty file ("Doesn't exist") or a wrong version ("Incorrect
// version"); status 2 for a document or file that cannot be read, a
// negative string length, a failed save, or a build without --apply.
// Returns 0 once saved.
int applyCharacter(std::string_view programName, std::string_view documentName,
                   std::string_view typedName, const BackupPolicy& backup, std::FILE* in,
                   std::FILE* err);

}  // namespace sheetfix
