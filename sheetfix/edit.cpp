/*
 * Lets the user change a record as JSON text in an editor and applies what differs. editCharacter
 * turns exceptions into statuses around one EditSession, whose run loads the record, writes the
 * document and then loops: editor, read back, compare with the text first written, apply, save.
 * After a refusal, keep leaves the user's text in place and names the command that applies it
 * later. keepChangedFields stands apart from the session: it compares two records field by field
 * and keeps the differing ones as such a document.
 */
#include "sheetfix/edit.hpp"

#include <algorithm>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "sheetfix/apply.hpp"
#include "sheetfix/command_line.hpp"
#include "sheetfix/edit_platform.hpp"
#include "sheetfix/edit_text.hpp"
#include "sheetfix/report.hpp"
#include "sheetfix/storage/save.hpp"
#include "sheetfix/storage/whole_file.hpp"
#include "sheetfix/unattended_load.hpp"
#ifdef SPT_HAVE_JSON
#include "sheetfix/dry_run.hpp"
#include "sheetfix/json/json_reader.hpp"
#include "sheetfix/json/json_value.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "sheetfix/json/record_diff.hpp"
#endif

namespace sheetfix {
namespace {

// The file's own name, without its folder.
std::string baseName(const std::string& path) {
  // The result names a file inside EditFile's private folder, so no folder part may remain; a path
  // without a separator is returned whole.
  const std::size_t slash = path.find_last_of(pathSeparators());
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Asks, as visudo does, until the answer is one of the two; false for the
// end of the input.
bool askToEditAgain(std::FILE* err) {
  for (;;) {
    console::writeWhole(err, "What now? Type e to edit again, x to exit without saving: ");
    std::string answer;
    // The end of the input counts as exit; the line break keeps whatever is printed next off the
    // question's line.
    if (!std::getline(std::cin, answer)) {
      console::writeWhole(err, "\n");
      return false;
    }
    if (answer == "e" || answer == "E") return true;
    if (answer == "x" || answer == "X") return false;
  }
}

#ifdef SPT_HAVE_JSON

// Entries are matched by position: position k counts as named when namedScalarPositions has an
// entry whose first is k. Blocks of different lengths cannot be matched that way, so the answer is
// false. With differences at 2 and 5 and only 2 named, the check fails at 5; two equal blocks give
// true.
bool onlyNamedEntriesDiffer(const JsonValue& before, const JsonValue& after) {
  if (before.items.size() != after.items.size()) return false;
  for (std::size_t k = 0; k < before.items.size(); ++k) {
    if (before.items[k] == after.items[k]) continue;
    const auto& named = namedScalarPositions();
    if (std::none_of(named.begin(), named.end(),
                     [k](const auto& entry) { return entry.first == k; })) {
      return false;
    }
  }
  return true;
}

// One run of --edit, from the document written to the save.
class EditSession {
 public:
  EditSession(std::string_view programName, std::string_view typedName, const BackupPolicy& backup,
              std::FILE* dryRun)
      : report_(programName, stderr),
        programName_(programName),
        typedName_(typedName),
        fileName_(characterFileName(typedName)),
        quoted_(console::quoteFileName(fileName_)),
        backup_(backup),
        dryRun_(dryRun) {}

  int run() {
    // A save that would refuse its backup's name is refused before the
    // user types anything; a dry run keeps no backup.
    if (dryRun_ == nullptr) checkBackupName(fileName_, backup_);
    // A dry run writes nothing, not even the repair of an interrupted save.
    if (const int status = loadUnattended(report_, fileName_, loaded_,
                                          dryRun_ != nullptr ? LoadMode::ReadOnly : LoadMode::Edit);
        status != console::kExitNormal) {
      return status;
    }
    const std::optional<std::string> schema = installedSchema();
    written_ = textToEdit(recordJson(loaded_.record),
                          schema ? std::optional<std::string>(fileUri(*schema)) : std::nullopt);
    // One file serves all rounds of the loop, so a second round opens the text the user left. Its
    // destructor removes it on every return that did not go through keep.
    EditFile file(baseName(fileName_) + ".json", written_);
    const std::string editor = chooseEditor(processEnvironment, commandOnPath, fallbackEditor());
    for (;;) {
      const EditorOutcome outcome = runEditorProgram(editor, file.path());
      // Read before the outcome is looked at, because the text may have to be kept even when the
      // editor failed or a signal came.
      const std::string edited = readEdited(file.path());
      const bool changed = edited != written_;
      if (outcome.kind == EditorOutcome::Kind::Ended) {
        report_.complain(quoted_ + ": ended by signal " + std::to_string(outcome.signal) +
                             " while the editor ran; nothing written",
                         0);
        // The shell's convention for a death by signal: SIGTERM, 15, gives 143.
        return keep(file, edited, 128 + outcome.signal);
      }
      if (outcome.kind != EditorOutcome::Kind::Exited || outcome.status != 0) {
        report_.complain(editorFailure(editor, outcome) + "; nothing written", 0);
        return changed ? keep(file, edited, console::kExitRefused) : console::kExitRefused;
      }
      if (!changed) {
        return report_.complain(quoted_ + ": not changed; nothing written", console::kExitNormal);
      }
      if (isEmptied(edited)) {
        return report_.complain(quoted_ + ": the document was emptied; nothing written",
                                console::kExitRefused);
      }
      const std::string document = userChanges(written_, withoutByteOrderMark(edited));
      // A fresh copy of the loaded record each round: fields set by a document that was then
      // refused do not carry over into the next one.
      CharacterRecord record = loaded_.record;
      const std::vector<std::string> problems = applyRecordJson(document, record);
      if (problems.empty()) {
        const int status = finish(record);
        // A refused save, or a dry run whose lines could not be written, still leaves the user's
        // text to be kept.
        return status == console::kExitNormal ? status : keep(file, edited, status);
      }
      refusedLines(programName_, console::quoteFileName(file.path()), problems, stderr);
      if (!canAsk() || !askToEditAgain(stderr)) return keep(file, edited, console::kExitRefused);
    }
  }

 private:
  static std::string readEdited(const std::string& path) {
    try {
      const std::vector<std::uint8_t> bytes = readWholeFile(path);
      return std::string(bytes.begin(), bytes.end());
    } catch (const console::FatalError&) {
      return {};  // removed: as good as emptied
    }
  }

  static std::string editorFailure(const std::string& editor, const EditorOutcome& outcome) {
    const std::string named = "the editor " + console::quoteArgument(editor);
    switch (outcome.kind) {
      case EditorOutcome::Kind::NotStarted:
        return named + " could not be started" +
               (outcome.reason.empty() ? std::string() : " (" + outcome.reason + ")");
      case EditorOutcome::Kind::Killed:
        return named + " was ended by signal " + std::to_string(outcome.signal);
      default: return named + " exited with status " + std::to_string(outcome.status);
    }
  }

  // The applied record saved, or with a dry run its changes listed.
  int finish(CharacterRecord& record) {
    // Asked before loaded_ takes the new record: showDryRun also needs the layout of the record as
    // it was loaded.
    if (dryRun_ != nullptr) return showDryRun(report_, loaded_, record, dryRun_);
    // Only the record is replaced; the rest of loaded_ still describes the file as it was read
    // before the editor opened.
    loaded_.record = std::move(record);
    return saveApplied(report_, quoted_, loaded_, backup_);
  }

  // The user's text stays as an --apply document of what the user changed
  // (the text itself when it is no JSON object): so a named scalar changed
  // alone applies later without its "scalars" entry.
  int keep(EditFile& file, const std::string& edited, int status) {
    // Marked first, so that a failure further down cannot remove the user's text.
    file.keep();
    if (!isEmptied(edited)) {
      const std::string applicable = userChanges(written_, withoutByteOrderMark(edited));
      if (applicable != withoutByteOrderMark(edited)) file.replace(applicable);
    }
    const std::string path = console::quoteFileName(file.path());
    report_.complain("your text is kept in " + path + "; 'sheetfix --apply=" + file.path() + " " +
                         typedName_ + "' applies it",
                     status);
    return status;
  }

  ErrorReport report_;
  std::string_view programName_;
  std::string typedName_;
  std::string fileName_;
  std::string quoted_;
  // A reference: the caller's policy has to outlive the session.
  const BackupPolicy& backup_;
  std::FILE* dryRun_;
  LoadedCharacter loaded_;
  // The document exactly as handed to the editor, the base for every later comparison, also after
  // several rounds.
  std::string written_;
};

#endif

}  // namespace

std::optional<std::string> keepChangedFields(const std::string& fileName,
                                             const CharacterRecord& asLoaded,
                                             const CharacterRecord& edited) {
#ifdef SPT_HAVE_JSON
  std::string parseError;
  // Both records go through the JSON writer and parser, so they are compared by the keys and
  // values a document holds; a failed parse of either gives up.
  const std::optional<JsonValue> before = parseJsonValue(recordJson(asLoaded), parseError);
  const std::optional<JsonValue> after = parseJsonValue(recordJson(edited), parseError);
  if (!before || !after) return std::nullopt;
  JsonValue changed;
  changed.kind = JsonValue::Kind::Object;
  for (std::size_t k = 0; k < after->keys.size(); ++k) {
    const std::string& key = after->keys[k];
    const JsonValue* old = before->member(key);
    if (old == nullptr || *old == after->items[k]) continue;
    // The block's named entries go by their names: the block itself only
    // when an unnamed entry changed, so other entries are left as they are.
    if (key == "scalars" && onlyNamedEntriesDiffer(*old, after->items[k])) continue;
    changed.keys.push_back(key);
    changed.items.push_back(after->items[k]);
  }
  if (changed.keys.empty()) return std::nullopt;
  const std::string document = documentJson(changed);
  try {
    EditFile file(baseName(fileName) + ".json", document);
    // Kept before the line is built, as the file would otherwise go at the end of this block.
    file.keep();
    // Only a length is cut off, so `fileName` has to end in kFileSuffix; the command takes the
    // name without it.
    const std::string name = fileName.substr(0, fileName.size() - kFileSuffix.size());
    return "your changes are kept in " + console::quoteFileName(file.path()) +
           "; 'sheetfix --apply=" + file.path() + " " + name + "' applies them";
  } catch (const console::FatalError& error) {
    return "your changes could not be kept: " + error.detail();
  }
#else
  (void)fileName, (void)asLoaded, (void)edited;
  return std::nullopt;
#endif
}

int editCharacter(std::string_view programName, std::string_view typedName,
                  const BackupPolicy& backup, std::FILE* dryRun) {
  const ErrorReport report(programName, stderr);
  if (!applyAvailable()) return refuseWithoutJson(report);
#ifdef SPT_HAVE_JSON
  const std::string quoted = console::quoteFileName(characterFileName(typedName));
  try {
    // The session is a temporary: when run throws, its EditFile has already been removed, or left
    // if kept, before the handlers below start.
    return EditSession(programName, typedName, backup, dryRun).run();
  } catch (const console::FatalError& error) {
    return report.failure(error, quoted);
  } catch (const std::bad_alloc&) {
    return report.outOfMemory(quoted);
  }
#else
  (void)typedName, (void)backup, (void)dryRun;
  return console::kExitFatal;
#endif
}

}  // namespace sheetfix
