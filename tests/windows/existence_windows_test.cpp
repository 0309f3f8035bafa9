// The Win32 file operations on real files (under wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "sheetfix/storage/existence.hpp"
#include "sheetfix/storage/save.hpp"
#include "tests/support/fatal.hpp"
#include "tests/windows/windows_folder.hpp"

namespace sheetfix {
namespace {

using test_support::fatalNumber;
using windows_test::Bytes;
using windows_test::Folder;
using windows_test::readBytes;
using windows_test::writeBytes;

// Runs the save, existence and delete operations against real files on Windows and checks the
// outcome, the bytes and the names left in the folder. A test writes patterned bytes into a fresh
// Folder, may hold, link or mark the file, then calls the operation and compares the result with
// what overwritten predicts. Saves go through saveFile, which takes the file's stamp just before
// saving, and refusals are read as numbers through fatalNumber. Handles that block other access
// are closed by scope before the content is read back.
Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  // The sum wraps at 256: with seed 99, byte 22 is 253 and byte 23 is 260 - 256 = 4. Two different
  // seeds differ at every offset, so a byte left over from the old content can't pass for a new
  // one.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// `layout` written over `old` from byte 0 without truncating.
Bytes overwritten(const Bytes& layout, const Bytes& old) {
  Bytes result = layout;
  // Only a longer old file has a tail to keep: 100 old bytes under a 40-byte layout give the
  // layout and then old bytes 40 to 99. Without the test, the start of the range would lie past
  // the end of a shorter old file.
  if (old.size() > layout.size())
    result.insert(result.end(), old.begin() + static_cast<long>(layout.size()), old.end());
  return result;
}

// A save as the editor makes one of a file it has just loaded.
SaveOutcome saveFile(const std::string& name, const Bytes& layout,
                     const BackupPolicy& backup = {}) {
  FileStatus status;
  // A status call that reports an error leaves a default stamp, so a missing file still reaches
  // saveLayout instead of stopping here.
  if (systemFileSystem().status(name, Links::Follow, status)) status = {};
  return saveLayout(name, status.stamp, layout, backup).outcome;
}

DWORD attributesOf(const std::filesystem::path& path) {
  // Windows reports FILE_ATTRIBUTE_NORMAL only when no other attribute is set, so masking it makes
  // a plain file read as 0.
  return GetFileAttributesW(path.c_str()) & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
}

// Keeps a file open for reading until the end of the scope, with `share` deciding what other opens
// are allowed meanwhile. The constructor doesn't throw when the open fails, so a test must assert
// open() before relying on the hold.
class Holder {
 public:
  Holder(const std::filesystem::path& path, DWORD share)
      : handle_(
            CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Holder() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(WindowsSaveTest, ReplacesTheFileKeepingTheTailAndLeavesNothingBeside) {
  struct Case {
    std::size_t oldSize;
    std::size_t layoutSize;
  };
  // The pairs cover a kept tail, a file that grows, an empty old file, and a large one whose last
  // 292386 bytes must survive.
  for (const Case c : {Case{100, 40}, Case{40, 100}, Case{0, 30}, Case{300000, 7614}}) {
    SCOPED_TRACE(std::to_string(c.oldSize) + " over " + std::to_string(c.layoutSize));
    Folder folder;
    const Bytes old = pattern(c.oldSize, 1);
    const Bytes layout = pattern(c.layoutSize, 99);
    writeBytes(folder / "C.vok", old);
    EXPECT_EQ(saveFile(folder.name("C.vok"), layout), SaveOutcome::Replaced);
    EXPECT_EQ(readBytes(folder / "C.vok"), overwritten(layout, old));
    // Any temporary file the save left behind would show up as a second entry.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"C.vok"});
  }
}

TEST(WindowsSaveTest, RelativeNamesAreSavedInTheCurrentFolder) {
  Folder folder;
  writeBytes(folder / "R.vok", pattern(50, 3));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  const SaveOutcome method = saveFile("R.vok", pattern(20, 5));
  // The current folder belongs to the whole process and Windows won't remove it while it is
  // current, so it is restored before the checks and before Folder cleans up.
  std::filesystem::current_path(before);
  EXPECT_EQ(method, SaveOutcome::Replaced);
  EXPECT_EQ(readBytes(folder / "R.vok"), overwritten(pattern(20, 5), pattern(50, 3)));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"R.vok"});
}

TEST(WindowsSaveTest, ReadOnlyFileIsRefusedAndStaysAsItWas) {
  Folder folder;
  const Bytes old = pattern(64, 2);
  writeBytes(folder / "RO.vok", old);
  ASSERT_TRUE(SetFileAttributesW((folder / "RO.vok").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(fatalNumber([&] { saveFile(folder.name("RO.vok"), pattern(32, 9)); }),
            console::kPermissionDenied);
  EXPECT_EQ(readBytes(folder / "RO.vok"), old);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"RO.vok"});
}

TEST(WindowsSaveTest, FileHeldOpenElsewhereIsWrittenInPlace) {
  Folder folder;
  const Bytes old = pattern(80, 4);
  const Bytes layout = pattern(30, 8);
  writeBytes(folder / "H.vok", old);
  {
    // Another program reading it, sharing reads and writes but not its removal.
    const Holder holder(folder / "H.vok", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(holder.open());
    // Without FILE_SHARE_DELETE the name can't be replaced while the handle is open, but shared
    // writing still lets the save write into the existing file.
    EXPECT_EQ(saveFile(folder.name("H.vok"), layout), SaveOutcome::InPlace);
  }
  EXPECT_EQ(readBytes(folder / "H.vok"), overwritten(layout, old));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"H.vok"});
}

TEST(WindowsSaveTest, FileLockedAgainstWritingIsRefusedAndStaysAsItWas) {
  Folder folder;
  const Bytes old = pattern(80, 6);
  writeBytes(folder / "L.vok", old);
  {
    // Sharing only reads makes any open for writing fail, so writing in place is ruled out as well
    // as replacing.
    const Holder holder(folder / "L.vok", FILE_SHARE_READ);
    ASSERT_TRUE(holder.open());
    EXPECT_EQ(fatalNumber([&] { saveFile(folder.name("L.vok"), pattern(30, 1)); }),
              console::kPermissionDenied);
  }
  EXPECT_EQ(readBytes(folder / "L.vok"), old);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"L.vok"});
}

