#include "sheetfix/main_flow.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "console/errors.hpp"
#include "sheetfix/file_access.hpp"
#include "sheetfix/stat_commands.hpp"

namespace sheetfix {
namespace {

constexpr int kBlue = 1;
constexpr int kLightGreen = 10;
constexpr int kYellow = 14;
constexpr int kBlinkingYellow = 30;
constexpr std::size_t kVersionBytes = 4;

}  // namespace

void loadCharacter(console::Console& console, EditorState& state) {
  console.setColor(kYellow, kBlue);
  console.clearScreen();
  console.moveCursor(4, 10);
  const std::optional<std::string> typed =
      console.inputItem("Enter filename to alter (.vok assumed):", true);
  if (!typed) console.fatalError(console::kInputPastEndOfFile);
  state.fileName = *typed + ".vok";
  state.systemName = console.systemText(state.fileName);

  if (!fileHasData(state.systemName)) {
    deleteFile(state.systemName);
    console.printLine("Doesn't exist");
    console.endProgram(console::kExitRefused);
  }

  InputFile file(state.systemName);
  std::vector<std::uint8_t> bytes;
  file.read(bytes, kVersionBytes);
  if (readVersion(bytes) != kVersion) {
    console.setColor(kBlinkingYellow);
    console.moveCursor(8, 10);
    console.printText("Incorrect version");
    console.endProgram(console::kExitRefused);
  }
  console.moveCursor(5, 10);
  console.printLine("Loading file " + state.fileName + " .....");
  file.readToEnd(bytes);
  state.record = readCharacter(bytes);
}

void saveCharacter(console::Console& console, const EditorState& state) {
  console.setColor(kLightGreen, kBlue);
  console.clearScreen();
  console.moveCursor(7, 10);
  console.printLine("Saving " + state.fileName);
  saveFile(state.systemName, writeCharacter(state.record), state.backup);
}

void runEditor(console::Console& console, const EditRequest& request) {
  EditorState state;
  state.backup = request.backup;
  if (request.name) console.typeAhead(*request.name);
  loadCharacter(console, state);
  editStats(console, state.record);
  state.record.clearedOnSave = 0;
  saveCharacter(console, state);
}

}  // namespace sheetfix
