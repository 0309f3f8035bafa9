// Backups kept when a save replaces a file: which kind, and under what name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sheetfix {

// What a save keeps of the file it replaces.
enum class BackupControl : std::uint8_t {
  None,      // no backup
  Numbered,  // NAME.~N~, one past the highest existing N
  Existing,  // numbered if numbered backups of NAME exist, else simple
  Simple,    // NAME followed by the suffix
};

struct BackupPolicy {
  BackupControl control = BackupControl::None;
  std::string suffix = "~";
};

// The words a user may give for a control: "none"/"off", "numbered"/"t",
// "existing"/"nil", "simple"/"never". nullopt for any other word.
std::optional<BackupControl> parseBackupControl(std::string_view word);

}  // namespace sheetfix
