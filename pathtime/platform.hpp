// What pathtime does differently on POSIX and on Windows: platform_posix.cpp
// or platform_windows.cpp, as CMake chooses.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pathtime {

// The examples of --help in the syntax of the shell at hand (on Windows
// that of Command Prompt and PowerShell, which have neither jq nor tail),
// one a line, and where the manual page is.
std::string_view usageExamples();
std::string_view manualPageName();

// Opens the file `name`, as the command line gives it, to read bytes;
// nullptr with errno set when it cannot. (On Windows the command line's
// names are code page 437 text, which fopen would take as the ANSI code
// page's.)
std::FILE* OpenForReading(const std::string& name);

// A name from the command line as UTF-8, for the JSON document: on POSIX
// the bytes as they are, each byte that is no part of well-formed UTF-8 as
// U+FFFD; on Windows the code page 437 codes' glyphs.
std::string NameAsUtf8(std::string_view name);

}  // namespace pathtime
