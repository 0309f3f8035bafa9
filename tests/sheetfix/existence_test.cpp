#include "sheetfix/storage/existence.hpp"
#include "sheetfix/storage/save.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <optional>
#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "tests/sheetfix/character_fixture.hpp"
#include "tests/sheetfix/save_support.hpp"
#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/fatal.hpp"

namespace sheetfix {
namespace {

using namespace test_support;

mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class SaveFile : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_ / name; }
  test_support::TempFolder folder_;
};

TEST_F(SaveFile, ResultHoldsTheLayoutThenTheOldBytesPastIt) {
  struct Case {
    const char* what;
    Bytes old;
    Bytes layout;
    Bytes expected;
  };
  const Bytes big = pattern(3 << 20, 3);  // a tail longer than one copy's chunk
  const Case cases[] = {
      {"same length", {1, 2, 3, 4}, {9, 8, 7, 6}, {9, 8, 7, 6}},
      {"shorter layout keeps the tail", {1, 2, 3, 4, 5, 6}, {9, 8}, {9, 8, 3, 4, 5, 6}},
      {"longer layout grows the file", {1, 2}, {9, 8, 7, 6}, {9, 8, 7, 6}},
      {"one byte file", {1}, pattern(7614, 7), pattern(7614, 7)},
      {"a tail of megabytes", big, pattern(7614, 7), joined(pattern(7614, 7), big, 7614)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    writeBytes(path("HERO.vok"), test.old);
    EXPECT_EQ(saveFile(path("HERO.vok"), test.layout), SaveOutcome::Replaced);
    EXPECT_EQ(readBytes(path("HERO.vok")), test.expected);
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  }
}

TEST_F(SaveFile, PermissionBitsAreKept) {
  // Set-user-ID, set-group-ID and sticky bits are permission bits too.
  for (mode_t mode : {0600u, 0640u, 0604u, 0755u, 0666u, 04755u, 02640u, 06750u, 01644u}) {
    SCOPED_TRACE(mode);
    writeBytes(path("HERO.vok"), pattern(100, 1));
    ASSERT_EQ(::chmod(path("HERO.vok").c_str(), mode), 0);
    saveFile(path("HERO.vok"), pattern(50, 2));
    EXPECT_EQ(modeOf(path("HERO.vok")), mode);
  }
}

TEST_F(SaveFile, SymbolicLinkStaysAndItsTargetIsReplaced) {
  ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
  const Bytes old = pattern(200, 5);
  writeBytes(path("real/HERO.vok"), old);
  ASSERT_EQ(::symlink("real/HERO.vok", path("link.vok").c_str()), 0);
  ASSERT_EQ(::symlink("link.vok", path("link2.vok").c_str()), 0);

  const Bytes layout = pattern(120, 9);
  EXPECT_EQ(saveFile(path("link2.vok"), layout), SaveOutcome::Replaced);
  EXPECT_EQ(readBytes(path("real/HERO.vok")), joined(layout, old, 120));
  for (const char* link : {"link.vok", "link2.vok"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(path(link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_EQ(entries(folder_.path()), (std::vector<std::string>{"link.vok", "link2.vok", "real"}));
  EXPECT_EQ(entries(path("real")), std::vector<std::string>{"HERO.vok"});
}

// Everything a file has beside its bytes, as the system reports it: mode,
// owner, group, and every extended attribute with its value (the ACL is
// system.posix_acl_access).
std::string metadataOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  std::string text = std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_uid) + ":" +
                     std::to_string(st.st_gid);
  std::string names(4096, '\0');
  const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
  std::vector<std::string> sorted;
  for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
    const std::string name = names.c_str() + at;
    std::string value(4096, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    sorted.push_back(name + "=" + value);
    at += name.size() + 1;
  }
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& entry : sorted) text += " " + entry;
  return text;
}

bool haveAclTools() { return std::system("command -v setfacl >/dev/null 2>&1") == 0; }

TEST_F(SaveFile, EverythingTheFileHadBesideItsBytesIsKept) {
  // Dropping the ACL would widen the group to the mask's rights; dropping
  // the owner would hand the file to whoever saved it.
  if (!haveAclTools()) GTEST_SKIP() << "needs setfacl (the acl package)";
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
  struct Case {
    const char* what;
    const char* setUp;  // run with the file's name after it
    bool unprivilegedSaver;
    bool hardLinked;
    SaveOutcome outcome;
  };
  const Case cases[] = {
      {"an ACL and a user attribute",
       "chmod 640 F && setfacl -m u:nobody:rw F && setfattr -n user.c -v x F", false, false,
       SaveOutcome::Replaced},
      {"another user's file saved by root", "chown 1234:2345 F && chmod 4750 F", false, false,
       SaveOutcome::Replaced},
      // A value of no bytes is a value, read as 0 bytes.
      {"an attribute with an empty value", "setfattr -n user.empty F && setfattr -n user.c -v x F",
       false, false, SaveOutcome::Replaced},
      {"a group-writable file saved by a member who does not own it",
       "chown 0:65534 F && chmod 664 F && setfacl -m u:daemon:r F && setfattr -n user.c -v y F",
       true, false, SaveOutcome::InPlace},
      {"a hard-linked file with an ACL", "chmod 640 F && setfacl -m u:nobody:rw F", false, true,
       SaveOutcome::InPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unprivilegedSaver && ::geteuid() != 0) continue;
    const std::string file = path("F");
    writeBytes(file, pattern(9000, 3));
    if (c.hardLinked) {
      ASSERT_EQ(::link(file.c_str(), path("G").c_str()), 0);
    }
    const std::string command = "cd '" + folder_.path() + "' && " + c.setUp;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string before = metadataOf(file);
    const BackupPolicy copied =
        c.hardLinked ? BackupPolicy{BackupControl::Simple, "~"} : BackupPolicy{};
    const auto save = [&] { return static_cast<int>(saveFile(file, pattern(7000, 5), copied)); };
    EXPECT_EQ(c.unprivilegedSaver ? runUnprivileged(save) : save(), static_cast<int>(c.outcome));
    EXPECT_EQ(metadataOf(file), before);
    EXPECT_EQ(readBytes(file), joined(pattern(7000, 5), pattern(9000, 3), 7000));
    // The copy a hard-linked file's backup is keeps the same.
    if (c.hardLinked) {
      EXPECT_EQ(metadataOf(path("F~")), before);
    }
    for (const std::string& name : entries(folder_.path())) ::unlink(path(name).c_str());
  }
}

TEST_F(SaveFile, HardLinkedFileIsWrittenInPlaceSoEveryNameSeesIt) {
  const Bytes old = pattern(400, 5);
  writeBytes(path("HERO.vok"), old);
  ASSERT_EQ(::link(path("HERO.vok").c_str(), path("COPY.vok").c_str()), 0);
  struct stat before {};
  ::stat(path("HERO.vok").c_str(), &before);

  const Bytes layout = pattern(300, 11);
  EXPECT_EQ(saveFile(path("HERO.vok"), layout), SaveOutcome::InPlace);
  EXPECT_EQ(readBytes(path("HERO.vok")), joined(layout, old, 300));
  EXPECT_EQ(readBytes(path("COPY.vok")), joined(layout, old, 300));
  struct stat after {};
  ::stat(path("HERO.vok").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
}

TEST_F(SaveFile, FileSizeLimitLeavesTheOriginalWholeAndNoTemporaryFile) {
  struct Case {
    const char* what;
    std::size_t oldSize;
    std::size_t newSize;
    rlim_t limit;
    bool hardLinked;  // forces the in-place write
  };
  const Case cases[] = {
      {"replacing, limit below the old size", 8000, 8000, 4000, false},
      {"replacing, growing past the limit", 8000, 9000, 8500, false},
      {"in place, growing past the limit", 8000, 9000, 8000, true},
      {"in place, limit below the old size", 8000, 8000, 4000, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const Bytes old = pattern(test.oldSize, 3);
    writeBytes(path("HERO.vok"), old);
    if (test.hardLinked) {
      ASSERT_EQ(::link(path("HERO.vok").c_str(), path("COPY.vok").c_str()), 0);
    }
    struct sigaction before {};
    ::sigaction(SIGXFSZ, nullptr, &before);
    int error = 0;
    {
      const FileSizeLimit limit(test.limit);
      error =
          test_support::fatalNumber([&] { saveFile(path("HERO.vok"), pattern(test.newSize, 7)); });
    }
    EXPECT_EQ(error, console::kDiskFull);
    EXPECT_EQ(readBytes(path("HERO.vok")), old);
    std::vector<std::string> expected = {"HERO.vok"};
    if (test.hardLinked) expected.insert(expected.begin(), "COPY.vok");
    EXPECT_EQ(entries(folder_.path()), expected);
    // The signal's disposition is back as it was.
    struct sigaction after {};
    ::sigaction(SIGXFSZ, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    if (test.hardLinked) ::unlink(path("COPY.vok").c_str());
  }
}

TEST_F(SaveFile, FolderThatAllowsNoNewFileIsWrittenInPlace) {
  // The child may be another user: let it reach the folder.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("locked").c_str(), 0755), 0);
  const Bytes old = pattern(600, 3);
  writeBytes(path("locked/HERO.vok"), old);
  ASSERT_EQ(::chmod(path("locked/HERO.vok").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(path("locked").c_str(), 0555), 0);

  const Bytes layout = pattern(500, 13);
  const std::string file = path("locked/HERO.vok");
  const int status =
      runUnprivileged([&] { return saveFile(file, layout) == SaveOutcome::InPlace ? 0 : 1; });
  ASSERT_NE(status, test_support::kStillPrivileged) << "could not drop privileges";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readBytes(file), joined(layout, old, 500));
  EXPECT_EQ(entries(path("locked")), std::vector<std::string>{"HERO.vok"});
}

TEST_F(SaveFile, SomeoneElsesWritableFileIsWrittenInPlaceAndKeepsItsOwner) {
  // A replacement would belong to the saver: in place, the owner stays. In a
  // sticky folder the rename would be refused outright.
  if (::geteuid() != 0) GTEST_SKIP() << "needs a saver who does not own the file";
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  for (const mode_t folderMode : {mode_t{0777}, mode_t{01777}}) {
    SCOPED_TRACE(folderMode);
    const std::string shared = path("shared" + std::to_string(folderMode));
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), folderMode), 0);
    const Bytes old = pattern(600, 3);
    const std::string file = shared + "/HERO.vok";
    writeBytes(file, old);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    const Bytes layout = pattern(500, 13);
    const int status =
        runUnprivileged([&] { return saveFile(file, layout) == SaveOutcome::InPlace ? 0 : 1; });
    ASSERT_NE(status, test_support::kStillPrivileged) << "could not drop privileges";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(file), joined(layout, old, 500));
    EXPECT_EQ(entries(shared), std::vector<std::string>{"HERO.vok"});
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
  }
}

TEST_F(SaveFile, TerminationSignalDuringSavesLeavesAWholeFileAndNoTemporary) {
  // A child saves two contents by turns until this process's SIGTERM: one
  // that lands before a save's commit point undoes that save and ends the
  // child by the signal; one after it finds the file saved, and the child
  // ends as told.
  constexpr int kSavedThenEnded = 77;
  const Bytes first = pattern(9000, 3);
  const Bytes second = pattern(9000, 5);
  const std::string file = path("HERO.vok");
  writeBytes(file, first);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int k = 0;; ++k) {
        FileStatus now;
        systemFileSystem().status(file, Links::Follow, now);
        const SaveResult saved = saveLayout(file, now.stamp, k % 2 == 0 ? second : first);
        if (saved.heldSignal == SIGTERM) ::_exit(kSavedThenEnded);
      }
    }
    ::usleep(static_cast<useconds_t>(3000 + 1700 * round));
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == kSavedThenEnded))
        << status;
    const Bytes now = readBytes(file);
    EXPECT_TRUE(now == first || now == second);
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  }
}

