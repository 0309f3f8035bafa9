/*
 * Loads a character file into a record and writes one back. A load reads the four version bytes
 * first and goes on to the rest only if they match, calling versionAccepted in between.
 */
#include "sheetfix/save.hpp"

#include <cstdint>
#include <vector>

#include "console/errors.hpp"
#include "sheetfix/file_access.hpp"

namespace sheetfix {
namespace {

constexpr std::size_t kVersionBytes = 4;

}  // namespace

LoadResult loadCharacterFile(const std::string& name, LoadedCharacter& loaded, LoadMode,
                             const std::function<void()>& versionAccepted) {
  std::vector<std::uint8_t> bytes;
  try {
    InputFile file(name);
    file.read(bytes, kVersionBytes);
    // An empty file counts as missing, and this test must come before readVersion, which needs the
    // bytes.
    if (bytes.empty()) return LoadResult::Missing;
    if (readVersion(bytes) != kVersion) return LoadResult::IncorrectVersion;
    if (versionAccepted) versionAccepted();
    file.readToEnd(bytes);
  } catch (const console::FatalError& error) {
    // Only a file that is not there becomes a result; other failures go on to the caller.
    if (error.number() == console::kFileNotFound) return LoadResult::Missing;
    throw;
  }
  loaded.name = name;
  loaded.record = readCharacter(bytes);
  loaded.rolledBack = false;
  return LoadResult::Loaded;
}

SaveResult saveCharacterFile(const LoadedCharacter& loaded, const BackupPolicy& backup) {
  const SaveMethod method = saveFile(loaded.name, writeCharacter(loaded.record), backup);
  return {method == SaveMethod::Replaced ? SaveOutcome::Replaced : SaveOutcome::InPlace, 0};
}

}  // namespace sheetfix
