/*
 * Builds the whole JSON text in memory before a byte goes to `out`, so a load that fails leaves
 * `out` empty and gives only its line on `err`.
 */
#include "sheetfix/print.hpp"

#include <new>
#include <string>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "sheetfix/report.hpp"
#include "sheetfix/unattended_load.hpp"

namespace sheetfix {

int printCharacter(std::string_view programName, std::string_view typedName, std::FILE* out,
                   std::FILE* err) {
  const ErrorReport report(programName, err);
  const std::string fileName = characterFileName(typedName);
  const std::string quoted = console::quoteFileName(fileName);
  std::string json;
  try {
    // Only read: unlike the editor's existence test, nothing is created.
    LoadedCharacter loaded;
    if (const int status = loadUnattended(report, fileName, loaded, LoadMode::ReadOnly);
        status != console::kExitNormal) {
      return status;
    }
    // The note is a line on `err` whose returned status is dropped: the print goes on and can
    // still end with 0.
    if (!loaded.rollbackNote.empty()) {
      report.complain(quoted + ": " + loaded.rollbackNote, console::kExitNormal);
    }
    json = recordJson(loaded.record);
  } catch (const console::FatalError& error) {
    return report.failure(error, quoted);
  } catch (const std::bad_alloc&) {
    return report.outOfMemory(quoted);
  }
  // The result is the cause of the failure, 0 when all was written; the complaint is about the
  // output, so it does not name the character file.
  if (const int cause = console::writeWhole(out, json); cause != 0) {
    return report.complain(console::outputFailureNote(cause), console::kExitFatal);
  }
  return console::kExitNormal;
}

}  // namespace sheetfix
