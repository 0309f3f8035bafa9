// The editor's existence test on Win32.
#include <windows.h>

#include <string>

#include "sheetfix/storage/existence.hpp"
#include "sheetfix/storage/windows_files.hpp"

namespace sheetfix {

using win32::failWith;
using win32::failWithReason;
using win32::kindOf;
using win32::kShareAll;
using win32::OwnedHandle;
using win32::wideName;

bool fileHasData(const std::string& name) {
  const std::wstring path = wideName(name);
  {
    const OwnedHandle created(CreateFileW(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created.valid()) failWith(GetLastError(), name);
    // A device or a pipe (NUL, CON, a named pipe) is no character file, and
    // reading one could wait for ever.
    const FileKind kind = kindOf(created.get(), 0);
    if (refusedAsCharacterFile(kind)) failWithReason(ERROR_NOT_READY, name, "not a disk file");
    if (kind != FileKind::Regular) failWithReason(ERROR_INVALID_NAME, name, "not a disk file");
  }
  // A read-only file is refused before any edit is typed, as a file the
  // user may not write is on POSIX (Wine running as root would let even
  // the append through).
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    failWith(ERROR_ACCESS_DENIED, name);
  const OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) failWith(GetLastError(), name);
  char first = 0;
  DWORD got = 0;
  if (!ReadFile(file.get(), &first, 1, &got, nullptr)) {
    const DWORD err = GetLastError();
    if (err != ERROR_HANDLE_EOF && err != ERROR_BROKEN_PIPE) failWith(err, name);
  }
  return got > 0;
}

void deleteFile(const std::string& name) {
  if (!DeleteFileW(wideName(name).c_str())) failWith(GetLastError(), name);
}

}  // namespace sheetfix