TEST_F(SaveFile, KillAtAnyMomentLeavesOldOrNewAndTheNextSaveClearsAnyLeftover) {
  // A child saves two contents by turns and is killed at a random moment,
  // 200 times. SIGKILL cannot be deferred: the file must still be one whole
  // content, and a temporary named in the moment of the replace must go
  // with the next save. The tail makes each save long enough to be hit
  // anywhere.
  Bytes first = pattern(9000, 3);
  first.resize(first.size() + 300000, 0x11);
  const Bytes second = pattern(8000, 5);
  const Bytes secondWhole = joined(second, first, 8000);
  const std::string file = path("HERO.vok");
  writeBytes(file, first);
  std::mt19937 random(12);
  std::uniform_int_distribution<int> delay(0, 4000);
  int leftovers = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        for (int k = 0;; ++k)
          saveFile(file, k % 2 == 0 ? second : Bytes(first.begin(), first.begin() + 9000));
      } catch (...) {
        ::_exit(3);
      }
    }
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed";
    const Bytes now = readBytes(file);
    ASSERT_TRUE(now == first || now == secondWhole);
    if (entries(folder_.path()).size() > 1) ++leftovers;
    saveFile(file, Bytes(first.begin(), first.begin() + 9000));
    ASSERT_EQ(readBytes(file), first);
    ASSERT_EQ(entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  }
  ::testing::Test::RecordProperty("leftovers_right_after_kill", leftovers);
  std::cout << "leftovers right after a kill: " << leftovers << " of 200\n";
}

