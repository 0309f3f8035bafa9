// The file-system primitives on Win32: system calls and the mapping of
// their errors, nothing more.
//
// Names are held in code page 437, as typed; they become wide names
// through the same table the screen shows them with. Paths are made
// absolute (ReplaceFileW under Wine refuses relative names with
// ERROR_DIRECTORY).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "console/platform/windows/errors_map.hpp"
#include "console/platform/windows/wide_text.hpp"
#include "sheetfix/storage/file_system.hpp"
#include "sheetfix/storage/windows_files.hpp"

namespace sheetfix {
namespace {

std::string systemReasonFor(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? std::string(text, length)
                                                     : "system error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

Failure failure(DWORD code) {
  Fault fault = Fault::Other;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: fault = Fault::NotFound; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: fault = Fault::Exists; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: fault = Fault::Denied; break;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_TOO_MANY_LINKS:
    case ERROR_NOT_SAME_DEVICE: fault = Fault::Unsupported; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT: fault = Fault::Busy; break;
    default: break;
  }
  return {fault, console::errorNumberFromWindowsError(code), systemReasonFor(code)};
}

Failure lastFailure() { return failure(GetLastError()); }

}  // namespace

[[noreturn]] void win32::failWith(DWORD code, const std::string& name, const char* file, int line) {
  throw console::FatalError(console::errorNumberFromWindowsError(code),
                            console::CodeSite{file, line},
                            console::quoteFileName(name) + ": " + systemReasonFor(code));
}

[[noreturn]] void win32::failWithReason(DWORD code, const std::string& name,
                                        std::string_view reason, const char* file, int line) {
  throw console::FatalError(console::errorNumberFromWindowsError(code),
                            console::CodeSite{file, line},
                            console::quoteFileName(name) + ": " + std::string(reason));
}

namespace {

using win32::failWith;
using win32::failWithReason;
using win32::kindOf;
using win32::kShareAll;
using win32::OwnedHandle;
using win32::wideName;

// Names from Windows to code page 437 codes, as wideName makes them.
std::string cp437Name(const std::wstring& wide) { return console::cp437FromWide(wide); }

std::optional<std::wstring> fullPath(const std::wstring& name) {
  const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring path(needed, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), needed, path.data(), nullptr);
  if (length == 0 || length >= needed) return std::nullopt;
  path.resize(length);
  return path;
}

// The byte a save's lock covers (LockFileEx takes offsets past the end).
constexpr std::uint64_t kLockByte = std::uint64_t{1} << 62;

OwnedHandle openFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                     DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return OwnedHandle(
      CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
}

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

std::int64_t nanoseconds(LARGE_INTEGER time) { return time.QuadPart * 100; }

Failure statusOf(HANDLE file, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return lastFailure();
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) basic = {};
  status.stamp.device = information.dwVolumeSerialNumber;
  status.stamp.inode =
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  status.stamp.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  status.stamp.modified = nanoseconds(basic.LastWriteTime);
  status.stamp.changed = nanoseconds(basic.ChangeTime);
  status.links = information.nNumberOfLinks;
  status.kind = kindOf(file, information.dwFileAttributes);
  status.readOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return {};
}

