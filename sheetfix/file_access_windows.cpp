// The editor's file operations on Win32, with the guarantees of the POSIX
// ones: a save replaces the file with a complete new one where it can, and
// writes in place with undo where it cannot; either way a failure leaves the
// file byte-identical and no temporary beside it.
//
// Names are typed in code page 437; they become wide names through the same
// table the screen shows them with, and are made absolute first (ReplaceFileW
// under Wine refuses relative names with ERROR_DIRECTORY).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.hpp"
#include "console/errors.hpp"
#include "console/errors_windows_map.hpp"
#include "console/terminal_windows.hpp"
#include "sheetfix/file_access.hpp"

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

// Every failure ends here: the Win32 error's number, and the file it
// concerns, named as the user typed it.
[[noreturn]] void failWith(DWORD code, const std::string& name, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE()) {
  throw console::FatalError(console::errorNumberFromWindowsError(code),
                            console::CodeSite{file, line}, name + ": " + systemReasonFor(code));
}

[[noreturn]] void failWithReason(DWORD code, const std::string& name, std::string_view reason,
                                 const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  throw console::FatalError(console::errorNumberFromWindowsError(code),
                            console::CodeSite{file, line}, name + ": " + std::string(reason));
}

// ---------------------------------------------------------------------------
// Names.

std::wstring wideFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// A typed name as Windows names it: code page 437 above ASCII; control
// codes stay themselves, so that Windows refuses them as it would.
std::wstring wideName(const std::string& name) {
  std::string utf8;
  for (const char c : name) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code < 0x80) {
      utf8 += c;
    } else {
      utf8 += console::cp437Utf8(code);
    }
  }
  return wideFromUtf8(utf8);
}

// A name from Windows in code page 437; '?' for what it lacks.
std::string cp437Name(const std::wstring& wide) {
  std::string name;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char16_t>(wide[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(wide[i + 1]) - 0xDC00u);
      ++i;
    }
    if (c < 0x80) {
      name += static_cast<char>(c);
    } else if (const std::optional<std::uint8_t> code = console::unicodeToCp437(c)) {
      name += static_cast<char>(*code);
    } else {
      name += '?';
    }
  }
  return name;
}

std::wstring fullPath(const std::wstring& name, const std::string& shown) {
  const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) failWith(GetLastError(), shown);
  std::wstring path(needed, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), needed, path.data(), nullptr);
  if (length == 0 || length >= needed) failWith(GetLastError(), shown);
  path.resize(length);
  return path;
}

std::wstring folderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::wstring baseNameOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------------------------
// Handles and their I/O.

// Closes on scope exit; CloseHandle errors matter only where the caller asks.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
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

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Handle openFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return Handle(CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
}

Handle openOrFail(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                  const std::string& shown) {
  Handle file = openFile(path, access, share, disposition);
  if (!file.valid()) failWith(GetLastError(), shown);
  return file;
}

constexpr DWORD kChunk = 1 << 16;

// Reads from the handle's position until `count` bytes or the end; returns
// the error of a failure, or 0. Through a bounded buffer, so `bytes` grows
// only by what was read.
DWORD readInto(HANDLE file, std::vector<std::uint8_t>& bytes, std::size_t count) {
  std::vector<std::uint8_t> buffer(kChunk);
  std::size_t wanted = count;
  while (wanted > 0) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(wanted, kChunk));
    if (!ReadFile(file, buffer.data(), ask, &got, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) break;
      return err;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer.data(), buffer.data() + got);
    wanted -= got;
  }
  return 0;
}

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// Writes all of `bytes` at `offset`; returns the error of a failure, or 0.
DWORD writeAt(HANDLE file, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED position = at(offset + done);
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kChunk));
    if (!WriteFile(file, bytes.data() + done, ask, &put, &position)) return GetLastError();
    if (put == 0) return ERROR_WRITE_FAULT;
    done += put;
  }
  return 0;
}

