// What pathtime does differently on POSIX and on Windows: platform_posix.cpp
// or platform_windows.cpp, as CMake chooses.
#pragma once

#include <string_view>

namespace pathtime {

// The examples of --help in the syntax of the shell at hand (on Windows
// that of Command Prompt and PowerShell, which have neither jq nor tail),
// one a line, and where the manual page is.
std::string_view usageExamples();
std::string_view manualPageName();

}  // namespace pathtime
