// How the modes without a screen (--print, --apply, --set, --edit) load a
// file: as the editor does, with its refusals one line on standard error.
#pragma once

#include <string>

#include "sheetfix/report.hpp"
#include "sheetfix/storage/file_system.hpp"
#include "sheetfix/storage/save.hpp"

namespace sheetfix {

// Loads the file `fileName` into `loaded` as `mode` says, for a mode
// without a screen. Returns 0 once loaded; else the status after one line
// on `report`: 1 for the editor's refusals ("HERO.vok: Doesn't exist"), 2
// for a pipe, refused at once as the editor refuses it (its open would wait
// for a writer). Failures of the system throw as loadCharacterFile's do.
int loadUnattended(const ErrorReport& report, const std::string& fileName, LoadedCharacter& loaded,
                   LoadMode mode, FileSystem& files = systemFileSystem());

}  // namespace sheetfix