TEST_F(SaveFile, KilledInPlaceWriteIsUndoneByTheNextLoad) {
  // A hard-linked file is written in place. A child saves two records by
  // turns and is killed at a random moment, 200 times; the next load finds
  // the file whole, or puts it back from the rollback copy.
  const auto character = [](const std::string& name, char fill) {
    fixture::Character c;
    c.name = name;
    c.trailerText = std::string(30000, fill);
    c.seed = 3;
    return fixture::build(c).bytes;
  };
  Bytes first = character("First", 'a');
  first.resize(first.size() + 200000, 0x11);  // a tail the save keeps
  const Bytes secondLayout = character("Second one", 'b');
  const Bytes firstLayout(first.begin(),
                          first.begin() + static_cast<std::ptrdiff_t>(secondLayout.size()));
  const Bytes secondWhole = joined(secondLayout, first, secondLayout.size());
  const std::string file = path("HERO.vok");
  writeBytes(file, first);
  ASSERT_EQ(::link(file.c_str(), path("COPY.vok").c_str()), 0);
  std::mt19937 random(56);
  std::uniform_int_distribution<int> delay(0, 6000);
  int rolledBack = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int k = 0;; ++k) {
        const SaveOutcome outcome = saveFile(file, k % 2 == 0 ? secondLayout : firstLayout);
        if (outcome != SaveOutcome::InPlace) ::_exit(10 + static_cast<int>(outcome));
      }
    }
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed: " << status;
    LoadedCharacter loaded;
    ASSERT_EQ(loadCharacterFile(file, loaded), LoadResult::Loaded);
    if (loaded.rolledBack) ++rolledBack;
    const Bytes now = readBytes(file);
    ASSERT_TRUE(now == first || now == secondWhole);
    ASSERT_EQ(entries(folder_.path()), (std::vector<std::string>{"COPY.vok", "HERO.vok"}));
  }
  ::testing::Test::RecordProperty("rolled_back", rolledBack);
  std::cout << "in-place kills undone from the rollback copy: " << rolledBack << " of 200\n";
}

