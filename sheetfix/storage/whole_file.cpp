/*
 * Reads a file into one byte vector through the FileSystem primitives, a chunk of 1 MiB at a time.
 * Opened holds the handle, so a throw from check, on opening or on reading, still closes it. A
 * chunk that comes up short marks the end of the file.
 */
#include "sheetfix/storage/whole_file.hpp"

#include <cstddef>

#include "console/core/errors.hpp"
#include "console/core/quoting.hpp"

namespace sheetfix {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

// The open file, closed on the way out whatever happens.
class Opened {
 public:
  explicit Opened(FileSystem& files) : files_(files) {}
  ~Opened() {
    if (handle_ != FileSystem::kNoHandle) files_.close(handle_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  FileSystem::Handle& handle() { return handle_; }

 private:
  FileSystem& files_;
  FileSystem::Handle handle_ = FileSystem::kNoHandle;
};

// The default arguments are evaluated at the call, so the error carries the caller's file and
// line.
void check(const Failure& failure, const std::string& name, const char* file = __builtin_FILE(),
           int line = __builtin_LINE()) {
  if (!failure) return;
  throw console::FatalError(failure.number, console::CodeSite{file, line},
                            console::quoteFileName(name) + ": " + failure.reason);
}

}  // namespace

std::vector<std::uint8_t> readWholeFile(const std::string& name, FileSystem& files) {
  Opened file(files);
  check(files.open(name, Access::Read, file.handle()), name);
  std::vector<std::uint8_t> bytes;
  // A chunk at a time, each read to its end unless the file ends first.
  for (;;) {
    const std::size_t before = bytes.size();
    std::size_t count = kChunk;
    while (count > 0) {
      const std::size_t at = bytes.size();
      bytes.resize(at + count);
      std::size_t got = 0;
      const Failure failed = files.read(file.handle(), at, {bytes.data() + at, count}, got);
      // A read may give less than asked; the next one then starts at the new end.
      bytes.resize(at + got);
      check(failed, name);
      if (got == 0) break;
      count -= got;
    }
    // A file of exactly 1 MiB fills the first chunk, so a second round must read 0 bytes first.
    if (bytes.size() < before + kChunk) return bytes;
  }
}

}  // namespace sheetfix
