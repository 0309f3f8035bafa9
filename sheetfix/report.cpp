#include "sheetfix/report.hpp"

#include <cerrno>

#include "console/cli.hpp"

namespace sheetfix {

int ErrorReport::complain(std::string_view what, int status) const {
  console::writeWhole(err_, std::string(programName_) + ": " + std::string(what) + "\n");
  return status;
}

int ErrorReport::failure(const console::FatalError& error, const std::string& quotedName) const {
  return complain(error.detail().empty()
                      ? quotedName + ": " + std::string(console::errorText(error.number()))
                      : error.detail(),
                  console::kExitFatal);
}

int ErrorReport::outOfMemory(const std::string& quotedName) const {
  return complain(quotedName + ": " + console::systemReason(ENOMEM), console::kExitFatal);
}

int loadUnattended(const ErrorReport& report, const std::string& fileName, LoadedCharacter& loaded,
                   LoadMode mode, FileSystem& files) {
  const std::string quoted = console::quoteFileName(fileName);
  // A name that cannot be looked at is the load's to report.
  if (FileStatus status;
      !files.status(fileName, Links::Follow, status) && refusedAsCharacterFile(status.kind)) {
    return report.complain(quoted + ": " + console::systemReason(ESPIPE), console::kExitFatal);
  }
  const LoadResult result = loadCharacterFile(fileName, loaded, mode, {}, files);
  if (result == LoadResult::Loaded) return console::kExitNormal;
  return report.complain(quoted + ": " + std::string(refusalText(result)), console::kExitRefused);
}

}  // namespace sheetfix
