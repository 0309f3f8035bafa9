// Backups kept when a save replaces a file: which kind, and under what name.
#pragma once

#include <cstdint>
#include <functional>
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

// A variable's value, or nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The policy the backup options ask for, once one of them was given.
// `control`: the last CONTROL given, where an absent or empty one means
// $VERSION_CONTROL, and an unset or empty $VERSION_CONTROL "existing".
// `suffix`: the last SUFFIX given, else $SIMPLE_BACKUP_SUFFIX, as
// simpleBackupSuffix takes it. `refusal` is empty unless the control word
// names no control: then it is the complaint, over several lines, without
// the program's name.
struct BackupChoice {
  BackupPolicy policy;
  std::string refusal;
};
BackupChoice chooseBackup(std::optional<std::string_view> control,
                          std::optional<std::string_view> suffix, const Environment& environment);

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
