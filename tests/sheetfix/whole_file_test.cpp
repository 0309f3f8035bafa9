// The whole-file read, on a file system that gives a few bytes a read: every
// byte comes back in order past the first chunk, and the file is closed
// whatever happens.
#include "sheetfix/storage/whole_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/core/errors.hpp"

namespace sheetfix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One file, read at most `piece` bytes a call; every other call is refused.
class PieceFiles final : public FileSystem {
 public:
  // `piece` must be above zero: with 0 each read would report no bytes, the same answer as the end
  // of the data.
  PieceFiles(Bytes data, std::size_t piece) : data_(std::move(data)), piece_(piece) {}

  // Zero means as many closes as opens; a close without an open would make it negative, so that
  // shows too.
  int openHandles() const { return opened_ - closed_; }
  // `call` counts from 1 over all reads of this object. The default 0 refuses none, since the
  // count is raised before it is compared.
  void failReadAt(int call) { failAt_ = call; }

  // A refused open leaves the handle and the count untouched, so nothing is owed a close.
  Failure open(const std::string& path, Access, Handle& file) override {
    if (path != "doc") return {Fault::NotFound, 53, "No such file or directory"};
    file = ++opened_;
    return {};
  }
  void close(Handle) override { ++closed_; }
  Failure read(Handle, std::uint64_t offset, std::span<std::uint8_t> into,
               std::size_t& got) override {
    if (++reads_ == failAt_) return {Fault::Other, 18, "Input/output error"};
    // At or past the end the answer is success with 0 bytes. Testing that first also keeps the
    // unsigned subtraction from wrapping. Otherwise the smallest of room, piece and remainder
    // wins: 300000 bytes in pieces of 100000, read at 200000 with enough room, give 100000.
    got = offset >= data_.size() ? 0 : std::min({into.size(), piece_, data_.size() - offset});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset), got, into.begin());
    return {};
  }

  Failure resolve(const std::string&, std::string&) override { return refused(); }
  Failure status(const std::string&, Links, FileStatus&) override { return refused(); }
  Failure list(const std::string&, std::vector<std::string>&) override { return refused(); }
  Failure lock(Handle, LockKind) override { return refused(); }
  Failure status(Handle, FileStatus&) override { return refused(); }
  Failure write(Handle, std::uint64_t, std::span<const std::uint8_t>) override { return refused(); }
  Failure truncate(Handle, std::uint64_t) override { return refused(); }
  Failure flush(Handle) override { return refused(); }
  Failure copyMetadata(Handle, Handle) override { return refused(); }
  Failure createTemporary(const std::string&, Handle&, bool&) override { return refused(); }
  Failure nameTemporary(Handle) override { return refused(); }
  Failure link(Handle, const std::string&) override { return refused(); }
  Failure rename(const std::string&, const std::string&) override { return refused(); }
  Failure remove(const std::string&) override { return refused(); }
  Failure removeIfAbandoned(const std::string&) override { return refused(); }
  Failure syncFolder(const std::string&) override { return refused(); }

 private:
  static Failure refused() { return {Fault::Other, 1, "not in this test"}; }

  Bytes data_;
  std::size_t piece_;
  int opened_ = 0;
  int closed_ = 0;
  int reads_ = 0;
  int failAt_ = 0;
};

Bytes counting(std::size_t size) {
  Bytes bytes(size);
  // `k * 7` alone repeats every 256 bytes, so chunks swapped or read twice would look right. `k /
  // 251` shifts the pattern: byte 0 is 0, but byte 1048576 is 4177 modulo 256, which is 81.
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
  return bytes;
}

TEST(WholeFile, EveryByteInOrderPastTheFirstChunkAndTheFileClosed) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  // Empty, tiny, one byte either side of a chunk's end, and a third chunk only partly filled.
  const std::size_t sizes[] = {0, 1, 4095, kChunk - 1, kChunk, kChunk + 1, 2 * kChunk + 12345};
  // Reads of any length, and of one that leaves a chunk a single byte short
  // (15 * 69905 is kChunk - 1).
  const std::size_t pieces[] = {65536 + 3, 69905, kChunk + 1};
  for (const std::size_t size : sizes) {
    for (const std::size_t piece : pieces) {
      SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(piece) + " a read");
      const Bytes data = counting(size);
      PieceFiles files(data, piece);
      EXPECT_EQ(readWholeFile("doc", files), data);
      EXPECT_EQ(files.openHandles(), 0);
    }
  }
}

TEST(WholeFile, AFailureNamesTheFileAndStillClosesIt) {
  PieceFiles files(counting(300000), 100000);
  // Two reads of 100000 succeed before the third fails, so the error comes with part of the file
  // already read.
  files.failReadAt(3);
  try {
    (void)readWholeFile("doc", files);
    // Without this, a read that returned normally would skip the handler and the test would pass.
    ADD_FAILURE() << "a failed read went unreported";
  } catch (const console::FatalError& error) {
    EXPECT_EQ(error.detail(), "doc: Input/output error");
  }
  EXPECT_EQ(files.openHandles(), 0);

  // The open itself fails here, so the count must stay at 0: closing a handle that was never given
  // would make it -1.
  PieceFiles none(Bytes{}, 1);
  EXPECT_THROW((void)readWholeFile("missing", none), console::FatalError);
  EXPECT_EQ(none.openHandles(), 0);
}

}  // namespace
}  // namespace sheetfix