// Whether /proc/locks shows a request waiting for a lock on `inode`.
bool lockAwaited(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string mark = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
  }
  return false;
}

TEST_F(SaveFile, ASecondSaveWaitsForTheFirstsLockThenFindsTheFileChangedAndWritesNothing) {
  // This process stands for the first save: it holds the file's lock, and
  // replaces the file, as a save does, while the second waits.
  struct Case {
    const char* what;
    bool hardLinked;
  };
  const Case cases[] = {{"a replace", false}, {"an in-place write", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("HERO.vok");
    writeBytes(file, pattern(9000, 3));
    if (c.hardLinked) {
      ASSERT_EQ(::link(file.c_str(), path("COPY.vok").c_str()), 0);
    }
    FileStatus loaded;
    ASSERT_FALSE(systemFileSystem().status(file, Links::Follow, loaded));
    const int held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLKW, &whole), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(held);  // the first save's, not this one's
      ::alarm(20);
      ::_exit(static_cast<int>(
          saveLayout(file, loaded.stamp, pattern(7000, 5), {BackupControl::Simple, "~"}).outcome));
    }
    bool waiting = false;
    for (int look = 0; look < 20000 && !(waiting = lockAwaited(loaded.stamp.inode)); ++look) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) break;  // it did not wait
      ::usleep(500);
    }
    EXPECT_TRUE(waiting) << "the second save did not wait for the lock";
    const Bytes theirs = pattern(9500, 11);
    if (c.hardLinked) {
      test_support::rewriteInPlace(file, theirs);
    } else {
      writeBytes(path("first"), theirs);
      ASSERT_EQ(::rename(path("first").c_str(), file.c_str()), 0);
    }
    ::close(held);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(SaveOutcome::ChangedSinceLoad));
    EXPECT_EQ(readBytes(file), theirs);
    std::vector<std::string> expected = {"HERO.vok"};
    if (c.hardLinked) expected.insert(expected.begin(), "COPY.vok");
    EXPECT_EQ(entries(folder_.path()), expected);
    for (const std::string& name : entries(folder_.path())) ::unlink(path(name).c_str());
  }
}

