#include "sheetfix/print.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/errors.hpp"
#include "sheetfix/character_file.hpp"
#include "sheetfix/file_access.hpp"
#include "sheetfix/record_json.hpp"

namespace sheetfix {

int printCharacter(std::string_view programName, std::string_view typedName, std::FILE* out,
                   std::FILE* err) {
  const std::string fileName = std::string(typedName) + ".vok";
  const auto complain = [&](std::string_view what, int status) {
    console::writeWhole(err, std::string(programName) + ": " + std::string(what) + "\n");
    return status;
  };
  // A pipe's name would wait for a writer; the editor refuses it at once,
  // and so does this.
  std::error_code ignored;
  if (std::filesystem::is_fifo(std::filesystem::status(fileName, ignored))) {
    return complain(fileName + ": " + std::string(console::errorText(console::kDiskNotReady)),
                    console::kExitFatal);
  }
  std::string json;
  try {
    // Only read: unlike the editor's existence test, nothing is created.
    std::vector<std::uint8_t> bytes;
    InputFile(fileName).readToEnd(bytes);
    if (bytes.empty()) return complain(fileName + ": Doesn't exist", console::kExitRefused);
    if (readVersion(bytes) != kVersion) {
      return complain(fileName + ": Incorrect version", console::kExitRefused);
    }
    json = recordJson(readCharacter(bytes));
  } catch (const console::FatalError& error) {
    if (error.number() == console::kFileNotFound) {
      return complain(fileName + ": Doesn't exist", console::kExitRefused);
    }
    // The system's reason where there is one ("HERO.vok: Is a directory"),
    // else the report's words.
    return complain(error.detail().empty()
                        ? fileName + ": " + std::string(console::errorText(error.number()))
                        : error.detail(),
                    console::kExitFatal);
  }
  if (const int cause = console::writeWhole(out, json); cause != 0) {
    return complain(console::outputFailureNote(cause), console::kExitFatal);
  }
  return console::kExitNormal;
}

}  // namespace sheetfix
