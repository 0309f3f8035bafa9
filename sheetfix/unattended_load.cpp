/*
 * Loads a character file for a run without a screen and turns the outcome into an exit status. The
 * kind of the file is checked before the load opens it, and both refusals go through the report.
 */
#include "sheetfix/unattended_load.hpp"

#include <cerrno>

#include "console/core/errors.hpp"
#include "console/core/quoting.hpp"

namespace sheetfix {

int loadUnattended(const ErrorReport& report, const std::string& fileName, LoadedCharacter& loaded,
                   LoadMode mode, FileSystem& files) {
  const std::string quoted = console::quoteFileName(fileName);
  // A name that cannot be looked at is the load's to report.
  if (FileStatus status;
      !files.status(fileName, Links::Follow, status) && refusedAsCharacterFile(status.kind)) {
    // No seek was tried: ESPIPE only supplies the wording.
    return report.complain(quoted + ": " + console::systemReason(ESPIPE), console::kExitFatal);
  }
  const LoadResult result = loadCharacterFile(fileName, loaded, mode, {}, files);
  if (result == LoadResult::Loaded) return console::kExitNormal;
  return report.complain(quoted + ": " + std::string(refusalText(result)), console::kExitRefused);
}

}  // namespace sheetfix