std::wstring finalPath(HANDLE file, const std::wstring& fallback) {
  const DWORD needed =
      GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (needed == 0) return fallback;
  std::wstring path(needed, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(file, path.data(), needed, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= needed) return fallback;
  path.resize(length);
  return path;
}

std::wstring folderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::vector<std::wstring> folderEntries(const std::wstring& folder, const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.emplace_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

class WindowsFileSystem final : public FileSystem {
 public:
  Failure resolve(const std::string& name, std::string& target) override {
    std::optional<std::wstring> path = fullPath(wideName(name));
    if (!path) return lastFailure();
    const OwnedHandle file = openFile(*path, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING);
    if (!file.valid()) return lastFailure();
    // Through a symbolic link the file it points to is the one saved.
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      *path = finalPath(file.get(), *path);
    // The letter case the folder holds, so a save under another case keeps
    // the file's own name.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(path->c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      *path = folderOf(*path) + L"\\" + found.cFileName;
    }
    target = cp437Name(*path);
    return {};
  }

  Failure status(const std::string& path, Links links, FileStatus& status) override {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const OwnedHandle file =
        openFile(wideName(path), FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, flags);
    if (!file.valid()) return lastFailure();
    return statusOf(file.get(), status);
  }

  Failure list(const std::string& folder, std::vector<std::string>& names) override {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((wideName(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return lastFailure();
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(cp437Name(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return {};
  }

  Failure open(const std::string& path, Access access, Handle& file) override {
    const std::wstring wide = wideName(path);
    OwnedHandle opened = access == Access::ReadWrite
                             ? openFile(wide, GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING)
                             : openFile(wide, GENERIC_READ, kShareAll, OPEN_EXISTING);
    if (!opened.valid()) return lastFailure();
    file = keep(std::move(opened), wide);
    return {};
  }

  void close(Handle file) override { open_.erase(file); }

  Failure lock(Handle file, LockKind kind) override {
    // One byte far past any data: Windows' locks forbid others to read and
    // write what they cover, and this one must only keep saves apart.
    OVERLAPPED position = at(kLockByte);
    const DWORD flags = kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    return LockFileEx(handle(file), flags, 0, 1, 0, &position) ? Failure{} : lastFailure();
  }

  Failure status(Handle file, FileStatus& status) override {
    return statusOf(handle(file), status);
  }

  Failure read(Handle file, std::uint64_t offset, std::span<std::uint8_t> into,
               std::size_t& got) override {
    OVERLAPPED position = at(offset);
    DWORD read = 0;
    // ReadFile takes a DWORD: 1 MiB at most keeps any span within it, and a
    // short read is allowed, as POSIX read's is; the caller reads on.
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1 << 20));
    got = 0;
    if (!ReadFile(handle(file), into.data(), ask, &read, &position)) {
      const DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return {};
      return failure(err);
    }
    got = read;
    return {};
  }

  Failure write(Handle file, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      OVERLAPPED position = at(offset + done);
      DWORD put = 0;
      // WriteFile takes a DWORD: pieces of 1 MiB keep any length within it.
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
      if (!WriteFile(handle(file), bytes.data() + done, ask, &put, &position)) return lastFailure();
      if (put == 0) return failure(ERROR_WRITE_FAULT);
      done += put;
    }
    return {};
  }

  Failure truncate(Handle file, std::uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(handle(file), FileEndOfFileInfo, &end, sizeof end)
               ? Failure{}
               : lastFailure();
  }

  Failure flush(Handle file) override {
    return FlushFileBuffers(handle(file)) ? Failure{} : lastFailure();
  }

  Failure copyMetadata(Handle from, Handle to) override {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle(from), FileBasicInfo, &basic, sizeof basic))
      return lastFailure();
    // Hidden, system, archive and the rest; read-only is refused at the
    // load, and the times are the new file's own (zero: unchanged).
    FILE_BASIC_INFO kept{};
    kept.FileAttributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (kept.FileAttributes == 0) kept.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle(to), FileBasicInfo, &kept, sizeof kept)
               ? Failure{}
               : lastFailure();
  }

  Failure createTemporary(const std::string& path, Handle& file, bool& named) override {
    const std::wstring wide = wideName(path);
    // Not shared for deletion: a live save's temporary cannot be removed
    // as a leftover.
    OwnedHandle created =
        openFile(wide, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW);
    if (!created.valid()) return lastFailure();
    file = keep(std::move(created), wide);
    named = true;
    return {};
  }

  Failure nameTemporary(Handle) override { return {}; }

  Failure link(Handle file, const std::string& path) override {
    return CreateHardLinkW(wideName(path).c_str(), open_.at(file).path.c_str(), nullptr)
               ? Failure{}
               : lastFailure();
  }

  Failure rename(const std::string& from, const std::string& to) override {
    const std::wstring source = wideName(from);
    const std::wstring replaced = wideName(to);
    // Windows moves no file that this program holds open without sharing
    // its removal, and replaces none held open at all.
    for (auto& [id, entry] : open_) {
      if (entry.path == source || entry.path == replaced) entry.handle.close();
    }
    if (GetFileAttributesW(replaced.c_str()) == INVALID_FILE_ATTRIBUTES)
      return moveOver(source, replaced);
    // A file someone holds open without sharing its removal cannot be
    // replaced; asked first, ReplaceFileW is not even tried.
    if (const OwnedHandle probe = openFile(replaced, DELETE, kShareAll, OPEN_EXISTING);
        !probe.valid()) {
      return lastFailure();
    }
    // ReplaceFileW keeps the replaced file's attributes and ACL. Refused,
    // it can leave a file of its own ("rf*.tmp" under Wine) in the folder;
    // whatever of that kind was not there before goes.
    const std::wstring folder = folderOf(replaced);
    const std::vector<std::wstring> before = folderEntries(folder, L"*.tmp");
    if (ReplaceFileW(replaced.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
      return {};
    }
    const DWORD err = GetLastError();
    if (GetFileAttributesW(replaced.c_str()) != INVALID_FILE_ATTRIBUTES) {
      for (const std::wstring& entry : folderEntries(folder, L"*.tmp")) {
        if (std::find(before.begin(), before.end(), entry) == before.end())
          DeleteFileW((folder + L"\\" + entry).c_str());
      }
    }
    const Failure refused = failure(err);
    // Both names are as they were for the others; a move may still work.
    if (refused.fault == Fault::Busy || refused.fault == Fault::Denied) return refused;
    return moveOver(source, replaced);
  }

  Failure remove(const std::string& path) override {
    return DeleteFileW(wideName(path).c_str()) ? Failure{} : lastFailure();
  }

  Failure removeIfAbandoned(const std::string& path) override {
    DeleteFileW(wideName(path).c_str());  // refused while a live save holds it
    return {};
  }

  // Names are durable once the moves that make them are (write-through).
  Failure syncFolder(const std::string&) override { return {}; }

 private:
  struct Entry {
    OwnedHandle handle;
    std::wstring path;
  };

  static Failure moveOver(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? Failure{}
               : lastFailure();
  }

  Handle keep(OwnedHandle handle, std::wstring path) {
    const Handle id = next_++;
    open_.emplace(id, Entry{std::move(handle), std::move(path)});
    return id;
  }
  HANDLE handle(Handle file) const { return open_.at(file).handle.get(); }

  std::map<Handle, Entry> open_;
  Handle next_ = 1;
};

}  // namespace

FileSystem& systemFileSystem() {
  static WindowsFileSystem files;
  return files;
}

std::string_view pathSeparators() { return "/\\"; }
}  // namespace sheetfix
