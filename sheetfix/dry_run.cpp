/*
 * Works out what a save would change by building the bytes it would leave and comparing both
 * states as decoded records. showDryRun reads the start of the file and hands it to dryRunLines,
 * which touches no file, then writes the resulting lines as one text.
 */
#include "sheetfix/dry_run.hpp"

#include <algorithm>

#include "console/cli.hpp"
#include "sheetfix/json/record_diff.hpp"
#include "sheetfix/storage/file_system.hpp"

namespace sheetfix {
namespace {

// Up to `count` bytes from the start of the file `name`.
std::vector<std::uint8_t> readStart(const std::string& name, std::size_t count,
                                    FileSystem& files = systemFileSystem()) {
  const auto failed = [&name](const Failure& failure) {
    throw console::FatalError(failure.number, console::CodeSite{__FILE__, __LINE__},
                              console::quoteFileName(name) + ": " + failure.reason);
  };
  FileSystem::Handle file = FileSystem::kNoHandle;
  if (Failure failure = files.open(name, Access::Read, file)) failed(failure);
  std::vector<std::uint8_t> bytes(count);
  std::size_t have = 0;
  Failure failure;
  // One read may bring fewer bytes than asked for, so the next goes on at offset `have`; a read of
  // zero bytes is the end of a file shorter than `count`.
  while (have < count) {
    std::size_t got = 0;
    failure = files.read(file, have, std::span(bytes).subspan(have), got);
    if (failure || got == 0) break;
    have += got;
  }
  // Closed before a failed read is raised, since the throw would leave the handle open.
  files.close(file);
  if (failure) failed(failure);
  bytes.resize(have);
  return bytes;
}

}  // namespace

std::vector<std::string> dryRunLines(std::span<const std::uint8_t> onDisk,
                                     const CharacterRecord& edited) {
  // The writer makes every save's fixed changes (clearedOnSave among them).
  const std::vector<std::uint8_t> after = overwrittenContent(writeCharacter(edited), onDisk);
  // The edited record is compared as it would be read back, so changes the save makes by itself
  // are listed too.
  std::vector<std::string> lines =
      recordDifferences(readStoredCharacter(onDisk), readStoredCharacter(after));
  // recordDifferences sees decoded records, not lengths, so growth gets a line of its own.
  if (after.size() != onDisk.size()) {
    lines.push_back("file length: " + std::to_string(onDisk.size()) + " -> " +
                    std::to_string(after.size()) + " bytes");
  }
  return lines;
}

int showDryRun(const ErrorReport& report, const LoadedCharacter& loaded,
               const CharacterRecord& edited, std::FILE* out) {
  // The bytes past both layouts are the same before and after.
  const std::size_t reach = std::max(layoutSize(loaded.record), layoutSize(edited));
  const std::vector<std::uint8_t> onDisk = readStart(loaded.name, reach);
  std::string text;
  for (const std::string& line : dryRunLines(onDisk, edited)) text += line + "\n";
  if (const int cause = console::writeWhole(out, text); cause != 0) {
    return report.complain(console::outputFailureNote(cause), console::kExitFatal);
  }
  return console::kExitNormal;
}

}  // namespace sheetfix
