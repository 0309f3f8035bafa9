/*
 * Builds, serialises, parses and judges the undo record of an in-place write, without any file
 * access. Making a record pairs the old bytes with two checksums per block, old and new; encoding
 * lays this out as a header, the sums, the bytes and a closing checksum. Reading goes the other
 * way: the header alone gives the expected length, then decoding accepts the whole only if every
 * part agrees. The last function walks the file's blocks against a decoded record to tell whether
 * the write could have stopped there. Encoder and decoder must list the header numbers in the same
 * order.
 */
#include "sheetfix/storage/rollback_copy.hpp"

#include <algorithm>
#include <string_view>

namespace sheetfix {
namespace {

constexpr std::string_view kMagic = "SFXUNDO2";
constexpr std::size_t kNumber = 8;
// Must match the list in encodeRollbackCopy and the 6 in kRollbackHeaderBytes.
constexpr std::size_t kHeaderNumbers = 6;

using Bytes = std::vector<std::uint8_t>;

// Least significant byte first whatever the machine: 1300 (0x0514) is stored as 14 05 and six zero
// bytes.
void putNumber(Bytes& out, std::uint64_t value) {
  for (std::size_t k = 0; k < kNumber; ++k)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// Reads numbers and byte runs from the front, refusing to run past the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool number(std::uint64_t& value) {
    // at_ never passes the end, so the subtraction cannot wrap. On failure neither the value nor
    // the position changes.
    if (bytes_.size() - at_ < kNumber) return false;
    value = 0;
    // The byte is widened before the shift: as a plain int it could not be shifted by up to 56
    // bits.
    for (std::size_t k = 0; k < kNumber; ++k) value |= std::uint64_t{bytes_[at_ + k]} << (8 * k);
    at_ += kNumber;
    return true;
  }
  bool run(std::uint64_t count, Bytes& into) {
    // Compared in 64 bits before the count is narrowed to std::size_t below.
    if (bytes_.size() - at_ < count) return false;
    into.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += static_cast<std::size_t>(count);
    return true;
  }
  std::size_t at() const { return at_; }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Rounds up without adding to range, which could overflow: 1300 bytes in blocks of 512 make 2 + 1
// = 3. blockSize must not be zero.
std::uint64_t blocksOf(std::uint64_t range, std::uint64_t blockSize) {
  return range / blockSize + (range % blockSize != 0 ? 1 : 0);
}

// Bytes [from, to) of `bytes`, cut at its end.
std::span<const std::uint8_t> slice(std::span<const std::uint8_t> bytes, std::uint64_t from,
                                    std::uint64_t to) {
  if (from >= bytes.size()) return {};
  return bytes.subspan(static_cast<std::size_t>(from),
                       static_cast<std::size_t>(std::min<std::uint64_t>(to, bytes.size()) - from));
}

// The sum of a copy's bytes but the recovery's mark, which a recovery
// changes in place.
std::uint64_t checksumBesideMark(std::span<const std::uint8_t> bytes) {
  Bytes marked(bytes.begin(), bytes.end());
  // Needs more than kRecoveringMarkAt bytes; both callers pass at least a full header.
  marked[kRecoveringMarkAt] = 0;
  return checksum(marked);
}

std::vector<std::uint64_t> blockSums(std::span<const std::uint8_t> bytes, std::uint64_t range,
                                     std::uint64_t blockSize) {
  std::vector<std::uint64_t> sums;
  // Steps over the range, not over the bytes held: with range 1300 and 1000 old bytes, the three
  // sums cover 512, 488 and 0 bytes.
  for (std::uint64_t start = 0; start < range; start += blockSize) {
    sums.push_back(checksum(slice(bytes, start, std::min(start + blockSize, range))));
  }
  return sums;
}

}  // namespace

std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
  // Empty input returns this start value, which is thus the old sum of a block wholly past the old
  // end.
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

RollbackCopy makeRollbackCopy(const FileStamp& old, std::span<const std::uint8_t> overwritten,
                              std::span<const std::uint8_t> layout) {
  RollbackCopy copy;
  copy.device = old.device;
  copy.inode = old.inode;
  copy.oldSize = old.size;
  copy.range = layout.size();
  // Must hold min(range, old size) bytes, or decodeRollbackCopy will refuse the encoded copy.
  copy.oldBytes.assign(overwritten.begin(), overwritten.end());
  copy.oldSums = blockSums(overwritten, copy.range, copy.blockSize);
  copy.newSums = blockSums(layout, copy.range, copy.blockSize);
  return copy;
}

std::vector<std::uint8_t> encodeRollbackCopy(const RollbackCopy& copy) {
  Bytes out(kMagic.begin(), kMagic.end());
  out.push_back(copy.recovering ? kRecoveringMark : 0);
  for (const std::uint64_t number : {copy.blockSize, copy.device, copy.inode, copy.oldSize,
                                     copy.range, std::uint64_t{copy.oldBytes.size()}}) {
    putNumber(out, number);
  }
  for (std::size_t k = 0; k < copy.oldSums.size(); ++k) {
    putNumber(out, copy.oldSums[k]);
    // Indexed by oldSums, so newSums must be at least as long.
    putNumber(out, copy.newSums[k]);
  }
  out.insert(out.end(), copy.oldBytes.begin(), copy.oldBytes.end());
  // The sum is computed before putNumber appends to the same buffer, so it does not cover itself.
  putNumber(out, checksumBesideMark(out));
  return out;
}

std::optional<std::uint64_t> rollbackCopyLength(std::span<const std::uint8_t> header) {
  if (header.size() < kRollbackHeaderBytes ||
      !std::equal(kMagic.begin(), kMagic.end(), header.begin())) {
    return std::nullopt;
  }
  Reader in(header.subspan(kMagic.size() + 1));
  std::uint64_t numbers[kHeaderNumbers] = {};
  // The size check above guarantees all six numbers are there, so the results need no test.
  for (std::uint64_t& number : numbers) in.number(number);
  const std::uint64_t blockSize = numbers[0];
  const std::uint64_t range = numbers[4];
  const std::uint64_t count = numbers[5];
  // Bounds that keep the sum below from overflowing.
  if (blockSize == 0 || range > (std::uint64_t{1} << 48) || count > range) return std::nullopt;
  // For blocks of 512, range 1300 and 1000 old bytes: 57 + 3 * 16 + 1000 + 8 = 1113.
  return kRollbackHeaderBytes + blocksOf(range, blockSize) * 2 * kNumber + count + kNumber;
}

std::optional<RollbackCopy> decodeRollbackCopy(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRollbackHeaderBytes + kNumber ||
      !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) ||
      bytes[kRecoveringMarkAt] > kRecoveringMark) {
    return std::nullopt;
  }
  const std::span<const std::uint8_t> body = bytes.first(bytes.size() - kNumber);
  Reader sum(bytes.subspan(body.size()));
  std::uint64_t recorded = 0;
  // The mark is left out of this sum, so the test of its value above is the only check it gets.
  if (!sum.number(recorded) || recorded != checksumBesideMark(body)) return std::nullopt;

  Reader in(body.subspan(kMagic.size() + 1));
  RollbackCopy copy;
  copy.recovering = bytes[kRecoveringMarkAt] == kRecoveringMark;
  std::uint64_t count = 0;
  for (std::uint64_t* number :
       {&copy.blockSize, &copy.device, &copy.inode, &copy.oldSize, &copy.range, &count}) {
    if (!in.number(*number)) return std::nullopt;
  }
  // A zero block size has to be refused before blocksOf divides by it.
  if (copy.blockSize == 0 || count != std::min(copy.range, copy.oldSize)) return std::nullopt;
  const std::uint64_t blocks = blocksOf(copy.range, copy.blockSize);
  // Two sums a block, then the bytes, and nothing more.
  if (blocks > in.left() / (2 * kNumber) || in.left() - blocks * 2 * kNumber != count) {
    return std::nullopt;
  }
  // The length test above has proved that these reads and the run after them fit exactly.
  for (std::uint64_t k = 0; k < blocks; ++k) {
    std::uint64_t oldSum = 0;
    std::uint64_t newSum = 0;
    in.number(oldSum);
    in.number(newSum);
    copy.oldSums.push_back(oldSum);
    copy.newSums.push_back(newSum);
  }
  in.run(count, copy.oldBytes);
  // The old bytes are the ones their sums were taken of.
  if (blockSums(copy.oldBytes, copy.range, copy.blockSize) != copy.oldSums) return std::nullopt;
  return copy;
}

