// What the Win32 file code of storage/ shares: the file primitives
// (file_system_windows.cpp) and the existence test (existence_windows.cpp).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "console/platform/windows/wide_text.hpp"
#include "sheetfix/storage/file_system.hpp"

namespace sheetfix::win32 {

// A failure of the system on the file `name`, as console::FatalError: the
// fatal report's number for `code`, and the system's words or `reason`.
[[noreturn]] void failWith(DWORD code, const std::string& name, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE());
[[noreturn]] void failWithReason(DWORD code, const std::string& name, std::string_view reason,
                                 const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Names between code page 437 codes, as typed, and Windows: control codes
// stay themselves, so that Windows refuses them as it would; '?' for what
// the code page lacks.
inline std::wstring wideName(const std::string& name) { return console::wideFromCp437(name); }

// Closes on scope exit; CloseHandle errors matter only where the caller asks.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~OwnedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = INVALID_HANDLE_VALUE;
  }
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  // Hands the handle over to the caller.
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // Closes now; returns 0 or the error of a failed close.
  DWORD close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) ? 0 : GetLastError();
  }

 private:
  HANDLE handle_;
};

// What the open `file` is; `attributes` tells a folder from a file on a disk.
inline FileKind kindOf(HANDLE file, DWORD attributes) {
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    case FILE_TYPE_PIPE: return FileKind::Pipe;
    case FILE_TYPE_CHAR: return FileKind::Device;
    default: return FileKind::Other;
  }
}

inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace sheetfix::win32
