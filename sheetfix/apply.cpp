#include "sheetfix/apply.hpp"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "sheetfix/character_file.hpp"
#include "sheetfix/file_access.hpp"
#include "sheetfix/save.hpp"
#ifdef SPT_HAVE_JSON
#include "sheetfix/record_apply.hpp"
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace sheetfix {
namespace {

// The whole of standard input, as bytes.
bool readStream(std::FILE* in, std::string& text) {
#ifdef _WIN32
  _setmode(_fileno(in), _O_BINARY);
#endif
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
  return std::ferror(in) == 0;
}

// A document that is a pipe (a FIFO, `<(jq ...)`, /dev/stdin) or a terminal,
// opened to be read as a stream: the open waits for a pipe's writer and
// each read for its data, as for standard input, where the file primitives
// would not wait. nullptr with errno 0 for any other file, which those read.
std::FILE* waitedStream([[maybe_unused]] std::string_view name) {
  errno = 0;
#ifndef _WIN32
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(name, ignored);
  if (status.type() == std::filesystem::file_type::fifo ||
      status.type() == std::filesystem::file_type::character) {
    std::FILE* stream = nullptr;
    do {
      errno = 0;
      stream = std::fopen(std::string(name).c_str(), "rb");
    } while (stream == nullptr && errno == EINTR);
    if (stream == nullptr && errno == 0) errno = EIO;
    return stream;
  }
#endif
  return nullptr;
}

// Applies the document to `record`; each problem is a line on `err`.
int applyDocument(std::string_view programName, const std::string& documentLabel,
                  const std::string& document, CharacterRecord& record, std::FILE* err) {
#ifdef SPT_HAVE_JSON
  const std::vector<std::string> problems = applyRecordJson(document, record);
  if (problems.empty()) return console::kExitNormal;
  std::string lines;
  for (const std::string& problem : problems) {
    lines += std::string(programName) + ": " + documentLabel + ": " + problem + "\n";
  }
  console::writeWhole(err, lines);
  return console::kExitRefused;
#else
  (void)programName, (void)documentLabel, (void)document, (void)record, (void)err;
  return console::kExitFatal;
#endif
}

}  // namespace

bool applyAvailable() {
#ifdef SPT_HAVE_JSON
  return true;
#else
  return false;
#endif
}

int applyCharacter(std::string_view programName, std::string_view documentName,
                   std::string_view typedName, const BackupPolicy& backup, std::FILE* in,
                   std::FILE* err) {
  const auto complain = [&](std::string_view what, int status) {
    console::writeWhole(err, std::string(programName) + ": " + std::string(what) + "\n");
    return status;
  };
  const auto failure = [&](const console::FatalError& error, const std::string& name) {
    // The system's reason where there is one, else the report's words.
    return complain(error.detail().empty()
                        ? name + ": " + std::string(console::errorText(error.number()))
                        : error.detail(),
                    console::kExitFatal);
  };
  if (!applyAvailable()) {
    return complain(
        "--apply is not in this build: it was built without the JSON parser "
        "(nlohmann-json3-dev)",
        console::kExitFatal);
  }

  const bool fromInput = documentName == "-";
  const std::string documentLabel =
      fromInput ? "standard input" : console::quoteFileName(documentName);
  std::string document;
  if (fromInput) {
    if (!readStream(in, document)) {
      return complain("cannot read standard input: " + console::systemReason(errno),
                      console::kExitFatal);
    }
  } else if (std::FILE* stream = waitedStream(documentName)) {
    const bool read = readStream(stream, document);
    const int reason = errno;
    std::fclose(stream);
    if (!read) {
      return complain(documentLabel + ": " + console::systemReason(reason), console::kExitFatal);
    }
  } else if (errno != 0) {
    return complain(documentLabel + ": " + console::systemReason(errno), console::kExitFatal);
  } else {
    try {
      const std::vector<std::uint8_t> bytes = readWholeFile(std::string(documentName));
      document.assign(bytes.begin(), bytes.end());
    } catch (const console::FatalError& error) {
      return failure(error, documentLabel);
    }
  }

  const std::string fileName = std::string(typedName) + ".vok";
  const std::string quoted = console::quoteFileName(fileName);
  // A pipe's name would wait for a writer; the editor refuses it at once,
  // and so does this.
  std::error_code ignored;
  if (std::filesystem::is_fifo(std::filesystem::status(fileName, ignored))) {
    return complain(quoted + ": " + console::systemReason(ESPIPE), console::kExitFatal);
  }
  try {
    // The document is tried first on the file read as it stands, without
    // the existence test's creation or the repair of an interrupted save,
    // so a refused document leaves everything as it was. Then the editor's
    // load and save.
    LoadedCharacter loaded;
    for (const LoadMode mode : {LoadMode::ReadOnly, LoadMode::Edit}) {
      loaded = LoadedCharacter{};
      switch (loadCharacterFile(fileName, loaded, mode)) {
        case LoadResult::Loaded: break;
        case LoadResult::Missing:
          return complain(quoted + ": Doesn't exist", console::kExitRefused);
        case LoadResult::IncorrectVersion:
          return complain(quoted + ": Incorrect version", console::kExitRefused);
      }
      if (const int status =
              applyDocument(programName, documentLabel, document, loaded.record, err);
          status != console::kExitNormal) {
        return status;
      }
    }
    if (loaded.rolledBack) {
      complain(quoted + ": an interrupted save was undone; the file is as it was before it",
               console::kExitNormal);
    }
    // What the editor's run does before every save.
    loaded.record.clearedOnSave = 0;
    const SaveResult saved = saveCharacterFile(loaded, backup);
    if (saved.outcome == SaveOutcome::ChangedSinceLoad) {
      return complain(quoted + ": changed by another program since it was loaded; not saved",
                      console::kExitRefused);
    }
    if (saved.heldSignal != 0) {
      // The save was past the point of no return when the end was asked for.
      complain(quoted + ": saved; the end (" + console::signalName(saved.heldSignal) +
                   ") came while saving and waited for it",
               console::kExitNormal);
    }
  } catch (const console::FatalError& error) {
    return failure(error, quoted);
  } catch (const std::bad_alloc&) {
    return complain(quoted + ": " + console::systemReason(ENOMEM), console::kExitFatal);
  }
  return console::kExitNormal;
}

}  // namespace sheetfix
