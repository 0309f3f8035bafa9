// Loading a character file into its record and saving the record back: the
// one way in and out that every mode of sheetfix uses (the editor,
// --print, and whatever else edits a record). Failures of the system throw
// console::FatalError naming the file; what the program itself refuses
// comes back as a result.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/errors.hpp"
#include "sheetfix/record/character_file.hpp"
#include "sheetfix/storage/backup.hpp"
#include "sheetfix/storage/file_system.hpp"

namespace sheetfix {

// A record as loaded, with what the save needs to put it back into the
// very file it came from.
struct LoadedCharacter {
  std::string name;  // the file, as the system spells it (NAME + ".vok")
  FileStamp stamp;   // the file at the load: a save refuses another one
  CharacterRecord record;
  // The load found an interrupted save's rollback copy and put the file
  // back as it was before that save (an editing load), or read it so (a
  // read-only load).
  bool rolledBack = false;
  // What the load found of a rollback copy, for a line after the file's
  // quoted name and ": " (empty: nothing): one undone, one that waits (a
  // read-only load), or one that is not this file's and was set aside
  // unapplied (or, read-only, will be).
  std::string rollbackNote;
};

enum class LoadResult : std::uint8_t {
  Loaded,
  Missing,           // no such file, or an empty one: "Doesn't exist"
  IncorrectVersion,  // the first 4 bytes are not kVersion
};

// The words with which every mode refuses the file of a load that was not
// Loaded: "Doesn't exist" or "Incorrect version" (empty for Loaded).
std::string_view refusalText(LoadResult result);

enum class LoadMode : std::uint8_t {
  Edit,      // a rollback copy is applied to the file, so it can be saved
  ReadOnly,  // nothing is written: the file is read as the rollback copy says
};

// Loads the file `name` into `loaded`. The version is tested from the first
// 4 bytes before anything else is read, and no more than the record's
// layout is ever read: bytes past it stay in the file for the save to carry
// over. A file that ends early loads as readCharacter says. `versionAccepted`,
// when given, is called once the version has passed, before the rest is
// read (the editor shows its loading line there).
[[nodiscard]] LoadResult loadCharacterFile(const std::string& name, LoadedCharacter& loaded,
                                           LoadMode mode = LoadMode::Edit,
                                           const std::function<void()>& versionAccepted = {},
                                           FileSystem& files = systemFileSystem());

enum class SaveOutcome : std::uint8_t {
  Replaced,          // a complete new file took the old one's place
  InPlace,           // written over the old file, under a rollback copy
  ChangedSinceLoad,  // another program changed or replaced the file: nothing written
};

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::Replaced;
  // A hangup or termination signal that arrived after the save's commit
  // point (0: none). The file is saved; the caller ends the run and says
  // so. One that arrives before it undoes the save and ends the process.
  int heldSignal = 0;
};

// Writes writeCharacter(loaded.record) over loaded.name from byte 0, the
// old bytes past the layout kept, keeping a backup of the file as loaded
// as `backup` asks. Whatever happens, the file is then either as loaded or
// wholly saved, keeps its mode, owner, group and extended attributes, and
// no other file is left beside it but the backup; see save.cpp for how.
[[nodiscard]] SaveResult saveCharacterFile(const LoadedCharacter& loaded,
                                           const BackupPolicy& backup = {},
                                           FileSystem& files = systemFileSystem());

// The save itself, for any layout: `layout` over `name` from byte 0, the
// file's bytes past it kept, if the file is still the one `loadedStamp`
// describes.
[[nodiscard]] SaveResult saveLayout(const std::string& name, const FileStamp& loadedStamp,
                                    std::span<const std::uint8_t> layout,
                                    const BackupPolicy& backup = {},
                                    FileSystem& files = systemFileSystem());

// Refuses, before a run loads anything, a backup name that the save would
// refuse: one that would take the file's own name (`ln -s HERO.vo HERO.vok`
// with the suffix "k"). Throws console::FatalError as the save does;
// nothing when no backup is asked for or there is no file yet.
void checkBackupName(const std::string& name, const BackupPolicy& backup,
                     FileSystem& files = systemFileSystem());

// What every mode says, after the file's quoted name and ": ", of a load
// that undid an interrupted save and of a save refused as ChangedSinceLoad
// (and, in report.hpp, of a save that held a signal).
inline constexpr std::string_view kRolledBackNote =
    "an interrupted save was undone; the file is as it was before it";
// A read-only load of a file whose interrupted save the next editing load
// undoes; one whose rollback copy does not fit it (the name it is set
// aside under follows the first).
inline constexpr std::string_view kWaitingRollbackNote =
    "an interrupted save waits to be undone by the next edit; shown as that will leave it";
inline constexpr std::string_view kUnfitRollbackNote =
    "a rollback copy beside it does not fit it and was not applied; it is now ";
inline constexpr std::string_view kUnfitRollbackWaitsNote =
    "a rollback copy beside it does not fit it and will not be applied; shown as it is";
inline constexpr std::string_view kChangedSinceLoadNote =
    "changed by another program since it was loaded; not saved";

// A hangup or termination signal came before a save's commit point: the
// save was undone, and the run ends as the signal ends it.
class SaveAbandoned : public console::Hangup {
 public:
  explicit SaveAbandoned(int signal) : signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

}  // namespace sheetfix
