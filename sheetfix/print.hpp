// `sheetfix --print NAME`: the whole record of NAME.vok as JSON on standard
// output, read as the editor reads it, with nothing written, created or
// deleted.
#pragma once

#include <cstdio>
#include <string_view>

namespace sheetfix {

// Loads `typedName` + ".vok" as the editor does (the version test, a file
// cut short read as the editor reads it) and writes recordJson of it to
// `out`. A missing or empty file ("Doesn't exist") and a wrong version
// ("Incorrect version") are one line on `err` and status 1; any other
// failure (a file that cannot be read, a negative string length, an
// unwritable `out`) is one line on `err` and status 2. Returns 0 otherwise.
int printCharacter(std::string_view programName, std::string_view typedName, std::FILE* out,
                   std::FILE* err);

}  // namespace sheetfix
