// The file-system primitives that the load and the save are built on.
//
// The decisions (what is written where, in what order, and how a failure
// or a kill is undone) live once, in save.cpp. An implementation of this
// interface holds only system calls and the mapping of their errors:
// file_system_posix.cpp, file_system_windows.cpp, and a fake in the tests
// that fails, or stops the world, after any call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform/platform.hpp"

namespace sheetfix {

// What identifies a file's content at one moment: a save refuses a file
// whose stamp is no longer the one loaded.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;  // the file index on Windows
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
  std::int64_t changed = 0;   // nanoseconds: status change
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// What a name is, as far as reading it goes.
enum class FileKind : std::uint8_t {
  Regular,  // a plain file on a disk
  Folder,
  Pipe,    // a FIFO or a socket: its open and its reads wait for another program
  Device,  // a terminal or another character device: its reads wait for data
  Other,   // a block device, ...
};

// The one decision on pipes and special files. A pipe's open waits for a
// writer, with no key read meanwhile: no character file is one, and it is
// refused at once. A pipe or a character device given as a document is
// read as a stream, as standard input is; anything else through the
// primitives here.
inline bool refusedAsCharacterFile(FileKind kind) { return kind == FileKind::Pipe; }
inline bool readAsStream(FileKind kind) {
  return kind == FileKind::Pipe || kind == FileKind::Device;
}

struct FileStatus {
  FileStamp stamp;
  std::uint32_t links = 1;
  FileKind kind = FileKind::Regular;
  bool readOnly = false;  // Windows' read-only attribute
  bool regular() const { return kind == FileKind::Regular; }
};

// What went wrong, in the terms the decisions take: a few answers change
// the course of a save; every other failure ends it.
enum class Fault : std::uint8_t {
  None,
  NotFound,     // no such file or folder
  Exists,       // the name is taken
  Denied,       // not for this user, this folder, or this file system
  Unsupported,  // the file system has no such thing (links, an attribute)
  Busy,         // another program holds the file
  Other,
};

struct Failure {
  Fault fault = Fault::None;
  int number = 0;      // the fatal report's error number (console/core/errors.hpp)
  std::string reason;  // the system's own words ("Permission denied")
  explicit operator bool() const { return fault != Fault::None; }
};

// How a file is opened.
enum class Access : std::uint8_t { Read, ReadWrite };
// Whether a path's symbolic links are followed, or the last one is looked
// at itself.
enum class Links : std::uint8_t { Own, Follow };

// A lock on a whole file, held until the handle it was taken on closes.
enum class LockKind : std::uint8_t {
  Shared,     // readers: waits while someone holds it Exclusive
  Exclusive,  // one save at a time; needs a handle open for writing
};

class FileSystem {
 public:
  using Handle = int;
  static constexpr Handle kNoHandle = -1;

  virtual ~FileSystem() = default;

  // The file `name` finally leads to, through any symbolic links: a path
  // whose last part is the file's own name in its folder (on Windows with
  // the letter case the folder holds).
  virtual Failure resolve(const std::string& name, std::string& target) = 0;
  // `path` itself (a link as a link) or, following links, what it leads to.
  virtual Failure status(const std::string& path, Links links, FileStatus& status) = 0;
  // The names in a folder, "." and ".." left out.
  virtual Failure list(const std::string& folder, std::vector<std::string>& names) = 0;

  // An existing file, for reading, or for reading and writing.
  virtual Failure open(const std::string& path, Access access, Handle& file) = 0;
  virtual void close(Handle file) = 0;
  // Waits for the lock on the open file. It binds only programs that ask
  // for it too. Unsupported where the file system keeps no locks.
  virtual Failure lock(Handle file, LockKind kind) = 0;
  virtual Failure status(Handle file, FileStatus& status) = 0;
  // Up to into.size() bytes at `offset`; `got` is 0 only at the end.
  virtual Failure read(Handle file, std::uint64_t offset, std::span<std::uint8_t> into,
                       std::size_t& got) = 0;
  // All of `bytes` at `offset`.
  virtual Failure write(Handle file, std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual Failure truncate(Handle file, std::uint64_t size) = 0;
  // To the disk.
  virtual Failure flush(Handle file) = 0;
  // Gives `to` what `from` has beside its bytes: on POSIX the owner and
  // group, the permission bits and every extended attribute (the ACL
  // among them); on Windows the attributes but read-only. Does all it can;
  // the first failure says that something could not be kept.
  virtual Failure copyMetadata(Handle from, Handle to) = 0;

  // A new, empty file that no one else has, open for reading and writing,
  // to bear the name `path`. `named`: it has the name from the start;
  // otherwise (where the system allows) it has none until nameTemporary,
  // so that a kill before then leaves nothing. Exists when `path` is taken.
  virtual Failure createTemporary(const std::string& path, Handle& file, bool& named) = 0;
  // Gives an unnamed temporary its name.
  virtual Failure nameTemporary(Handle file) = 0;
  // Another name for the open file; never over an existing one (Exists).
  virtual Failure link(Handle file, const std::string& path) = 0;
  // `from` takes the place of `to`, in one step, over whatever was there.
  // Busy on Windows when another program holds `to`. Files of this program
  // open under either name may stay open (on Windows they are closed
  // first, which drops their locks).
  virtual Failure rename(const std::string& from, const std::string& to) = 0;
  virtual Failure remove(const std::string& path) = 0;
  // Removes a temporary that a killed save left; one that a live save
  // still holds stays (no failure then).
  virtual Failure removeIfAbandoned(const std::string& path) = 0;
  // Makes the folder's names durable.
  virtual Failure syncFolder(const std::string& folder) = 0;

  // Holds off the signals or events that end the process, until released;
  // nestable. pendingTermination: the one that came meanwhile (a signal
  // number, or 0). dismissTermination takes it away, for a save that went
  // past its commit point, and returns it. Both systems' file systems hold
  // them through console::TerminationHold; a test's plays them.
  virtual void holdTermination();
  virtual int pendingTermination();
  virtual int dismissTermination();
  virtual void releaseTermination();

 private:
  int holdDepth_ = 0;
  std::unique_ptr<console::TerminationHold> hold_;
};

// This system's file system.
FileSystem& systemFileSystem();

// The characters that end a folder's part of a path: Windows takes both
// slashes; POSIX only '/', a backslash being a name's own byte there.
std::string_view pathSeparators();

}  // namespace sheetfix
