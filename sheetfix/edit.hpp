// `sheetfix --edit NAME`: the whole record, as --print writes it, in the
// user's own editor, applied as --apply applies it when the editor ends.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "sheetfix/record/character_file.hpp"
#include "sheetfix/storage/backup.hpp"

namespace sheetfix {

// Loads NAME.vok as --apply does, writes the document to a private file
// (EditFile), runs the editor (chooseEditor) and applies what the user
// changed (userChanges), saving against the file as loaded before the
// editor opened.
//   unchanged: nothing written, one line, status 0; emptied: status 1
//   problems: one line each naming its JSON path; on a terminal the user
//     is asked to edit again or to exit; else status 1
//   the editor not started, or failed: nothing written, status 1
//   a hangup or SIGTERM meanwhile: nothing written, status 129 or 143
//   another program changed the file meanwhile: nothing written, status 1
// Wherever the user's text is not applied, the file is kept and one line
// on standard error gives its path (`sheetfix --apply=PATH NAME` applies
// it later). With `dryRun`, the lines of what the save would change go
// there and nothing is written.
int editCharacter(std::string_view programName, std::string_view typedName,
                  const BackupPolicy& backup, std::FILE* dryRun);

// The fields of `edited` that differ from `asLoaded`, kept as an --apply
// document in a private file (EditFile) for the file `fileName`, when its
// save was refused. Returns the line that says where ("your changes are
// kept in PATH; 'sheetfix --apply=PATH NAME' applies them"); nullopt when
// nothing differs, the file cannot be written (the line says so then), or
// the build has no JSON parser.
std::optional<std::string> keepChangedFields(const std::string& fileName,
                                             const CharacterRecord& asLoaded,
                                             const CharacterRecord& edited);

}  // namespace sheetfix
