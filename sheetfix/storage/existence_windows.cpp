// The editor's existence test on Win32.
#include <windows.h>

#include <string>

#include "sheetfix/storage/existence.hpp"
#include "sheetfix/storage/windows_files.hpp"

namespace sheetfix {

bool fileHasData(const std::string& name) {
  const std::wstring path = win32::wideName(name);
  {
    const win32::OwnedHandle created(CreateFileW(path.c_str(), FILE_APPEND_DATA, win32::kShareAll,
                                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                 nullptr));
    if (!created.valid()) win32::failWith(GetLastError(), name);
    // A device or a pipe (NUL, CON, a named pipe) is no character file, and
    // reading one could wait for ever.
    const FileKind kind = win32::kindOf(created.get(), 0);
    if (refusedAsCharacterFile(kind))
      win32::failWithReason(ERROR_NOT_READY, name, "not a disk file");
    if (kind != FileKind::Regular)
      win32::failWithReason(ERROR_INVALID_NAME, name, "not a disk file");
  }
  // A read-only file is refused before any edit is typed, as a file the
  // user may not write is on POSIX (Wine running as root would let even
  // the append through).
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    win32::failWith(ERROR_ACCESS_DENIED, name);
  const win32::OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, win32::kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) win32::failWith(GetLastError(), name);
  char first = 0;
  DWORD got = 0;
  if (!ReadFile(file.get(), &first, 1, &got, nullptr)) {
    const DWORD err = GetLastError();
    if (err != ERROR_HANDLE_EOF && err != ERROR_BROKEN_PIPE) win32::failWith(err, name);
  }
  return got > 0;
}

void deleteFile(const std::string& name) {
  if (!DeleteFileW(win32::wideName(name).c_str())) win32::failWith(GetLastError(), name);
}

}  // namespace sheetfix
