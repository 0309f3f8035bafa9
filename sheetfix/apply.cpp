#include "sheetfix/apply.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "sheetfix/platform.hpp"
#include "sheetfix/record/character_file.hpp"
#include "sheetfix/report.hpp"
#include "sheetfix/storage/save.hpp"
#include "sheetfix/storage/whole_file.hpp"
#include "sheetfix/unattended_load.hpp"
#ifdef SPT_HAVE_JSON
#include "sheetfix/dry_run.hpp"
#include "sheetfix/json/json_reader.hpp"
#endif

namespace sheetfix {
namespace {

// The line of a document longer than `limit`.
int refuseLonger(const ErrorReport& report, const std::string& documentLabel, std::uint64_t limit) {
  return report.complain(documentLabel + ": more than " + std::to_string(limit) +
                             " bytes, longer than any character's document; not read",
                         console::kExitRefused);
}

// Reads the document `documentName` ("-": `in`) into `document`, no more
// than `limit` bytes of it. Returns 0, else the status after the line on
// `report`.
int readDocument(const ErrorReport& report, std::string_view documentName,
                 const std::string& documentLabel, std::FILE* in, std::string& document,
                 std::uint64_t limit) {
  const auto readStream = [&](std::FILE* stream, std::string_view what) {
    readBinary(stream);
    switch (readDocumentStream(stream, limit, document)) {
      case DocumentRead::Whole: return console::kExitNormal;
      case DocumentRead::Longer: return refuseLonger(report, documentLabel, limit);
      case DocumentRead::Failed: break;
    }
    return report.complain(std::string(what) + console::systemReason(errno), console::kExitFatal);
  };
  if (documentName == "-") return readStream(in, "cannot read standard input: ");
  if (std::FILE* stream = openWaitedStream(documentName)) {
    const int status = readStream(stream, documentLabel + ": ");
    std::fclose(stream);
    return status;
  }
  if (errno != 0) {
    return report.complain(documentLabel + ": " + console::systemReason(errno),
                           console::kExitFatal);
  }
  // A file whose length is known is not read at all when it is too long.
  std::error_code unknown;
  if (const std::uintmax_t length = std::filesystem::file_size(std::string(documentName), unknown);
      !unknown && length > limit) {
    return refuseLonger(report, documentLabel, limit);
  }
  try {
    const std::vector<std::uint8_t> bytes = readWholeFile(std::string(documentName));
    if (bytes.size() > limit) return refuseLonger(report, documentLabel, limit);
    document.assign(bytes.begin(), bytes.end());
  } catch (const console::FatalError& error) {
    return report.failure(error, documentLabel);
  }
  return console::kExitNormal;
}

// NAME as --apply would load it first, before the document is read: a
// missing or unreadable file is said at once, not after a document that
// may be long in coming. Nothing is created or repaired.
int checkName(const ErrorReport& report, const std::string& fileName) {
  const std::string quoted = console::quoteFileName(fileName);
  try {
    LoadedCharacter loaded;
    return loadUnattended(report, fileName, loaded, LoadMode::ReadOnly);
  } catch (const console::FatalError& error) {
    return report.failure(error, quoted);
  } catch (const std::bad_alloc&) {
    return report.outOfMemory(quoted);
  }
}

}  // namespace

DocumentRead readDocumentStream(std::FILE* in, std::uint64_t limit, std::string& text) {
  char piece[65536];
  for (;;) {
    const std::size_t got = std::fread(piece, 1, sizeof piece, in);
    if (got == 0) return std::ferror(in) == 0 ? DocumentRead::Whole : DocumentRead::Failed;
    const auto* nul = static_cast<const char*>(std::memchr(piece, 0, got));
    const std::size_t kept = nul == nullptr ? got : static_cast<std::size_t>(nul - piece) + 1;
    if (text.size() + kept > limit) return DocumentRead::Longer;
    text.append(piece, kept);
    if (nul != nullptr) return DocumentRead::Whole;
  }
}

int refusedLines(std::string_view programName, const std::string& documentLabel,
                 const std::vector<std::string>& problems, std::FILE* err) {
  std::string lines;
  for (const std::string& problem : problems) {
    lines += std::string(programName) + ": " + documentLabel + ": " + problem + "\n";
  }
  console::writeWhole(err, lines);
  return problems.empty() ? console::kExitNormal : console::kExitRefused;
}

// Applies the document to `record`; each problem is a line on `err`.
int applyDocument(std::string_view programName, const std::string& documentLabel,
                  std::string_view document, CharacterRecord& record, std::FILE* err) {
#ifdef SPT_HAVE_JSON
  return refusedLines(programName, documentLabel, applyRecordJson(document, record), err);
#else
  (void)programName, (void)documentLabel, (void)document, (void)record, (void)err;
  return console::kExitFatal;
#endif
}

// Saves the record as the editor's run does; returns its status after any
// line on `report`.
int saveApplied(const ErrorReport& report, const std::string& quoted, LoadedCharacter& loaded,
                const BackupPolicy& backup) {
  if (!loaded.rollbackNote.empty())
    report.complain(quoted + ": " + loaded.rollbackNote, console::kExitNormal);
  const SaveResult saved = saveCharacterFile(loaded, backup);
  if (saved.outcome == SaveOutcome::ChangedSinceLoad) {
    return report.complain(quoted + ": " + std::string(kChangedSinceLoadNote),
                           console::kExitRefused);
  }
  // The save was past the point of no return when the end was asked for.
  if (saved.heldSignal != 0)
    report.complain(quoted + ": " + heldSignalNote(saved.heldSignal), console::kExitNormal);
  return console::kExitNormal;
}

bool applyAvailable() {
#ifdef SPT_HAVE_JSON
  return true;
#else
  return false;
#endif
}

namespace {

// A save that would refuse its backup's name is refused before anything is
// read; a dry run saves nothing, so has no backup to name.
int refuseBackupName(const ErrorReport& report, const std::string& fileName,
                     const BackupPolicy& backup, std::FILE* dryRun) {
  if (dryRun != nullptr) return console::kExitNormal;
  try {
    checkBackupName(fileName, backup);
  } catch (const console::FatalError& error) {
    return report.failure(error, console::quoteFileName(fileName));
  }
  return console::kExitNormal;
}

}  // namespace

int refuseWithoutJson(const ErrorReport& report) {
  return report.complain(
      "--apply is not in this build: it was built without the JSON parser "
      "(nlohmann-json3-dev)",
      console::kExitFatal);
}

int applyCharacter(std::string_view programName, std::string_view documentName,
                   std::string_view typedName, const BackupPolicy& backup, std::FILE* in,
                   std::FILE* err, std::FILE* dryRun) {
  const ErrorReport report(programName, err);
  if (!applyAvailable()) return refuseWithoutJson(report);
  if (const int status = refuseBackupName(report, characterFileName(typedName), backup, dryRun);
      status != console::kExitNormal) {
    return status;
  }
  if (const int status = checkName(report, characterFileName(typedName));
      status != console::kExitNormal) {
    return status;
  }
  const std::string documentLabel =
      documentName == "-" ? "standard input" : console::quoteFileName(documentName);
  std::string document;
  try {
    if (const int status =
            readDocument(report, documentName, documentLabel, in, document, longestRecordJson());
        status != console::kExitNormal) {
      return status;
    }
  } catch (const std::bad_alloc&) {
    return report.outOfMemory(documentLabel);
  }
  return applyToFile(
      programName, documentLabel,
      [&document](const CharacterRecord&, std::string& made) {
        made = std::move(document);
        return std::vector<std::string>{};
      },
      typedName, backup, err, dryRun);
}

int applyToFile(std::string_view programName, const std::string& documentLabel,
                const DocumentMaker& make, std::string_view typedName, const BackupPolicy& backup,
                std::FILE* err, std::FILE* dryRun) {
  const ErrorReport report(programName, err);
  if (!applyAvailable()) return refuseWithoutJson(report);
  const std::string fileName = characterFileName(typedName);
  const std::string quoted = console::quoteFileName(fileName);
  if (const int status = refuseBackupName(report, fileName, backup, dryRun);
      status != console::kExitNormal) {
    return status;
  }
  try {
    // The document is tried first on the file read as it stands, without
    // the existence test's creation or the repair of an interrupted save,
    // so a refused document leaves everything as it was. Then the editor's
    // load and save; a dry run stops at the first.
    LoadedCharacter loaded;
    std::string document;
    for (const LoadMode mode : {LoadMode::ReadOnly, LoadMode::Edit}) {
      loaded = LoadedCharacter{};
      if (const int status = loadUnattended(report, fileName, loaded, mode);
          status != console::kExitNormal) {
        return status;
      }
      if (mode == LoadMode::ReadOnly) {
        if (const int status =
                refusedLines(programName, documentLabel, make(loaded.record, document), err);
            status != console::kExitNormal) {
          return status;
        }
      }
      CharacterRecord edited = loaded.record;
      if (const int status = applyDocument(programName, documentLabel, document, edited, err);
          status != console::kExitNormal) {
        return status;
      }
#ifdef SPT_HAVE_JSON
      if (dryRun != nullptr) return showDryRun(report, loaded, edited, dryRun);
#endif
      loaded.record = std::move(edited);
    }
    return saveApplied(report, quoted, loaded, backup);
  } catch (const console::FatalError& error) {
    return report.failure(error, quoted);
  } catch (const std::bad_alloc&) {
    return report.outOfMemory(quoted);
  }
}

}  // namespace sheetfix
