// What the modes without a screen (--print, --apply) say on standard
// error, and how they load a file: one line each, "sheetfix: WHAT", with
// the editor's words for the editor's refusals.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "console/core/errors.hpp"
#include "sheetfix/storage/save.hpp"

namespace sheetfix {

class ErrorReport {
 public:
  ErrorReport(std::string_view programName, std::FILE* err)
      : programName_(programName), err_(err) {}

  // "<program>: <what>" and a line end; returns `status`.
  int complain(std::string_view what, int status) const;
  // A failure of the system: its reason where the error has one ("HERO.vok:
  // Is a directory"), else `quotedName` and the report's words; status 2.
  int failure(const console::FatalError& error, const std::string& quotedName) const;
  // Memory ran out while working on `quotedName`; status 2.
  int outOfMemory(const std::string& quotedName) const;

 private:
  std::string_view programName_;
  std::FILE* err_;
};

// Loads the file `fileName` into `loaded` as `mode` says, for a mode
// without a screen. Returns 0 once loaded; else the status after one line
// on `report`: 1 for the editor's refusals ("HERO.vok: Doesn't exist"), 2
// for a pipe, refused at once as the editor refuses it (its open would wait
// for a writer). Failures of the system throw as loadCharacterFile's do.
int loadUnattended(const ErrorReport& report, const std::string& fileName, LoadedCharacter& loaded,
                   LoadMode mode, FileSystem& files = systemFileSystem());

}  // namespace sheetfix
