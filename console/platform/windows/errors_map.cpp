#include "console/platform/windows/errors_map.hpp"

#include "console/core/errors.hpp"

namespace console {

int errorNumberFromWindowsError(std::uint32_t code) {
  // The codes as the Win32 headers define them (winerror.h).
  switch (code) {
    case 2:  // ERROR_FILE_NOT_FOUND
      return kFileNotFound;
    case 3:     // ERROR_PATH_NOT_FOUND
    case 15:    // ERROR_INVALID_DRIVE
    case 53:    // ERROR_BAD_NETPATH
    case 67:    // ERROR_BAD_NET_NAME
    case 267:   // ERROR_DIRECTORY: a folder in the name is a file
    case 1921:  // ERROR_CANT_RESOLVE_FILENAME: a loop of links
      return kPathNotFound;
    case 4:  // ERROR_TOO_MANY_OPEN_FILES
      return kTooManyFiles;
    case 5:     // ERROR_ACCESS_DENIED
    case 19:    // ERROR_WRITE_PROTECT
    case 32:    // ERROR_SHARING_VIOLATION
    case 33:    // ERROR_LOCK_VIOLATION
    case 1224:  // ERROR_USER_MAPPED_FILE
    case 1920:  // ERROR_CANT_ACCESS_FILE
      return kPermissionDenied;
    case 8:   // ERROR_NOT_ENOUGH_MEMORY
    case 14:  // ERROR_OUTOFMEMORY
      return kOutOfMemory;
    case 21:   // ERROR_NOT_READY
    case 55:   // ERROR_DEV_NOT_EXIST
    case 231:  // ERROR_PIPE_BUSY
      return kDiskNotReady;
    case 23:  // ERROR_CRC
    case 25:  // ERROR_SEEK
    case 27:  // ERROR_SECTOR_NOT_FOUND
      return kDiskMediaError;
    case 29:    // ERROR_WRITE_FAULT
    case 30:    // ERROR_READ_FAULT
    case 31:    // ERROR_GEN_FAILURE
    case 1117:  // ERROR_IO_DEVICE
      return kDeviceIoError;
    case 39:    // ERROR_HANDLE_DISK_FULL
    case 112:   // ERROR_DISK_FULL
    case 223:   // ERROR_FILE_TOO_LARGE
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED
      return kDiskFull;
    case 111:  // ERROR_BUFFER_OVERFLOW: a name too long
    case 123:  // ERROR_INVALID_NAME
    case 161:  // ERROR_BAD_PATHNAME
    case 206:  // ERROR_FILENAME_EXCED_RANGE
      return kBadFileName;
    default: return kPathFileAccessError;
  }
}

}  // namespace console
