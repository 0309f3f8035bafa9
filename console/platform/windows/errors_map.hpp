// Win32 error codes (GetLastError) as the fatal report's error numbers, the
// counterpart of errorNumberFromErrno. Pure, so that it is built and tested
// on every platform.
#pragma once

#include <cstdint>

namespace console {

// The nearest error number for a failed file or console operation;
// "Path/File access error" for codes no closer number fits.
int errorNumberFromWindowsError(std::uint32_t code);

}  // namespace console
