// The editor's main routine: ask for the file, check it, load it, let the
// user edit it, save it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "sheetfix/record/character_file.hpp"
#include "sheetfix/storage/backup.hpp"
#include "sheetfix/storage/save.hpp"

namespace sheetfix {

// What the command line asks of a run; the default is the plain run.
struct EditRequest {
  // The file's name as the system spells it, without the ".vok" that is
  // added (sheetfix NAME): the prompt shows it as its answer, and no input
  // rule changes it.
  std::optional<std::string> name;
  // What the save keeps of the file it replaces.
  BackupPolicy backup;
};

// The run's one file and one record.
struct EditorState {
  std::string fileName;  // with ".vok" appended, as screen codes, for the screens
  // The file as loaded; its name is fileName as the system spells it.
  LoadedCharacter loaded;
  BackupPolicy backup;  // what the save keeps of the file it replaces
  // The record before the user's edits, when the run has one: what the
  // user changed is kept if the save is refused.
  std::optional<CharacterRecord> asLoaded;
};

// Blue screen, the name prompt at row 4, column 10, the existence and
// version tests, the loading line, and the whole file read into the record.
// Ends the run with status 1 after "Doesn't exist" or "Incorrect version";
// the end of input at the prompt is fatal error 62, before any file is
// touched.
// `givenName` (the file's name as the system spells it, without ".vok")
// answers the prompt without any input read.
void loadCharacter(console::Console& console, EditorState& state,
                   const std::optional<std::string>& givenName = std::nullopt);

// The saving screen, then the record written over the file from byte 0.
// A file that another program changed since the load is not saved: the
// run ends with status 1, saying so.
void saveCharacter(console::Console& console, const EditorState& state);

// Before the terminal is taken: where the request names the file, a backup
// name that its save would refuse is one line on `err` and status 2; else 0.
int checkGivenBackupName(std::string_view programName, const EditRequest& request, std::FILE* err);

// The whole run: load, edit, clear clearedOnSave, save, keeping a backup
// at the save as the request says (none by default).
void runEditor(console::Console& console, const EditRequest& request = {});

}  // namespace sheetfix
