// The rollback copy of an in-place write: its bytes, what damages it, and
// which files it may be applied to; then the load that finds one, on the
// fake file system.
#include "sheetfix/storage/rollback_copy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "sheetfix/storage/save.hpp"
#include "tests/sheetfix/character_fixture.hpp"
#include "tests/support/fake_file_system.hpp"

namespace sheetfix {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size, int step) {
  Bytes bytes(size);
  for (std::size_t k = 0; k < size; ++k) {
    bytes[k] = static_cast<std::uint8_t>(k * static_cast<std::size_t>(step) + 1);
  }
  return bytes;
}

Bytes head(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(),
               bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

// `first`'s bytes [0, cut), then `second`'s from `cut` on.
Bytes spliced(const Bytes& first, const Bytes& second, std::size_t cut) {
  Bytes bytes = head(first, cut);
  if (cut < second.size())
    bytes.insert(bytes.end(), second.begin() + static_cast<std::ptrdiff_t>(cut), second.end());
  return bytes;
}

FileStamp stampOf(std::uint64_t inode, std::size_t size) {
  FileStamp stamp;
  stamp.device = 7;
  stamp.inode = inode;
  stamp.size = size;
  return stamp;
}

std::uint64_t numberAt(const Bytes& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < 8; ++k) value |= std::uint64_t{bytes[at + k]} << (8 * k);
  return value;
}

TEST(RollbackCopy, BytesAreTheHeaderTheSumsTheOldBytesAndTheirChecksum) {
  const Bytes old = pattern(1300, 3);
  const Bytes layout = pattern(1100, 5);
  const RollbackCopy copy = makeRollbackCopy(stampOf(42, old.size()), head(old, 1100), layout);
  const Bytes bytes = encodeRollbackCopy(copy);
  // Three blocks of 512 cover the 1100 bytes of the write.
  ASSERT_EQ(bytes.size(), 57u + 3 * 16 + 1100 + 8);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "SFXUNDO2");
  EXPECT_EQ(bytes[8], 0);
  const std::vector<std::uint64_t> header = {512, 7, 42, 1300, 1100, 1100};
  for (std::size_t k = 0; k < header.size(); ++k)
    EXPECT_EQ(numberAt(bytes, 9 + 8 * k), header[k]) << k;
  for (std::size_t block = 0; block < 3; ++block) {
    const std::size_t from = block * 512;
    const std::size_t to = std::min<std::size_t>(from + 512, 1100);
    const auto sum = [&](const Bytes& b) {
      return checksum(std::span(b).subspan(from, to - from));
    };
    EXPECT_EQ(numberAt(bytes, 57 + 16 * block), sum(old)) << block;
    EXPECT_EQ(numberAt(bytes, 57 + 16 * block + 8), sum(layout)) << block;
  }
  EXPECT_TRUE(std::equal(old.begin(), old.begin() + 1100, bytes.begin() + 57 + 48));
  EXPECT_EQ(numberAt(bytes, bytes.size() - 8), checksum(std::span(bytes).first(bytes.size() - 8)));
  // FNV-1a's own test value.
  EXPECT_EQ(checksum(std::vector<std::uint8_t>{'a'}), 0xaf63dc4c8601ec8cull);

  EXPECT_EQ(rollbackCopyLength(bytes), bytes.size());
  EXPECT_EQ(decodeRollbackCopy(bytes), copy);
}

TEST(RollbackCopy, AnythingButAWholeUndamagedCopyIsNotRecognised) {
  const Bytes old = pattern(2000, 3);
  const Bytes layout = pattern(2500, 5);
  const Bytes good = encodeRollbackCopy(makeRollbackCopy(stampOf(42, old.size()), old, layout));
  ASSERT_TRUE(decodeRollbackCopy(good));
  // Every byte but the recovery's mark changed, one at a time.
  for (std::size_t at = 0; at < good.size(); ++at) {
    if (at == kRecoveringMarkAt) continue;
    Bytes damaged = good;
    damaged[at] ^= 0x10;
    EXPECT_FALSE(decodeRollbackCopy(damaged)) << "byte " << at;
  }
  Bytes marked = good;
  marked[kRecoveringMarkAt] = kRecoveringMark;
  const std::optional<RollbackCopy> recovering = decodeRollbackCopy(marked);
  ASSERT_TRUE(recovering);
  EXPECT_TRUE(recovering->recovering);
  marked[kRecoveringMarkAt] = 2;
  EXPECT_FALSE(decodeRollbackCopy(marked));

  // What an earlier format left: a mark, the old size, the count, the bytes.
  Bytes earlier = {'S', 'F', 'X', 'U', 'N', 'D', 'O', '1'};
  for (const std::uint64_t number : {std::uint64_t{2000}, std::uint64_t{100}}) {
    for (int k = 0; k < 8; ++k) earlier.push_back(static_cast<std::uint8_t>(number >> (8 * k)));
  }
  earlier.insert(earlier.end(), old.begin(), old.begin() + 100);
  const std::vector<std::pair<const char*, Bytes>> others = {
      {"cut short by one", head(good, good.size() - 1)},
      {"cut after the header", head(good, kRollbackHeaderBytes + 8)},
      {"one byte more",
       [&] {
         Bytes b = good;
         b.push_back(0);
         return b;
       }()},
      {"empty", {}},
      {"an earlier format", earlier},
  };
  for (const auto& [what, bytes] : others) {
    EXPECT_FALSE(decodeRollbackCopy(bytes)) << what;
  }
  EXPECT_FALSE(rollbackCopyLength(earlier));
  EXPECT_FALSE(rollbackCopyLength(head(good, kRollbackHeaderBytes - 1)));
}

