// The editor's existence test: existence_posix.cpp or existence_windows.cpp,
// as CMake chooses. (The load and the save are save.hpp's.)
// Every failure throws console::FatalError with the system's error mapped
// by errorNumberFromErrno (or errorNumberFromWindowsError), so the report
// names it ("Permission denied", "Disk full", ...).
#pragma once

#include <string>

namespace sheetfix {

// The existence test: opening for appending creates the file if it is
// missing; the file is closed and opened again for reading. True when there
// is data to read.
bool fileHasData(const std::string& name);

// Deletes the name. Through a symbolic link the file it leads to goes too,
// but only when the last existence test created it and it is still empty.
void deleteFile(const std::string& name);

}  // namespace sheetfix