// Copies everything of `from` from `offset` on to the same offset of `to`,
// through a bounded buffer, so a large file never sits in memory.
DWORD copyFrom(HANDLE from, HANDLE to, std::uint64_t offset) {
  std::vector<std::uint8_t> buffer(kChunk);
  for (;;) {
    OVERLAPPED position = at(offset);
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), kChunk, &got, &position)) {
      const DWORD err = GetLastError();
      if (err == ERROR_HANDLE_EOF) return 0;
      return err;
    }
    if (got == 0) return 0;
    if (const DWORD err = writeAt(to, {buffer.data(), got}, offset); err != 0) return err;
    offset += got;
  }
}

DWORD flushFile(HANDLE file) { return FlushFileBuffers(file) ? 0 : GetLastError(); }

std::optional<std::uint64_t> sizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

// ---------------------------------------------------------------------------
// Temporaries.

// Temporaries of a save are named ".NAME.saving-XXXXXX" beside the file. A
// live save keeps its temporary open without sharing it for deletion; one
// that can be deleted was left by a save that was killed, and the next save
// of the same file removes it.
constexpr std::wstring_view kTemporaryMark = L".saving-";
constexpr std::size_t kTemporaryRandom = 6;

std::wstring temporaryPrefix(const std::wstring& baseName) {
  return L"." + baseName + std::wstring(kTemporaryMark);
}

std::wstring randomTemporaryName(const std::wstring& folder, const std::wstring& baseName) {
  static constexpr std::wstring_view kLetters =
      L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::wstring name = folder + L"\\" + temporaryPrefix(baseName);
  for (std::size_t k = 0; k < kTemporaryRandom; ++k) name += kLetters[pick(random)];
  return name;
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

void removeLeftoverTemporaries(const std::wstring& folder, const std::wstring& baseName) {
  const std::wstring prefix = temporaryPrefix(baseName);
  for (const std::wstring& entry : folderEntries(folder, prefix + L"*")) {
    if (entry.size() != prefix.size() + kTemporaryRandom ||
        entry.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    DeleteFileW((folder + L"\\" + entry).c_str());  // refused while a live save holds it
  }
}

// A new file beside the one saved, removed when this goes away unless
// placed.
class Temporary {
 public:
  // nullopt where the folder allows no new file: the caller writes in place.
  static std::optional<Temporary> create(const std::wstring& folder, const std::wstring& baseName,
                                         const std::string& shown) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      Temporary made(randomTemporaryName(folder, baseName));
      made.file_ = openFile(made.path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
      if (made.file_.valid()) return made;
      made.path_.clear();
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
      if (err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT) return std::nullopt;
      failWith(err, shown);
    }
    failWith(ERROR_FILE_EXISTS, shown);
  }

  Temporary(Temporary&& other) noexcept
      : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)) {}
  Temporary& operator=(Temporary&&) = delete;
  ~Temporary() { discard(); }

  HANDLE handle() const { return file_.get(); }
  const std::wstring& path() const { return path_; }
  // Closes it, keeping the name; the error of a failed close, or 0.
  DWORD close() { return file_.valid() ? file_.close() : 0; }
  // It is placed: nothing left to remove.
  void placed() { path_.clear(); }
  // Removes it now (closing it first), whatever became of it.
  void discard() {
    if (file_.valid()) file_.close();
    if (!path_.empty()) DeleteFileW(path_.c_str());
    path_.clear();
  }

 private:
  explicit Temporary(std::wstring path) : path_(std::move(path)) {}

  std::wstring path_;  // empty once placed
  Handle file_;
};

// ---------------------------------------------------------------------------
// The save's parts.

// The file as the save finds it: the name it finally points to, open for
// reading, and what Windows says of it.
struct OldFile {
  std::wstring target;
  std::wstring folder;
  Handle file;
  DWORD type = FILE_TYPE_UNKNOWN;
  BY_HANDLE_FILE_INFORMATION information{};
};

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

