// `sheetfix --apply FILE NAME`: the fields a JSON document names set in
// NAME.vok, loaded and saved as the editor loads and saves it, with nothing
// on the screen or on standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sheetfix/report.hpp"
#include "sheetfix/storage/backup.hpp"
#include "sheetfix/storage/save.hpp"

namespace sheetfix {

// Whether this build has --apply (the JSON library was there).
bool applyAvailable();

// Reads the document from `documentName` ("-": `in`) once `typedName` +
// ".vok" is found loadable, loads it as the editor does, applies the
// document (applyRecordJson),
// clears what every save clears and saves as the editor does, keeping a
// backup as `backup` asks. Every problem is one line on `err`, and then
// nothing is written or created: status 1 for a refused document, a
// missing or empty file ("Doesn't exist") or a wrong version ("Incorrect
// version"); status 2 for a document or file that cannot be read, a
// negative string length, a failed save, running out of memory, or a
// build without --apply. A document longer than longestRecordJson() is
// refused, status 1, as soon as that much has come.
// Returns 0 once saved. With `dryRun`, nothing is written or created: the
// lines of what the save would change go to `dryRun` (showDryRun).
int applyCharacter(std::string_view programName, std::string_view documentName,
                   std::string_view typedName, const BackupPolicy& backup, std::FILE* in,
                   std::FILE* err, std::FILE* dryRun = nullptr);

// How reading a document ended.
enum class DocumentRead : std::uint8_t {
  Whole,   // to its end, or to its first NUL
  Longer,  // more than the limit came: not read on
  Failed,  // a read failed (errno says why)
};

// Reads `in` onto `text` to its end, or to its first NUL, which it keeps as
// the text's last byte: no JSON text holds one, so what follows never
// counts, and an endless device of zeros ends at once. Stops as soon as
// more than `limit` bytes would be held.
DocumentRead readDocumentStream(std::FILE* in, std::uint64_t limit, std::string& text);

// The document to apply, made from the record as the file stands (--set
// builds it so). Returns the problems, each naming its JSON path.
using DocumentMaker =
    std::function<std::vector<std::string>(const CharacterRecord& loaded, std::string& document)>;

// applyCharacter once the document is read: the same loads, checks, save
// and statuses, problems as "<program>: <documentLabel>: <problem>".
int applyToFile(std::string_view programName, const std::string& documentLabel,
                const DocumentMaker& make, std::string_view typedName, const BackupPolicy& backup,
                std::FILE* err, std::FILE* dryRun = nullptr);

// The steps of applyToFile, for a mode that loads long before it saves
// (--edit). Each problem as one line on `err`; status 1 for any.
int refusedLines(std::string_view programName, const std::string& documentLabel,
                 const std::vector<std::string>& problems, std::FILE* err);
// Applies `document` to `record` (unchanged on a problem); status 1 for a
// refused document, 2 in a build without the parser.
int applyDocument(std::string_view programName, const std::string& documentLabel,
                  std::string_view document, CharacterRecord& record, std::FILE* err);
// Saves as the editor's run saves, against the file as `loaded` found it:
// status 1 when another program changed it since.
int saveApplied(const ErrorReport& report, const std::string& quoted, LoadedCharacter& loaded,
                const BackupPolicy& backup);
// The line and status 2 of a build without the JSON parser.
int refuseWithoutJson(const ErrorReport& report);

}  // namespace sheetfix
