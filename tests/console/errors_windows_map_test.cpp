/*
 * Runs a table of Windows error codes through the mapping to the program's own error numbers.
 * Several codes may share a number, as the four disk-full ones do, and codes with no closer match,
 * here 0 and 0xFFFFFFFF, must come out as kPathFileAccessError.
 */
#include "console/platform/windows/errors_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "console/core/errors.hpp"

namespace console {
namespace {

TEST(ErrorNumberFromWindowsErrorTest, FileAndDeviceErrorsGetTheirNearestNumber) {
  struct Case {
    std::uint32_t code;
    int number;
  };
  // The codes are written as plain numbers with their names beside them, so the table needs no
  // Windows header.
  const Case cases[] = {
      {2, kFileNotFound},          // ERROR_FILE_NOT_FOUND
      {3, kPathNotFound},          // ERROR_PATH_NOT_FOUND
      {267, kPathNotFound},        // ERROR_DIRECTORY
      {4, kTooManyFiles},          // ERROR_TOO_MANY_OPEN_FILES
      {5, kPermissionDenied},      // ERROR_ACCESS_DENIED
      {32, kPermissionDenied},     // ERROR_SHARING_VIOLATION
      {19, kPermissionDenied},     // ERROR_WRITE_PROTECT
      {8, kOutOfMemory},           // ERROR_NOT_ENOUGH_MEMORY
      {21, kDiskNotReady},         // ERROR_NOT_READY
      {231, kDiskNotReady},        // ERROR_PIPE_BUSY
      {23, kDiskMediaError},       // ERROR_CRC
      {31, kDeviceIoError},        // ERROR_GEN_FAILURE
      {112, kDiskFull},            // ERROR_DISK_FULL
      {39, kDiskFull},             // ERROR_HANDLE_DISK_FULL
      {1295, kDiskFull},           // ERROR_DISK_QUOTA_EXCEEDED
      {223, kDiskFull},            // ERROR_FILE_TOO_LARGE
      {123, kBadFileName},         // ERROR_INVALID_NAME
      {206, kBadFileName},         // ERROR_FILENAME_EXCED_RANGE
      {80, kPathFileAccessError},  // ERROR_FILE_EXISTS
      {0, kPathFileAccessError},
      {0xFFFFFFFFu, kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(errorNumberFromWindowsError(c.code), c.number);
    // A number errorText has no message for would show as "Unprintable error", so each mapped
    // number must have its own text.
    EXPECT_NE(errorText(c.number), "Unprintable error");
  }
}

}  // namespace
}  // namespace console
