/*
 * Keeps the text being edited in a temporary folder of its own, runs the editor through Command
 * Prompt, and finds the installed schema. An EditFile owns its folder: the constructor makes the
 * folder and the file or throws, replace swaps the content, and the destructor removes both unless
 * kept_ is set. The constructor's failures are thrown through fail, while replace and
 * runEditorProgram report theirs in what they return. folder_ and path_ hold narrow text, which is
 * widened again with wideFromCp437 before each use in a Win32 call.
 */
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "console/core/quoting.hpp"
#include "console/platform/windows/errors_map.hpp"
#include "console/platform/windows/wide_text.hpp"
#include "sheetfix/edit_platform.hpp"
#include "sheetfix/edit_text.hpp"

namespace sheetfix {
namespace {

std::string reasonFor(DWORD code) {
  char buffer[512];
  // Without IGNORE_INSERTS, a message holding %1 would look for arguments that are not passed. A
  // failed lookup returns 0 and ends as "error" and the number.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, sizeof buffer, nullptr);
  // System messages usually end in a full stop and a line break, which would split the line they
  // are put into.
  while (length > 0 &&
         (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' || buffer[length - 1] == '.')) {
    --length;
  }
  return length > 0 ? std::string(buffer, length) : "error " + std::to_string(code);
}

[[noreturn]] void fail(DWORD code, const std::string& name) {
  throw console::FatalError(console::errorNumberFromWindowsError(code),
                            console::CodeSite{__FILE__, __LINE__},
                            console::quoteFileName(name) + ": " + reasonFor(code));
}

// The text of the process's code page as a wide string (the environment's
// editor).
std::wstring wideFromAnsi(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures. The size is passed explicitly, so no terminator is counted; a
  // size of 0 would be an error, hence the early return.
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

// Writes all of `text` to the new file `path`; the Win32 error, or 0.
DWORD writeNew(const std::wstring& path, std::string_view text) {
  // CREATE_NEW refuses a name that exists, so nothing is overwritten. Share mode 0 keeps other
  // programs out until the handle is closed.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  std::size_t written = 0;
  DWORD code = 0;
  while (written < text.size()) {
    DWORD got = 0;
    // WriteFile counts in a DWORD, which may be narrower than size_t, so the text goes out in
    // pieces of at most 1 MiB: 2.5 MiB takes three writes. A short write only moves `written` on
    // by what was taken.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1 << 20));
    if (!WriteFile(file, text.data() + written, chunk, &got, nullptr) || got == 0) {
      code = GetLastError();
      break;
    }
    written += got;
  }
  CloseHandle(file);
  // The handle must be closed first, since a file opened without sharing cannot be deleted. The
  // error was saved in `code` before these calls could change it.
  if (code != 0) DeleteFileW(path.c_str());
  return code;
}

}  // namespace

EditFile::EditFile(std::string_view fileName, std::string_view text) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  // When the buffer is too small the result is the size needed, so a length above MAX_PATH means
  // `base` holds no path.
  if (length == 0 || length > MAX_PATH) fail(GetLastError(), "%TEMP%");
  std::random_device random;
  std::wstring folder;
  for (int attempt = 0;; ++attempt) {
    wchar_t name[32];
    swprintf(name, 32, L"sheetfix-%08x", static_cast<unsigned>(random()));
    folder = std::wstring(base, length) + name;
    if (CreateDirectoryW(folder.c_str(), nullptr)) break;
    // Only a name clash is worth another random number; other errors fail at once. Attempts 0 to
    // 100 may clash, and the 102nd clash gives up.
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100) {
      fail(GetLastError(), console::cp437FromWide(folder));
    }
  }
  folder_ = console::cp437FromWide(folder);
  path_ = folder_ + "\\" + std::string(fileName);
  if (const DWORD code = writeNew(console::wideFromCp437(path_), text); code != 0) {
    // A constructor that throws gets no destructor call, so the folder is removed here. writeNew
    // has already deleted a partly written file, and RemoveDirectoryW needs an empty folder.
    RemoveDirectoryW(folder.c_str());
    fail(code, path_);
  }
}

bool EditFile::replace(std::string_view text) {
  const std::wstring path = console::wideFromCp437(path_);
  const std::wstring beside = path + L".new";
  // The new text is completed beside the old file and then renamed over it, so a failed write
  // leaves the old content whole. Both names are in one folder, so the move stays on one volume.
  if (writeNew(beside, text) != 0) return false;
  if (MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileW(beside.c_str());
  return false;
}

EditFile::~EditFile() {
  if (kept_) return;
  const std::wstring folder = console::wideFromCp437(folder_);
  // The editor's own leftovers go with the folder.
  WIN32_FIND_DATAW found;
  // RemoveDirectoryW takes only an empty folder, so the files in it are deleted first.
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") DeleteFileW((folder + L"\\" + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

EditorOutcome runEditorProgram(const std::string& editor, const std::string& file) {
  // The editor's text stays unquoted so that its own arguments are split off; only the file name
  // is quoted. CreateProcessW may write into its command line, so this has to be a modifiable
  // string.
  std::wstring command =
      L"cmd /c " + wideFromAnsi(editor) + L" \"" + console::wideFromCp437(file) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  EditorOutcome outcome;
  // Ctrl+C goes to every program on the console: the editor's, not ours.
  SetConsoleCtrlHandler(nullptr, TRUE);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    SetConsoleCtrlHandler(nullptr, FALSE);
    outcome.kind = EditorOutcome::Kind::NotStarted;
    outcome.reason = "cmd: " + reasonFor(GetLastError());
    return outcome;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  // The status has to be read while the process handle is still open.
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Undone on this way out as on the failed start above; otherwise this program would go on
  // ignoring Ctrl+C.
  SetConsoleCtrlHandler(nullptr, FALSE);
  outcome.status = static_cast<int>(status);
  // Command Prompt's status for a command it does not know.
  if (status == 9009) outcome.kind = EditorOutcome::Kind::NotStarted;
  return outcome;
}

// Given to chooseEditor as `onPath`, this makes it pass over "editor" and take the fallback.
bool commandOnPath(std::string_view) { return false; }

std::string_view fallbackEditor() { return "notepad"; }

// Standard input and standard error must both be terminals; standard output may be redirected.
bool canAsk() { return _isatty(0) != 0 && _isatty(2) != 0; }

std::optional<std::string> installedSchema() {
  std::wstring self(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), MAX_PATH);
  // A result equal to the buffer's size means the path was cut off.
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  self.resize(length);
  // For C:\app\bin\x.exe the folder is C:\app\bin and the prefix below is C:\app.
  const std::wstring folder = self.substr(0, self.find_last_of(L"\\/"));
  // The ZIP holds it beside the program; an installed tree under share\.
  const std::wstring prefix = folder.substr(0, folder.find_last_of(L"\\/"));
  for (const std::wstring& candidate :
       {folder + L"\\character.schema.json",
        prefix + L"\\share\\sheetfix-pathtime\\character.schema.json"}) {
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      // UTF-8 here, unlike path_: fileUri percent-encodes byte by byte, and URIs by convention
      // carry UTF-8 bytes.
      return utf8FromWide(candidate);
    }
  }
  return std::nullopt;
}

}  // namespace sheetfix
