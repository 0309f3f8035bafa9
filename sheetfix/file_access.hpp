// The editor's file operations: file_access.cpp on POSIX,
// file_access_windows.cpp on Win32. Every failure throws console::FatalError
// with the system's error mapped by errorNumberFromErrno (or
// errorNumberFromWindowsError), so the report names it ("Permission
// denied", "Disk full", ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sheetfix/backup.hpp"

namespace sheetfix {

// The existence test: opening for appending creates the file if it is
// missing; the file is closed and opened again for reading. True when there
// is data to read.
bool fileHasData(const std::string& name);

// Deletes the name. Through a symbolic link the file it leads to goes too,
// but only when the last existence test created it and it is still empty.
void deleteFile(const std::string& name);

// A file open for reading, closed when this goes away.
class InputFile {
 public:
  explicit InputFile(const std::string& name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Appends up to `count` more bytes to `bytes`; fewer at the end of the file.
  void read(std::vector<std::uint8_t>& bytes, std::size_t count);
  // Appends everything up to the end of the file.
  void readToEnd(std::vector<std::uint8_t>& bytes);

 private:
  std::string name_;
#ifdef _WIN32
  void* handle_;  // a HANDLE
#else
  int fd_;
#endif
};

// How saveFile put the content in place.
enum class SaveMethod : std::uint8_t {
  Replaced,  // a new file in the same folder, renamed over the old one
  InPlace,   // written over the old file from byte 0
};

// Writes `layout` over the file `name` from byte 0 without truncating it:
// afterwards the file holds `layout`, then whatever the file held past
// layout's length. A symbolic link is followed; the link stays.
//
// Normally a new file in the target's folder gets the whole new content
// (the old bytes past the layout streamed from the old file, never held in
// memory), the old file's owner, group and permission bits, and is renamed
// over it, so a failure at any point leaves the old file whole. The new
// file has no name until the moment of the rename where the system allows
// it, so even a kill leaves at most a temporary ".NAME.saving-XXXXXX",
// which the next save of the same file removes.
//
// Where no file can be made in that folder, the new file cannot be given
// the old owner or group (someone else's file that the user may write to),
// the folder lets only the file's owner replace it, or the file has other
// hard links that a rename would split off, it is written in place; a
// failed in-place write puts the overwritten bytes back and truncates to
// the old size. Either way a failure leaves the original byte-identical
// and no temporary file, then throws FatalError. SIGXFSZ is ignored
// meanwhile, so a file size limit fails the write (EFBIG) instead of
// killing the process.
//
// With a backup control other than None, the old content is first kept
// beside the file the name leads to, under backupName's name: as another
// hard link to the old file when the save renames (nothing copied; the
// backup is complete or absent), else as a durable copy written before the
// file is touched. A backup that cannot be made throws FatalError with the
// file untouched. A missing file has nothing to back up.
SaveMethod saveFile(const std::string& name, std::span<const std::uint8_t> layout,
                    const BackupPolicy& backup = {});

}  // namespace sheetfix