TEST(RollbackCopy, FitsOnlyTheFileAnInterruptedWriteOfItsSaveLeft) {
  // A write of 3000 bytes over a file of 2600: it grows the file.
  const Bytes old = pattern(2600, 3);
  const Bytes layout = pattern(3000, 5);
  const RollbackCopy copy = makeRollbackCopy(stampOf(42, old.size()), old, layout);
  const Bytes written = spliced(layout, old, 3000);
  struct Case {
    const char* what;
    Bytes file;
    std::uint64_t inode;
    std::uint64_t device;
    bool fits;
  };
  Bytes oneBlockChanged = old;
  oneBlockChanged[1100] ^= 1;
  Bytes newThenOldThenNew = spliced(layout, old, 512);
  std::copy(layout.begin() + 1536, layout.begin() + 2048, newThenOldThenNew.begin() + 1536);
  Bytes twoTorn = spliced(layout, old, 700);
  twoTorn[1300] ^= 1;
  const Case cases[] = {
      {"untouched", old, 42, 7, true},
      {"written whole", written, 42, 7, true},
      {"stopped at a block's end", spliced(layout, old, 1024), 42, 7, true},
      {"torn inside a block", spliced(layout, old, 1300), 42, 7, true},
      {"torn in the first byte", spliced(layout, old, 1), 42, 7, true},
      {"torn past the old end", spliced(layout, old, 2800), 42, 7, true},
      {"another file under the name", old, 43, 7, false},
      {"the same number on another device", old, 42, 8, false},
      {"shorter than before", head(old, 2599), 42, 7, false},
      {"longer than the write makes it",
       [&] {
         Bytes b = written;
         b.push_back(0);
         return b;
       }(),
       42, 7, false},
      {"old blocks after a change in the middle", oneBlockChanged, 42, 7, false},
      {"a new block after an old one", newThenOldThenNew, 42, 7, false},
      {"two torn blocks", twoTorn, 42, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileStamp now = stampOf(c.inode, c.file.size());
    now.device = c.device;
    EXPECT_EQ(fitsInterruptedWrite(copy, now, head(c.file, 3000)), c.fits);
  }
  // A recovery began: its own writes are in the file, so only the file's
  // identity and length count.
  RollbackCopy recovering = copy;
  recovering.recovering = true;
  const Bytes scrambled = spliced(oneBlockChanged, layout, 2200);
  EXPECT_TRUE(fitsInterruptedWrite(recovering, stampOf(42, 3000), scrambled));
  EXPECT_FALSE(fitsInterruptedWrite(recovering, stampOf(43, 2600), head(old, 3000)));
  EXPECT_FALSE(fitsInterruptedWrite(recovering, stampOf(42, 2500), head(old, 2500)));
}

// On the fake file system: the load that finds a copy.
const std::string kFile = "/d/HERO.vok";
const std::string kCopy = "/d/.HERO.vok.rollback";
const std::string kSetAside = "/d/.HERO.vok.rollback-not-applied";

// The record `bytes` hold, as the load reads them.
CharacterRecord recordOf(const Bytes& bytes) {
  test_support::FakeFileSystem files;
  files.put("/e/X.vok", bytes);
  LoadedCharacter loaded;
  EXPECT_EQ(loadCharacterFile("/e/X.vok", loaded, LoadMode::ReadOnly, {}, files),
            LoadResult::Loaded);
  return loaded.record;
}

Bytes character(const std::string& name, std::uint16_t seed) {
  fixture::Character c;
  c.name = name;
  c.seed = seed;
  c.trailerText = std::string(1500, 'x');
  return fixture::build(c).bytes;
}

// An interrupted in-place write of `layout` over the file's `old`, torn
// after `cut` bytes, with its copy beside it.
void interrupted(test_support::FakeFileSystem& files, const Bytes& old, const Bytes& layout,
                 std::size_t cut) {
  files.put(kFile, old);
  FileStatus status;
  ASSERT_FALSE(files.status(kFile, Links::Follow, status));
  files.put(kCopy,
            encodeRollbackCopy(makeRollbackCopy(status.stamp, head(old, layout.size()), layout)));
  FileSystem::Handle file = FileSystem::kNoHandle;
  ASSERT_FALSE(files.open(kFile, Access::ReadWrite, file));
  ASSERT_FALSE(files.write(file, 0, head(layout, cut)));
  files.close(file);
}

TEST(RollbackCopyLoad, ReadOnlyLoadShowsTheRecoveryToComeAndWritesNothing) {
  const Bytes old = character("Old", 3);
  const Bytes layout = character("New and longer", 4);
  test_support::FakeFileSystem files;
  interrupted(files, old, layout, 2000);
  const Bytes torn = files.bytes(kFile);
  const std::vector<std::string> names = files.names();

  LoadedCharacter read;
  ASSERT_EQ(loadCharacterFile(kFile, read, LoadMode::ReadOnly, {}, files), LoadResult::Loaded);
  EXPECT_EQ(writeCharacter(read.record), writeCharacter(recordOf(old)));
  EXPECT_EQ(read.rollbackNote, kWaitingRollbackNote);
  EXPECT_EQ(files.bytes(kFile), torn);
  EXPECT_EQ(files.names(), names);

  LoadedCharacter edited;
  ASSERT_EQ(loadCharacterFile(kFile, edited, LoadMode::Edit, {}, files), LoadResult::Loaded);
  EXPECT_EQ(files.bytes(kFile), old);
  EXPECT_EQ(edited.rollbackNote, kRolledBackNote);
  EXPECT_EQ(files.names(), std::vector<std::string>{kFile});
}

TEST(RollbackCopyLoad, ACopyThatDoesNotFitIsSetAsideUnderAFreeNameAndNeverApplied) {
  // The repro: a save of HERO killed before its write, the file then
  // replaced by another character; set-aside copies of earlier runs stay.
  const Bytes hero = character("Hero", 3);
  const Bytes other = character("Tam", 9);
  test_support::FakeFileSystem files;
  interrupted(files, hero, character("Hero, edited", 4), 0);
  const Bytes copy = files.bytes(kCopy);
  files.put(kFile, other);  // a new file under the name
  files.put(kSetAside, {1});

  LoadedCharacter read;
  ASSERT_EQ(loadCharacterFile(kFile, read, LoadMode::ReadOnly, {}, files), LoadResult::Loaded);
  EXPECT_EQ(writeCharacter(read.record), writeCharacter(recordOf(other)));
  EXPECT_EQ(read.rollbackNote, kUnfitRollbackWaitsNote);
  EXPECT_EQ(files.names(), (std::vector<std::string>{kCopy, kSetAside, kFile}));

  LoadedCharacter edited;
  ASSERT_EQ(loadCharacterFile(kFile, edited, LoadMode::Edit, {}, files), LoadResult::Loaded);
  EXPECT_EQ(files.bytes(kFile), other);
  EXPECT_FALSE(edited.rolledBack);
  EXPECT_EQ(edited.rollbackNote,
            std::string(kUnfitRollbackNote) + console::quoteFileName(kSetAside + "-2"));
  EXPECT_EQ(files.names(), (std::vector<std::string>{kSetAside, kSetAside + "-2", kFile}));
  EXPECT_EQ(files.bytes(kSetAside + "-2"), copy);
  EXPECT_EQ(files.bytes(kSetAside), Bytes{1});
}

TEST(RollbackCopyLoad, SettingACopyAsideUnderAnyFailureLosesNoCopy) {
  // The editing load of a file whose copy does not fit, failing at each
  // call in turn: the run may end, but the copy is still there under one
  // of its names, and the copy set aside by an earlier run keeps its
  // bytes.
  const Bytes other = character("Tam", 9);
  for (std::size_t n = 1;; ++n) {
    SCOPED_TRACE("failure at call " + std::to_string(n));
    test_support::FakeFileSystem files;
    interrupted(files, character("Hero", 3), character("Hero, edited", 4), 0);
    const Bytes copy = files.bytes(kCopy);
    files.put(kFile, other);
    files.put(kSetAside, {1});
    files.troubleAt(files.calls() + n, test_support::FakeFileSystem::Trouble::Fail);
    LoadedCharacter edited;
    bool ended = false;
    try {
      (void)loadCharacterFile(kFile, edited, LoadMode::Edit, {}, files);
    } catch (const console::FatalError&) {
      ended = true;
    }
    EXPECT_EQ(files.bytes(kSetAside), Bytes{1});
    EXPECT_EQ(files.bytes(kFile), other);
    const bool kept = (files.has(kCopy) && files.bytes(kCopy) == copy) ||
                      (files.has(kSetAside + "-2") && files.bytes(kSetAside + "-2") == copy);
    EXPECT_TRUE(kept) << "the copy is gone";
    if (!files.troubleCame()) {
      EXPECT_FALSE(ended);
      break;
    }
  }
}

}  // namespace
}  // namespace sheetfix