bool fitsInterruptedWrite(const RollbackCopy& copy, const FileStamp& now,
                          std::span<const std::uint8_t> head) {
  if (now.device != copy.device || now.inode != copy.inode) return false;
  // The write never shortens the file, and grows it at most to the range.
  if (now.size < copy.oldSize || now.size > std::max(copy.oldSize, copy.range)) return false;
  if (head.size() != std::min(now.size, copy.range)) return false;
  if (copy.recovering) return true;
  // New blocks, then the one the write stopped in, whatever it holds,
  // then old ones. A block both old and new (the layout unchanged there)
  // may be read either way.
  bool stopped = false;
  for (std::uint64_t k = 0, start = 0; start < copy.range; ++k, start += copy.blockSize) {
    const std::uint64_t end = std::min(start + copy.blockSize, copy.range);
    const std::span<const std::uint8_t> held = slice(head, start, end);
    const std::span<const std::uint8_t> old = slice(copy.oldBytes, start, end);
    // The length counts too: if a file of 1000 bytes has grown to 1200 under a range of 1300, its
    // last block holds 176 of 276 bytes and can only be the torn one.
    const bool isNew = held.size() == end - start && checksum(held) == copy.newSums[k];
    if (!stopped && isNew) continue;
    // Compares lengths as well as bytes, so a block past the old end is old only while the file
    // holds nothing there.
    const bool isOld = std::equal(held.begin(), held.end(), old.begin(), old.end());
    // An old block, or the first that is neither: the write stopped here.
    if (!isOld && stopped) return false;
    // Set by an old block as well as a torn one: from here on each block must equal its old bytes.
    stopped = true;
  }
  return true;
}

}  // namespace sheetfix
