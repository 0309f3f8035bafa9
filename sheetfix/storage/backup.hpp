// Backups kept when a save replaces a file: which kind, and under what name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheetfix {

// What a save keeps of the file it replaces.
enum class BackupControl : std::uint8_t {
  None,      // no backup
  Numbered,  // NAME.~N~, one past the highest existing N
  Existing,  // numbered if numbered backups of NAME exist, else simple
  Simple,    // NAME followed by the suffix
};

// The simple backup's suffix where none is given or the one given could
// not name a file beside the original.
inline constexpr std::string_view kDefaultBackupSuffix = "~";

struct BackupPolicy {
  BackupControl control = BackupControl::None;
  std::string suffix{kDefaultBackupSuffix};
};

// What a word given for a control names. The words are "none"/"off",
// "numbered"/"t", "existing"/"nil", "simple"/"never", and any start of one
// of them that starts no word of another control ("nu", "ne", "e"). Without
// a control the word is ambiguous when it starts words of several controls
// ("n"), else invalid.
struct ControlWord {
  std::optional<BackupControl> control;
  bool ambiguous = false;
};
ControlWord parseBackupControl(std::string_view word);

// The suffix a simple backup gets: `suffix`, or "~" where it is empty or
// holds a slash (it could not name a file beside the original).
std::string_view simpleBackupSuffix(std::string_view suffix);

// The complaint about a control word that names no control (`ambiguous`:
// it starts words of several), given as `context` ("--backup",
// "$VERSION_CONTROL"), over several lines, without the program's name: the
// form the backup options of other tools use.
std::string controlWordComplaint(std::string_view word, std::string_view context, bool ambiguous);

// The name, in the same folder, under which a save keeps the old content of
// the file `baseName`: `baseName` plus the suffix, or `baseName` plus
// ".~N~" with N one past the highest number among the numbered backups in
// `folderEntries` (the names in that folder; numbers of any length). The
// save never puts a numbered backup over an existing file: where the name
// turns out to be taken (a folder it could not list), it takes the
// following one. REQUIRES: policy.control is not None.
std::string backupName(std::string_view baseName, const BackupPolicy& policy,
                       const std::vector<std::string>& folderEntries);

// The numbered backup after `backup` ("H.vok.~9~" gives "H.vok.~10~");
// nullopt when `backup` is no numbered backup of `baseName`.
std::optional<std::string> followingBackupName(std::string_view baseName, std::string_view backup);

}  // namespace sheetfix
