// The rollback copy an in-place write leaves beside the file until it is
// done: the old bytes of the range it covers, and what it takes to know,
// afterwards, that a file is the one that write was interrupted in. Pure
// logic; save.cpp reads, writes and applies it.
//
// Layout (every number 8 bytes, little-endian):
//   "SFXUNDO2"
//   one byte: 0 as the save wrote it, 1 once a recovery from it began
//   block size, device, inode, old size, range, count of old bytes
//   per block of the range: the checksum of its old bytes, then of its new
//   the old bytes of the range (min(range, old size) of them)
//   the checksum of everything before it but the recovery's byte
// A copy of any other form (a damaged one, one of an earlier format) is
// not recognised, and so is never applied.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sheetfix/storage/file_system.hpp"

namespace sheetfix {

// A disk sector: the least that a write torn by a crash leaves whole.
inline constexpr std::uint64_t kRollbackBlock = 512;

struct RollbackCopy {
  // A recovery from it began: the file's bytes are the recovery's work as
  // much as the save's, and only its identity and length are checked.
  bool recovering = false;
  std::uint64_t blockSize = kRollbackBlock;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t oldSize = 0;  // the file's length before the write
  std::uint64_t range = 0;    // the write covers bytes [0, range)
  std::vector<std::uint8_t> oldBytes;
  std::vector<std::uint64_t> oldSums;  // one a block of the range
  std::vector<std::uint64_t> newSums;
  friend bool operator==(const RollbackCopy&, const RollbackCopy&) = default;
};

// 64-bit FNV-1a: stable across builds and machines.
std::uint64_t checksum(std::span<const std::uint8_t> bytes);

// The copy of a write of `layout` from byte 0 over the file `old`, whose
// bytes from 0 (up to layout.size() of them) are `overwritten`.
RollbackCopy makeRollbackCopy(const FileStamp& old, std::span<const std::uint8_t> overwritten,
                              std::span<const std::uint8_t> layout);

std::vector<std::uint8_t> encodeRollbackCopy(const RollbackCopy& copy);
// The first bytes of a copy, which say how long the whole is.
inline constexpr std::size_t kRollbackHeaderBytes = 8 + 1 + 6 * 8;
// Where the byte that marks a recovery begun lies, and its value then.
inline constexpr std::size_t kRecoveringMarkAt = 8;
inline constexpr std::uint8_t kRecoveringMark = 1;
// The length of the copy whose first kRollbackHeaderBytes are `header`;
// nullopt where they are not a copy's.
std::optional<std::uint64_t> rollbackCopyLength(std::span<const std::uint8_t> header);
// nullopt for anything that is not a whole, undamaged copy of this form.
std::optional<RollbackCopy> decodeRollbackCopy(std::span<const std::uint8_t> bytes);

// Whether the file `now`, whose bytes from 0 (up to copy.range of them)
// are `head`, is what an interrupted write of that copy's save could have
// left: the same file (device and inode, which a new file can reuse), no
// shorter than before and no longer than the write could make it, and
// over the range new blocks, then at most one torn block, then old ones.
// For a copy marked as recovering, the identity and the length alone.
bool fitsInterruptedWrite(const RollbackCopy& copy, const FileStamp& now,
                          std::span<const std::uint8_t> head);

}  // namespace sheetfix