// nullopt where the name leads to no file (gone since the load).
std::optional<OldFile> findOldFile(const std::wstring& path, const std::string& shown) {
  OldFile old;
  old.file = openFile(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
  if (!old.file.valid()) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return std::nullopt;
    failWith(err, shown);
  }
  old.type = GetFileType(old.file.get());
  old.target = path;
  if (old.type == FILE_TYPE_DISK) {
    if (!GetFileInformationByHandle(old.file.get(), &old.information))
      failWith(GetLastError(), shown);
    // Through a symbolic link the file it points to is the one replaced.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      old.target = finalPath(old.file.get(), path);
    }
  }
  old.folder = folderOf(old.target);
  return old;
}

bool isReadOnly(const OldFile& old) {
  return (old.information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A replacement is possible only for a disk file with a single name (a
// replace would leave its other names on the old content).
bool mayReplace(const OldFile& old) {
  return old.type == FILE_TYPE_DISK && old.information.nNumberOfLinks == 1;
}

// Writes `layout` over `path` from byte 0. A failed write puts the
// overwritten bytes back and cuts the file to its old size, so the file
// stays byte-identical.
void writeInPlace(const std::wstring& path, std::span<const std::uint8_t> layout,
                  const std::string& shown) {
  Handle file = openOrFail(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           OPEN_ALWAYS, shown);
  const bool disk = GetFileType(file.get()) == FILE_TYPE_DISK;
  // What the write will cover, kept to put back if it fails half-way.
  std::vector<std::uint8_t> overwritten;
  std::optional<std::uint64_t> before;
  if (disk) {
    if (const DWORD err = readInto(file.get(), overwritten, layout.size()); err != 0)
      failWith(err, shown);
    before = sizeOf(file.get());
    if (!before) failWith(GetLastError(), shown);
  }

  DWORD err = writeAt(file.get(), layout, 0);
  if (err == 0 && disk) err = flushFile(file.get());
  if (err == 0) err = file.close();
  if (err == 0) return;

  if (file.valid() && disk) {
    writeAt(file.get(), overwritten, 0);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(*before);
    if (SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN)) SetEndOfFile(file.get());
    flushFile(file.get());
  }
  failWith(err, shown);
}

// Gives `temporary` the new content: the layout, then the old bytes past
// it, streamed from the old file; flushed and closed.
void fillReplacement(Temporary& temporary, const OldFile& old, std::span<const std::uint8_t> layout,
                     const std::string& shown) {
  DWORD err = writeAt(temporary.handle(), layout, 0);
  const std::optional<std::uint64_t> oldSize = sizeOf(old.file.get());
  if (err == 0 && !oldSize) err = GetLastError();
  if (err == 0 && layout.size() < *oldSize)
    err = copyFrom(old.file.get(), temporary.handle(), layout.size());
  if (err == 0) err = flushFile(temporary.handle());
  if (err == 0) err = temporary.close();
  if (err != 0) failWith(err, shown);
}

// The backup a save keeps: where, and how it is shown in a report.
struct BackupPlace {
  std::wstring path;
  std::string shown;
};

std::optional<BackupPlace> backupPlace(const std::string& name, const OldFile& old,
                                       const BackupPolicy& policy) {
  if (policy.control == BackupControl::None) return std::nullopt;
  const std::string base = cp437Name(baseNameOf(old.target));
  std::vector<std::string> entries;
  for (const std::wstring& entry : folderEntries(old.folder, baseNameOf(old.target) + L"*")) {
    entries.push_back(cp437Name(entry));
  }
  const std::string backup = backupName(base, policy, entries);
  const std::size_t slash = name.find_last_of("\\/");
  return BackupPlace{
      old.folder + L"\\" + wideName(backup),
      (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + backup};
}

// Puts the file `from` under the name `to`, over an older file of that name.
DWORD moveOver(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : GetLastError();
}

// The backup as another name of the old file: nothing is copied, and the
// backup is complete or absent. False where the file system has no links,
// so a copy is needed instead.
bool linkBackup(const OldFile& old, const BackupPlace& backup) {
  if (CreateHardLinkW(backup.path.c_str(), old.target.c_str(), nullptr)) return true;
  DWORD err = GetLastError();
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) {
    // An older backup of that name: replaced in one move, so it stays whole
    // until the new one is complete.
    const std::wstring temporary = randomTemporaryName(old.folder, baseNameOf(old.target));
    err = CreateHardLinkW(temporary.c_str(), old.target.c_str(), nullptr) ? 0 : GetLastError();
    if (err == 0) err = moveOver(temporary, backup.path);
    if (err != 0) DeleteFileW(temporary.c_str());
  }
  if (err == 0) return true;
  if (err == ERROR_INVALID_FUNCTION || err == ERROR_NOT_SUPPORTED || err == ERROR_TOO_MANY_LINKS ||
      err == ERROR_NOT_SAME_DEVICE || err == ERROR_ACCESS_DENIED) {
    return false;
  }
  failWith(err, backup.shown);
}

// The backup as a flushed copy of the old file, complete before the file
// is touched.
void copyBackup(const OldFile& old, const BackupPlace& backup) {
  std::optional<Temporary> copy =
      Temporary::create(old.folder, baseNameOf(old.target), backup.shown);
  if (!copy) failWith(ERROR_ACCESS_DENIED, backup.shown);
  DWORD err = copyFrom(old.file.get(), copy->handle(), 0);
  if (err == 0) err = flushFile(copy->handle());
  if (err == 0) err = copy->close();
  if (err == 0) err = moveOver(copy->path(), backup.path);
  if (err != 0) failWith(err, backup.shown);
  copy->placed();
}

// ReplaceFileW's answers that mean "not this file, not now": someone holds
// it open, or may not remove it. The save writes in place instead.
bool refusedByHolder(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED ||
         err == ERROR_LOCK_VIOLATION || err == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

enum class Placed : std::uint8_t { Done, InPlaceInstead };

// Puts the filled temporary over the old file: ReplaceFileW keeps the old
// file's attributes, ACLs and other metadata; where the file system lacks
// it, a move with write-through. The temporary never stays behind.
Placed placeReplacement(Temporary& temporary, const OldFile& old, const std::string& shown) {
  // A file someone holds open without sharing its removal cannot be
  // replaced; asked first, ReplaceFileW is not even tried.
  if (Handle probe = openFile(old.target, DELETE, kShareAll, OPEN_EXISTING); !probe.valid()) {
    const DWORD err = GetLastError();
    temporary.discard();
    if (refusedByHolder(err)) return Placed::InPlaceInstead;
    failWith(err, shown);
  }
  // A refused ReplaceFileW can leave a file of its own ("rf*.tmp" under
  // Wine) in the folder; whatever of that kind was not there before goes.
  const std::vector<std::wstring> before = folderEntries(old.folder, L"*.tmp");
  if (ReplaceFileW(old.target.c_str(), temporary.path().c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    temporary.placed();
    return Placed::Done;
  }
  DWORD err = GetLastError();
  if (GetFileAttributesW(old.target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    for (const std::wstring& entry : folderEntries(old.folder, L"*.tmp")) {
      if (std::find(before.begin(), before.end(), entry) == before.end()) {
        DeleteFileW((old.folder + L"\\" + entry).c_str());
      }
    }
  }
  // Both names are as they were for these; the move may still work.
  if (!refusedByHolder(err) && err != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
    err = moveOver(temporary.path(), old.target);
    if (err == 0) {
      temporary.placed();
      return Placed::Done;
    }
  }
  temporary.discard();
  if (refusedByHolder(err) || err == ERROR_UNABLE_TO_MOVE_REPLACEMENT)
    return Placed::InPlaceInstead;
  failWith(err, shown);
}

}  // namespace

bool fileHasData(const std::string& name) {
  const std::wstring path = wideName(name);
  {
    const Handle created = openOrFail(path, FILE_APPEND_DATA, kShareAll, OPEN_ALWAYS, name);
    // A device or a pipe (NUL, CON, a named pipe) is no character file, and
    // reading one could wait for ever.
    const DWORD type = GetFileType(created.get());
    if (type == FILE_TYPE_PIPE) failWithReason(ERROR_NOT_READY, name, "not a disk file");
    if (type != FILE_TYPE_DISK) failWithReason(ERROR_INVALID_NAME, name, "not a disk file");
  }
  Handle file = openOrFail(path, GENERIC_READ, kShareAll, OPEN_EXISTING, name);
  std::vector<std::uint8_t> first;
  if (const DWORD err = readInto(file.get(), first, 1); err != 0) failWith(err, name);
  return !first.empty();
}

void deleteFile(const std::string& name) {
  if (!DeleteFileW(wideName(name).c_str())) failWith(GetLastError(), name);
}

InputFile::InputFile(const std::string& name)
    : name_(name),
      handle_(openOrFail(wideName(name), GENERIC_READ, kShareAll, OPEN_EXISTING, name).release()) {}

InputFile::~InputFile() { CloseHandle(handle_); }

void InputFile::read(std::vector<std::uint8_t>& bytes, std::size_t count) {
  if (const DWORD err = readInto(handle_, bytes, count); err != 0) failWith(err, name_);
}

void InputFile::readToEnd(std::vector<std::uint8_t>& bytes) {
  // Room for the rest at once: growing by doubling would hold the old and
  // the new buffer together, up to twice the file.
  LARGE_INTEGER position{};
  LARGE_INTEGER zero{};
  const std::optional<std::uint64_t> size = sizeOf(handle_);
  if (size && SetFilePointerEx(handle_, zero, &position, FILE_CURRENT) &&
      *size > static_cast<std::uint64_t>(position.QuadPart)) {
    bytes.reserve(bytes.size() +
                  static_cast<std::size_t>(*size - static_cast<std::uint64_t>(position.QuadPart)));
  }
  read(bytes, SIZE_MAX);
}

SaveMethod saveFile(const std::string& name, std::span<const std::uint8_t> layout,
                    const BackupPolicy& backup) {
  // A close, logoff or shutdown of the console waits until this is done.
  const console::EndDeferred deferEnd;

  const std::wstring path = fullPath(wideName(name), name);
  std::optional<OldFile> old = findOldFile(path, name);
  if (!old) {
    // Gone since it was loaded: opening creates it, as writing in place
    // always did; there is nothing to back up.
    writeInPlace(path, layout, name);
    return SaveMethod::InPlace;
  }
  // Windows keeps a read-only file as it is; Wine running as root would let
  // a replace through, so it is asked here.
  if (old->type == FILE_TYPE_DISK && isReadOnly(*old)) failWith(ERROR_ACCESS_DENIED, name);
  if (old->type == FILE_TYPE_DISK) removeLeftoverTemporaries(old->folder, baseNameOf(old->target));
  const std::optional<BackupPlace> backupAt = backupPlace(name, *old, backup);
  if (backupAt && old->type != FILE_TYPE_DISK) failWith(ERROR_INVALID_PARAMETER, name);

  if (mayReplace(*old)) {
    std::optional<Temporary> replacement =
        Temporary::create(old->folder, baseNameOf(old->target), name);
    if (replacement) {
      fillReplacement(*replacement, *old, layout, name);
      bool linkedBackup = false;
      if (backupAt) linkedBackup = linkBackup(*old, *backupAt);
      if (backupAt && !linkedBackup) copyBackup(*old, *backupAt);
      // The old file must not be held open here, or the replace is refused.
      old->file.close();
      if (placeReplacement(*replacement, *old, name) == Placed::Done) return SaveMethod::Replaced;
      // Held open elsewhere: written in place; a linked backup is a name of
      // the very file written, so it becomes a copy.
      if (linkedBackup) {
        old->file = openOrFail(old->target, GENERIC_READ, kShareAll, OPEN_EXISTING, name);
        copyBackup(*old, *backupAt);
      }
      writeInPlace(old->target, layout, name);
      return SaveMethod::InPlace;
    }
  }

  // In place, with the backup a copy: a link would be changed with the file.
  if (backupAt) copyBackup(*old, *backupAt);
  old->file.close();
  writeInPlace(old->target, layout, name);
  return SaveMethod::InPlace;
}

}  // namespace sheetfix
