// `sheetfix --set PATH=VALUE... NAME` and `sheetfix --dry-run NAME`: the
// fields named set as --apply sets them (setDocument), loaded, checked
// and saved as --apply does.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "sheetfix/storage/backup.hpp"

namespace sheetfix {

// Problems as "<program>: --set: PATH: what" on `err`, status 1; with no
// assignments, a plain save. With `dryRun`, nothing is written: the lines
// of what the save would change go there. Statuses as applyCharacter's.
int setFields(std::string_view programName, std::span<const std::string> assignments,
              std::string_view typedName, const BackupPolicy& backup, std::FILE* err,
              std::FILE* dryRun);

}  // namespace sheetfix
