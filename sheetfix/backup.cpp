/*
 * Turns a user's word into a backup kind and works out the name a backup gets. The folder's
 * entries are supplied by the caller and tested as numbered backups of the file. The highest
 * number found decides both whether Existing means numbered and which number comes next.
 */
#include "sheetfix/backup.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace sheetfix {

ControlWord parseBackupControl(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, BackupControl>, 8> kWords{{
      {"none", BackupControl::None},
      {"off", BackupControl::None},
      {"numbered", BackupControl::Numbered},
      {"t", BackupControl::Numbered},
      {"existing", BackupControl::Existing},
      {"nil", BackupControl::Existing},
      {"simple", BackupControl::Simple},
      {"never", BackupControl::Simple},
  }};
  // No word at all is no abbreviation of any.
  if (word.empty()) return {};
  ControlWord found;
  for (const auto& [spelling, control] : kWords) {
    if (word == spelling) return {control, false};
    if (!spelling.starts_with(word)) continue;
    // "n" begins none, numbered, nil and never, which mean different controls, so it ends with no
    // control; "nu" fits numbered alone.
    if (found.control && *found.control != control) found.ambiguous = true;
    found.control = control;
  }
  if (found.ambiguous) found.control.reset();
  return found;
}

std::string_view simpleBackupSuffix(std::string_view suffix) {
  // An empty suffix would give the backup the file's own name, and a slash would put it in another
  // folder.
  if (suffix.empty() || suffix.find('/') != std::string_view::npos) return "~";
  return suffix;
}

namespace {

// N of a numbered backup "baseName.~N~" (N decimal digits, not 0), or 0.
std::uint64_t backupNumber(std::string_view baseName, std::string_view entry) {
  if (entry.size() < baseName.size() + 4 || entry.substr(0, baseName.size()) != baseName) return 0;
  std::string_view rest = entry.substr(baseName.size());
  if (rest.substr(0, 2) != ".~" || rest.back() != '~') return 0;
  // For "a.vok.~12~" the rest is ".~12~", five characters, and the two from position 2 are "12".
  rest = rest.substr(2, rest.size() - 3);
  // Eighteen digits fit in 64 bits, with room for the one that backupName adds.
  if (rest.empty() || rest.size() > 18 || rest.front() == '0') return 0;
  std::uint64_t number = 0;
  for (const char digit : rest) {
    if (digit < '0' || digit > '9') return 0;
    number = number * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return number;
}

}  // namespace

std::string backupName(std::string_view baseName, const BackupPolicy& policy,
                       const std::vector<std::string>& folderEntries) {
  std::uint64_t highest = 0;
  for (const std::string& entry : folderEntries)
    highest = std::max(highest, backupNumber(baseName, entry));
  const bool numbered = policy.control == BackupControl::Numbered ||
                        (policy.control == BackupControl::Existing && highest > 0);
  std::string name(baseName);
  if (numbered) return name + ".~" + std::to_string(highest + 1) + "~";
  return name.append(simpleBackupSuffix(policy.suffix));
}

}  // namespace sheetfix
