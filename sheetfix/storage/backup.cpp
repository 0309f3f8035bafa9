/*
 * Reads the words that choose a kind of backup and works out the names backups get. Numbered
 * backups are named "NAME.~N~"; backupNumber takes the digits out of such a name, smallerNumber
 * ranks them and plusOne counts on, all on digit strings, so no number is too large. Nothing here
 * touches the disk: the caller passes in the folder's entries.
 */
#include "sheetfix/storage/backup.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "console/core/quoting.hpp"

namespace sheetfix {
namespace {

// Each control's two words, in the order the complaint lists them.
struct ControlWords {
  BackupControl control;
  std::string_view word;
  std::string_view alias;
};
constexpr std::array<ControlWords, 4> kControls{{
    {BackupControl::None, "none", "off"},
    {BackupControl::Simple, "simple", "never"},
    {BackupControl::Existing, "existing", "nil"},
    {BackupControl::Numbered, "numbered", "t"},
}};

}  // namespace

std::string controlWordComplaint(std::string_view word, std::string_view context, bool ambiguous) {
  std::string text = std::string(ambiguous ? "ambiguous" : "invalid") + " argument " +
                     console::quoteArgument(word) + " for '" + std::string(context) +
                     "'\nValid arguments are:";
  for (const ControlWords& words : kControls) {
    text += "\n  - '" + std::string(words.word) + "', '" + std::string(words.alias) + "'";
  }
  return text;
}

ControlWord parseBackupControl(std::string_view word) {
  // No word at all is no abbreviation of any.
  if (word.empty()) return {};
  ControlWord found;
  for (const ControlWords& words : kControls) {
    for (const std::string_view spelling : {words.word, words.alias}) {
      // An exact spelling wins at once, whatever shorter matches came before it.
      if (word == spelling) return {words.control, false};
      if (!spelling.starts_with(word)) continue;
      // Two matches clash only if they mean different controls. "n" fits none, never, nil and
      // numbered and is ambiguous, while "nu" fits numbered alone.
      if (found.control && *found.control != words.control) found.ambiguous = true;
      found.control = words.control;
    }
  }
  // Without this the last match would pass for an answer.
  if (found.ambiguous) found.control.reset();
  return found;
}

std::string_view simpleBackupSuffix(std::string_view suffix) {
  // A '/' in the suffix would turn the name into a path to another folder.
  if (suffix.empty() || suffix.find('/') != std::string_view::npos) return kDefaultBackupSuffix;
  return suffix;
}

namespace {

// N of a numbered backup "baseName.~N~" (decimal digits, not starting with
// 0), as its digits; empty when `entry` is none. Numbers of any length
// count: they are compared and counted on as digit strings.
std::string_view backupNumber(std::string_view baseName, std::string_view entry) {
  // The 4 is the least that can follow the name: ".~", one digit and "~". From "a.~12~" with the
  // name "a" the result is "12".
  if (entry.size() < baseName.size() + 4 || entry.substr(0, baseName.size()) != baseName) return {};
  std::string_view rest = entry.substr(baseName.size());
  if (rest.substr(0, 2) != ".~" || rest.back() != '~') return {};
  rest = rest.substr(2, rest.size() - 3);
  if (rest.empty() || rest.front() == '0') return {};
  for (const char digit : rest) {
    if (digit < '0' || digit > '9') return {};
  }
  return rest;
}

bool smallerNumber(std::string_view a, std::string_view b) {
  // With no leading zeros the longer number is the greater, so "9" comes before "10"; only equal
  // lengths are compared digit by digit. The empty string ranks below every number.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The decimal digits of one more than `digits` ("" counts as 0).
std::string plusOne(std::string_view digits) {
  std::string next(digits);
  // Carries from the right: "199" becomes "200". If every digit was a 9, or there were none, the
  // loop runs out and a 1 goes in front, so "99" gives "100" and "" gives "1".
  for (std::size_t k = next.size(); k-- > 0;) {
    if (next[k] != '9') {
      ++next[k];
      return next;
    }
    next[k] = '0';
  }
  return "1" + next;
}

}  // namespace

std::string backupName(std::string_view baseName, const BackupPolicy& policy,
                       const std::vector<std::string>& folderEntries) {
  // A view into folderEntries, valid as long as that list is unchanged.
  std::string_view highest;
  for (const std::string& entry : folderEntries) {
    const std::string_view number = backupNumber(baseName, entry);
    if (!number.empty() && smallerNumber(highest, number)) highest = number;
  }
  // Existing numbers its backup only if the folder already holds a numbered one for this name.
  const bool numbered = policy.control == BackupControl::Numbered ||
                        (policy.control == BackupControl::Existing && !highest.empty());
  std::string name(baseName);
  if (numbered) return name + ".~" + plusOne(highest) + "~";
  return name.append(simpleBackupSuffix(policy.suffix));
}

std::optional<std::string> followingBackupName(std::string_view baseName, std::string_view backup) {
  const std::string_view number = backupNumber(baseName, backup);
  // A name without a number has no successor.
  if (number.empty()) return std::nullopt;
  return std::string(baseName) + ".~" + plusOne(number) + "~";
}

}  // namespace sheetfix
