// What the modes without a screen (--print, --apply) say on standard
// error: one line each, "sheetfix: WHAT", with the editor's words for the
// editor's refusals.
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

// What every mode says, after the file's quoted name and ": ", of a save
// that held a signal.
std::string heldSignalNote(int signal);

}  // namespace sheetfix