TEST(WindowsSaveTest, HardLinkedFileIsWrittenInPlaceForEveryName) {
  Folder folder;
  const Bytes old = pattern(90, 5);
  const Bytes layout = pattern(40, 7);
  writeBytes(folder / "A.vok", old);
  ASSERT_TRUE(CreateHardLinkW((folder / "B.vok").c_str(), (folder / "A.vok").c_str(), nullptr));
  // Both names lead to one file. Putting a new file under A.vok would cut that tie and leave B.vok
  // with the old content.
  EXPECT_EQ(saveFile(folder.name("A.vok"), layout), SaveOutcome::InPlace);
  EXPECT_EQ(readBytes(folder / "A.vok"), overwritten(layout, old));
  EXPECT_EQ(readBytes(folder / "B.vok"), overwritten(layout, old));
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"A.vok", "B.vok"}));
}

TEST(WindowsSaveTest, NextSaveRemovesATemporaryNobodyHolds) {
  Folder folder;
  writeBytes(folder / "T.vok", pattern(20, 1));
  // This leftover, with six characters after the last dash, must be gone after the save, while the
  // longer name below stays.
  writeBytes(folder / ".T.vok.saving-abc123", pattern(5, 1));
  writeBytes(folder / ".T.vok.saving-longer-name", pattern(5, 1));  // not one of ours
  EXPECT_EQ(saveFile(folder.name("T.vok"), pattern(10, 2)), SaveOutcome::Replaced);
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{".T.vok.saving-longer-name", "T.vok"}));
}

TEST(WindowsSaveTest, SimpleBackupKeepsTheOldContent) {
  Folder folder;
  const Bytes old = pattern(70, 3);
  writeBytes(folder / "K.vok", old);
  const BackupPolicy backup{BackupControl::Simple, "~"};
  EXPECT_EQ(saveFile(folder.name("K.vok"), pattern(30, 4), backup), SaveOutcome::Replaced);
  // The backup holds all 70 old bytes, while K.vok gets 30 new ones followed by old bytes 30 to
  // 69.
  EXPECT_EQ(readBytes(folder / "K.vok~"), old);
  EXPECT_EQ(readBytes(folder / "K.vok"), overwritten(pattern(30, 4), old));
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"K.vok", "K.vok~"}));
}

