#include "sheetfix/main_flow.hpp"

#include <optional>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "console/core/quoting.hpp"
#include "sheetfix/edit.hpp"
#include "sheetfix/editor/colors.hpp"
#include "sheetfix/editor/stat_commands.hpp"
#include "sheetfix/report.hpp"
#include "sheetfix/storage/existence.hpp"

namespace sheetfix {
namespace {

// Asks for the name, or shows the one given in advance as the answer.
void takeFileName(console::Console& console, EditorState& state,
                  const std::optional<std::string>& given) {
  constexpr std::string_view kPrompt = "Enter filename to alter (.vok assumed):";
  if (given) {
    console.printText(kPrompt);
    console.echoAnswer(console.screenText(*given));
    state.loaded.name = characterFileName(*given);
    state.fileName = console.screenText(state.loaded.name);
    return;
  }
  const std::optional<std::string> typed =
      console.inputItem(kPrompt, console::QuestionMark::Suppressed);
  if (!typed) {
    console.noteRefusedLine(console::errorText(console::kInputPastEndOfFile));
    console.fatalError(console::kInputPastEndOfFile);
  }
  state.fileName = characterFileName(*typed);
  state.loaded.name = console.systemText(state.fileName);
}

// "Doesn't exist" where the cursor is, "Incorrect version" blinking below
// the loading line; status 1. A script hears of it on standard error too:
// by the line that typed the name, or by the name given in advance.
[[noreturn]] void refuseLoad(console::Console& console, const EditorState& state, bool nameGiven,
                             LoadResult result) {
  if (nameGiven && console.inputIsScript()) {
    console.addNote(console::quoteFileName(state.loaded.name) + ": " +
                    std::string(refusalText(result)));
  } else if (!nameGiven) {
    console.noteRefusedLine(refusalText(result));
  }
  if (result == LoadResult::IncorrectVersion) {
    console.setColor(colors::kBlinkingYellow);
    console.moveCursor(8, 10);
    console.printText(refusalText(result));
  } else {
    console.printLine(refusalText(result));
  }
  console.endProgram(console::kExitRefused);
}

}  // namespace

void loadCharacter(console::Console& console, EditorState& state,
                   const std::optional<std::string>& givenName) {
  console.setColor(colors::kYellow, colors::kBlue);
  console.clearScreen();
  console.moveCursor(4, 10);
  takeFileName(console, state, givenName);
  const std::string name = state.loaded.name;
  // Known now: no edit is typed for a save that would be refused.
  checkBackupName(name, state.backup);

  if (!fileHasData(name)) {
    deleteFile(name);
    refuseLoad(console, state, givenName.has_value(), LoadResult::Missing);
  }
  const LoadResult result = loadCharacterFile(name, state.loaded, LoadMode::Edit, [&] {
    console.moveCursor(5, 10);
    console.printLine("Loading file " + state.fileName + " .....");
  });
  if (!state.loaded.rollbackNote.empty()) {
    console.addNote(console::quoteFileName(name) + ": " + state.loaded.rollbackNote);
  }
  // Missing: emptied or removed since the existence test.
  if (result != LoadResult::Loaded) refuseLoad(console, state, givenName.has_value(), result);
}

void saveCharacter(console::Console& console, const EditorState& state) {
  console.setColor(colors::kLightGreen, colors::kBlue);
  console.clearScreen();
  console.moveCursor(7, 10);
  console.printLine("Saving " + state.fileName);
  const SaveResult saved = saveCharacterFile(state.loaded, state.backup);
  const std::string quoted = console::quoteFileName(state.loaded.name);
  if (saved.outcome == SaveOutcome::ChangedSinceLoad) {
    console.moveCursor(9, 10);
    console.printLine("Changed since it was loaded: not saved");
    console.addNote(quoted + ": " + std::string(kChangedSinceLoadNote));
    if (state.asLoaded) {
      if (std::optional<std::string> kept =
              keepChangedFields(state.loaded.name, *state.asLoaded, state.loaded.record)) {
        console.addNote(*kept);
      }
    }
    console.endProgram(console::kExitRefused);
  }
  if (saved.heldSignal != 0) {
    // The save was past the point of no return when the end was asked for.
    console.addNote(quoted + ": " + heldSignalNote(saved.heldSignal));
    console.outputMayBeGone();
  }
}

int checkGivenBackupName(std::string_view programName, const EditRequest& request, std::FILE* err) {
  if (!request.name) return console::kExitNormal;
  const std::string name = characterFileName(*request.name);
  try {
    checkBackupName(name, request.backup);
  } catch (const console::FatalError& error) {
    return ErrorReport(programName, err).failure(error, console::quoteFileName(name));
  }
  return console::kExitNormal;
}

void runEditor(console::Console& console, const EditRequest& request) {
  EditorState state;
  state.backup = request.backup;
  loadCharacter(console, state, request.name);
  state.asLoaded = state.loaded.record;
  editStats(console, state.loaded.record);
  saveCharacter(console, state);
}

}  // namespace sheetfix
