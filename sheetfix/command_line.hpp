// What sheetfix's command line asks for: the usual run (with a name given
// in advance and a backup policy), the read-only print, --help, --version,
// or a refusal. Pure: the environment comes in as a function.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheetfix/storage/backup.hpp"

namespace sheetfix {

// A variable's value, or nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment, as Environment.
std::optional<std::string> processEnvironment(std::string_view name);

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

// Edit: the character sheet. EditText: the whole record in the user's
// editor (--edit). Set: --set. Save: a plain save without the sheet, only
// with --dry-run.
enum class CommandAction : std::uint8_t {
  Edit,
  Print,
  Apply,
  Set,
  EditText,
  Save,
  Help,
  Version,
  Refuse
};

struct Command {
  CommandAction action = CommandAction::Edit;
  // NAME as it would be typed at the prompt: the operand with one trailing
  // ".vok" dropped. Edit without it asks for the name as usual.
  std::optional<std::string> name;
  // For Apply: the JSON document's file, "-" for standard input.
  std::optional<std::string> document;
  // For Set: each PATH=VALUE in the order given.
  std::vector<std::string> assignments;
  // --dry-run: nothing is written; what the save would change is listed.
  bool dryRun = false;
  // control None unless -b, --backup or --suffix was given.
  BackupPolicy backup;
  // For Refuse: the complaint without the program's name; it may run over
  // several lines.
  std::string refusal;
};

// The arguments after the program's name. Options and NAME in any order;
// "--" ends the options, so a NAME beginning with "-" follows it.
//   -b, --backup[=CONTROL]  back up the file before the save replaces it,
//                           as chooseBackup reads CONTROL
//   --suffix=SUFFIX         the simple backup's suffix (implies a backup),
//                           as chooseBackup reads it
//   --print                 print NAME's record as JSON; NAME required; the
//                           backup options change nothing then
//   --apply=FILE            set the fields the JSON document FILE ("-":
//                           standard input) names in NAME; NAME required;
//                           not with --print
//   --set=PATH=VALUE        set one field (repeatable); NAME required; not
//                           with --print, --apply or --edit
//   --edit                  the whole record in the user's editor; NAME
//                           required; not with --print, --apply or --set
//   --dry-run               with --apply, --set or --edit, or alone (a plain
//                           save): list what the save would change, write
//                           nothing; NAME required; not with --print
//   --help, --version       as the first of them or of a refusal comes
Command readCommandLine(std::span<const std::string_view> arguments,
                        const Environment& environment);

}  // namespace sheetfix
