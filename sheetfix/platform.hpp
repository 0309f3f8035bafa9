// What sheetfix's modes do differently on POSIX and on Windows, beside the
// file-system primitives (storage/file_system.hpp) and the editor's
// (edit_platform.hpp): platform_posix.cpp or platform_windows.cpp, as
// CMake chooses.
#pragma once

#include <cstdio>
#include <string_view>

namespace sheetfix {

// Makes `stream` give its bytes as they are: Windows' C library would turn
// CR LF into LF and stop at Ctrl+Z. Nothing to do on POSIX.
void readBinary(std::FILE* stream);

// The file `name`, opened to be read as a stream where the file primitives
// would not wait for its data: on POSIX a pipe (a FIFO, `<(jq ...)`,
// /dev/stdin) or a terminal, whose open waits for a pipe's writer and each
// read for its data, as for standard input. nullptr with errno 0 for any
// other file (and every file on Windows), which the primitives read;
// nullptr with errno set when such a file cannot be opened.
std::FILE* openWaitedStream(std::string_view name);

// The examples of --help in the syntax of the shell at hand (on Windows
// that of Command Prompt and PowerShell, which have neither printf, jq nor
// <(...)), one a line, and where the manual page is.
std::string_view usageExamples();
std::string_view manualPageName();

}  // namespace sheetfix