TEST_F(SaveFile, ALeftoverThatIsASecondNameOfTheFileGoesBeforeTheLinkCountDecides) {
  // A killed save's staged backup is another link of the file; were it
  // counted, the file would be written in place though it can be replaced.
  writeBytes(path("HERO.vok"), pattern(500, 3));
  ASSERT_EQ(::link(path("HERO.vok").c_str(), path(".HERO.vok.saving-Ab12Cd").c_str()), 0);
  EXPECT_EQ(saveFile(path("HERO.vok"), pattern(400, 5)), SaveOutcome::Replaced);
  EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
}

TEST_F(SaveFile, LeftoverOfAKilledSaveGoesAndALiveSavesTemporaryStays) {
  // A killed save's temporary is locked by nobody; a live save holds its
  // lock (here through another open of the file). Names that only look
  // alike are the user's.
  writeBytes(path("HERO.vok"), pattern(500, 3));
  const std::vector<std::string> kept = {".HERO.vok.saving-live01", ".HERO.vok.saving-toolong",
                                         ".OTHER.vok.saving-abcdef", ".HERO.vok.XXXXXX"};
  for (const std::string& name : kept) writeBytes(path(name), {1});
  writeBytes(path(".HERO.vok.saving-dead01"), {2});
  const int live = ::open(path(".HERO.vok.saving-live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  saveFile(path("HERO.vok"), pattern(400, 5));
  ::close(live);
  std::vector<std::string> expected = kept;
  expected.push_back("HERO.vok");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(folder_.path()), expected);
}

TEST_F(SaveFile, ReadOnlyFileInReadOnlyFolderFailsWithPermissionDeniedAndStaysWhole) {
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("locked").c_str(), 0755), 0);
  const Bytes old = pattern(600, 3);
  writeBytes(path("locked/HERO.vok"), old);
  ASSERT_EQ(::chmod(path("locked/HERO.vok").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(path("locked").c_str(), 0555), 0);

  const std::string file = path("locked/HERO.vok");
  const int status = runUnprivileged(
      [&] { return test_support::fatalNumber([&] { saveFile(file, pattern(500, 13)); }); });
  EXPECT_EQ(status, console::kPermissionDenied);
  EXPECT_EQ(readBytes(file), old);
}

TEST(ExistenceTest, CreatesAMissingFileAndReportsData) {
  test_support::TempFolder folder;
  struct Case {
    const char* what;
    std::optional<Bytes> content;
    bool hasData;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false},
      {"empty", Bytes{}, false},
      {"one byte", Bytes{0}, true},
      {"a whole file", pattern(7614, 1), true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string name = folder / "X.vok";
    ::unlink(name.c_str());
    if (test.content) writeBytes(name, *test.content);
    EXPECT_EQ(fileHasData(name), test.hasData);
    ASSERT_TRUE(test_support::exists(name));  // the append-open leaves it there
    EXPECT_EQ(readBytes(name), test.content.value_or(Bytes{}));
  }
}