TEST(WindowsSaveTest, FileGoneSinceTheLoadIsNotSavedOrMade) {
  Folder folder;
  // The missing file gives an outcome here, not a fatal error, and the empty folder shows that the
  // save didn't create it.
  EXPECT_EQ(saveFile(folder.name("N.vok"), pattern(12, 1)), SaveOutcome::ChangedSinceLoad);
  EXPECT_TRUE(folder.entries().empty());
}

TEST(WindowsSaveTest, AttributesAndTheFoldersLetterCaseAreKept) {
  struct Case {
    const char* what;
    DWORD attributes;
    const char* typed;  // the name the save is given
  };
  const Case cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN, "HERO.vok"},
      {"hidden, system and archive",
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, "HERO.vok"},
      {"saved under another case", FILE_ATTRIBUTE_ARCHIVE, "hero.vok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    const Bytes old = pattern(100, 2);
    writeBytes(folder / "HERO.vok", old);
    // This comes after writeBytes because it sets the whole attribute set, clearing the archive
    // mark that writing may have left. The hidden case therefore starts without that bit.
    ASSERT_TRUE(SetFileAttributesW((folder / "HERO.vok").c_str(), c.attributes));
    EXPECT_EQ(saveFile(folder.name(c.typed), pattern(40, 5)), SaveOutcome::Replaced);
    // Names match without regard to case, so saving as hero.vok reaches the same file, but the
    // folder must go on listing HERO.vok.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"HERO.vok"});
    // A write marks the file for archiving, as Windows does for any change.
    EXPECT_EQ(attributesOf(folder / "HERO.vok"), c.attributes | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(readBytes(folder / "HERO.vok"), overwritten(pattern(40, 5), old));
  }
}

TEST(WindowsFileTest, ExistenceTestCreatesWhatIsMissingAndDeleteRemovesIt) {
  Folder folder;
  // False covers a missing file too, and the call leaves a new file behind, which the next lines
  // check and delete.
  EXPECT_FALSE(fileHasData(folder.name("E.vok")));
  EXPECT_TRUE(std::filesystem::exists(folder / "E.vok"));
  deleteFile(folder.name("E.vok"));
  EXPECT_TRUE(folder.entries().empty());
  writeBytes(folder / "D.vok", pattern(1, 0));
  EXPECT_TRUE(fileHasData(folder.name("D.vok")));
  EXPECT_EQ(fatalNumber([&] { deleteFile(folder.name("gone.vok")); }), console::kFileNotFound);
  // A missing folder gives a different number from a missing file, and nothing can be created
  // there.
  EXPECT_EQ(fatalNumber([&] { fileHasData(folder.name("no folder\\x.vok")); }),
            console::kPathNotFound);
  // A device is no character file, and reading one could wait for ever.
  EXPECT_EQ(fatalNumber([] { fileHasData("NUL"); }), console::kBadFileName);
}

TEST(WindowsFileTest, NamesTypedInCodePage437BecomeWideNames) {
  Folder folder;
  // 130 is e acute and 225 sharp s in code page 437.
  const std::string typed = folder.name("") + "\x82t\xe1.vok";
  // The call creates the missing file, so the wide name checked next shows how the typed bytes
  // were converted.
  EXPECT_FALSE(fileHasData(typed));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / L"\u00e9t\u00df.vok"));
  writeBytes(folder.path() / L"\u00e9t\u00df.vok", pattern(30, 3));
  EXPECT_EQ(saveFile(typed, pattern(10, 1)), SaveOutcome::Replaced);
  EXPECT_EQ(readBytes(folder.path() / L"\u00e9t\u00df.vok"),
            overwritten(pattern(10, 1), pattern(30, 3)));
}

TEST(WindowsFileTest, ReadOnlyFileIsRefusedAtTheExistenceTestBeforeAnyEdit) {
  Folder folder;
  const Bytes old = pattern(64, 2);
  writeBytes(folder / "RO.vok", old);
  ASSERT_TRUE(SetFileAttributesW((folder / "RO.vok").c_str(), FILE_ATTRIBUTE_READONLY));
  // The refusal comes from the existence test itself, with no save attempted.
  EXPECT_EQ(fatalNumber([&] { fileHasData(folder.name("RO.vok")); }), console::kPermissionDenied);
  EXPECT_EQ(readBytes(folder / "RO.vok"), old);
}

}  // namespace
}  // namespace sheetfix
