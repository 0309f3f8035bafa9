#include "sheetfix/print.hpp"

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "sheetfix/record_json.hpp"
#include "sheetfix/save.hpp"

namespace sheetfix {

int printCharacter(std::string_view programName, std::string_view typedName, std::FILE* out,
                   std::FILE* err) {
  const std::string fileName = std::string(typedName) + ".vok";
  const std::string quoted = console::quoteFileName(fileName);
  const auto complain = [&](std::string_view what, int status) {
    console::writeWhole(err, std::string(programName) + ": " + std::string(what) + "\n");
    return status;
  };
  // A pipe's name would wait for a writer; the editor refuses it at once,
  // and so does this.
  std::error_code ignored;
  if (std::filesystem::is_fifo(std::filesystem::status(fileName, ignored))) {
    return complain(quoted + ": " + console::systemReason(ESPIPE), console::kExitFatal);
  }
  std::string json;
  try {
    // Only read: unlike the editor's existence test, nothing is created.
    LoadedCharacter loaded;
    switch (loadCharacterFile(fileName, loaded, LoadMode::ReadOnly)) {
      case LoadResult::Loaded: break;
      case LoadResult::Missing: return complain(quoted + ": Doesn't exist", console::kExitRefused);
      case LoadResult::IncorrectVersion:
        return complain(quoted + ": Incorrect version", console::kExitRefused);
    }
    json = recordJson(loaded.record);
  } catch (const console::FatalError& error) {
    // The system's reason where there is one ("HERO.vok: Is a directory"),
    // else the report's words.
    return complain(error.detail().empty()
                        ? quoted + ": " + std::string(console::errorText(error.number()))
                        : error.detail(),
                    console::kExitFatal);
  } catch (const std::bad_alloc&) {
    return complain(quoted + ": " + console::systemReason(ENOMEM), console::kExitFatal);
  }
  if (const int cause = console::writeWhole(out, json); cause != 0) {
    return complain(console::outputFailureNote(cause), console::kExitFatal);
  }
  return console::kExitNormal;
}

}  // namespace sheetfix