TEST(ExistenceTest, DeletingThroughALinkTakesOnlyWhatTheTestCreated) {
  // A link to a missing file: the append-open creates the target, and the
  // deletion must take that empty file away with the name. An empty file
  // that was there before the test is not the program's to delete: only the
  // link goes.
  struct Case {
    const char* what;
    bool targetExists;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"a dangling link", false, {"w", "x"}},
      {"a link to an existing empty file", true, {"w", "x", "x/.keep"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    test_support::TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "w").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder / "x").c_str(), 0755), 0);
    if (test.targetExists) writeBytes(folder / "x/.keep", Bytes{});
    const std::string name = folder / "w/X.vok";
    ASSERT_EQ(::symlink("../x/.keep", name.c_str()), 0);
    EXPECT_FALSE(fileHasData(name));
    deleteFile(name);
    std::vector<std::string> left;
    for (const std::string& sub : entries(folder.path())) {
      left.push_back(sub);
      for (const std::string& inner : entries(folder / sub)) left.push_back(sub + "/" + inner);
    }
    EXPECT_EQ(left, test.left);
  }
}

TEST(ExistenceTest, AnEarlierTestsCreationDoesNotCarryOver) {
  // The test creates A's target; B then leads to an empty file that was
  // there before B's own test: deleting B leaves that file.
  test_support::TempFolder folder;
  ASSERT_EQ(::symlink("made.vok", (folder / "A.vok").c_str()), 0);
  EXPECT_FALSE(fileHasData(folder / "A.vok"));
  ASSERT_EQ(::symlink("made.vok", (folder / "B.vok").c_str()), 0);
  EXPECT_FALSE(fileHasData(folder / "B.vok"));
  deleteFile(folder / "B.vok");
  EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"A.vok", "made.vok"}));
}

TEST(ExistenceTest, PipeWithNoOneAtTheOtherEndFailsAtOnceAndStays) {
  // Opening a pipe waits for its other end; a user typing its name would be
  // stuck where not even Ctrl+C is read. A child runs the test so that a
  // wait ends by the alarm instead of holding up the suite.
  test_support::TempFolder folder;
  const std::string name = folder / "PIPE.vok";
  ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(5);
    ::_exit(test_support::fatalNumber([&] { fileHasData(name); }));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the test waited for the pipe's other end";
  EXPECT_EQ(WEXITSTATUS(status), console::kDiskNotReady);
  EXPECT_TRUE(test_support::exists(name));
}

TEST(FileErrors, NameTheFileAndTheSystemsReason) {
  test_support::TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "D.vok").c_str(), 0755), 0);
  writeBytes(folder / "HERO.vok", pattern(9000, 3));
  ASSERT_EQ(::mkdir((folder / "HERO.vok~").c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::function<void()> action;
    std::string detail;
  };
  const Case cases[] = {
      {"a folder tested for data", [&] { fileHasData(folder / "D.vok"); },
       folder / "D.vok: Is a directory"},
      {"a folder loaded",
       [&] {
         LoadedCharacter loaded;
         (void)loadCharacterFile(folder / "D.vok", loaded, LoadMode::ReadOnly);
       },
       folder / "D.vok: Is a directory"},
      {"a folder saved over", [&] { saveFile(folder / "D.vok", pattern(10, 1)); },
       folder / "D.vok: Is a directory"},
      {"a save past the size limit",
       [&] {
         const FileSizeLimit limit(4000);
         saveFile(folder / "HERO.vok", pattern(8000, 1));
       },
       folder / "HERO.vok: File too large"},
      {"a backup with a folder in its place",
       [&] {
         saveFile(folder / "HERO.vok", pattern(8000, 1), {BackupControl::Simple, "~"});
       },
       folder / "HERO.vok~: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string detail;
    try {
      c.action();
    } catch (const console::FatalError& error) {
      detail = error.detail();
    }
    EXPECT_EQ(detail, c.detail);
  }
}

}  // namespace
}  // namespace sheetfix
