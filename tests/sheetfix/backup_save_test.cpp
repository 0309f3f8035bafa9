// Backups made by real saves, on POSIX files and processes.
#include "sheetfix/storage/backup.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "sheetfix/storage/save.hpp"
#include "tests/sheetfix/save_support.hpp"
#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/fatal.hpp"

namespace sheetfix {
namespace {

using namespace test_support;

// Follows symbolic links, as stat does. A failure is recorded and a zeroed status returned,
// because the ASSERT macros cannot be used in a function that returns a value.
struct stat statusOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// GoogleTest builds a new fixture for each test, so no test sees another's files. The old content
// is 2000 bytes longer than the layout, which makes a save that drops the rest of the file show up
// in the comparison with saved().
class SaveWithBackup : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_ / name; }
  test_support::TempFolder folder_;
  const Bytes old_ = pattern(9000, 3);
  const Bytes layout_ = pattern(7000, 5);
  // The new layout, then the old bytes past it.
  Bytes saved() const { return joined(layout_, old_, 7000); }
};

TEST_F(SaveWithBackup, EachControlKeepsTheOldFileAsALinkUnderItsName) {
  using Files = std::map<std::string, Bytes>;
  struct Case {
    const char* what;
    BackupPolicy policy;
    Files before;        // backups already there
    std::string backup;  // empty: none made
  };
  const Bytes older = pattern(50, 7);
  // Existing backups show which rule applies: Existing turns to numbers as soon as one numbered
  // backup is there and goes on from it, .~4~ to .~5~, leaving the simple one as it was.
  const Case cases[] = {
      {"none", {BackupControl::None, "~"}, {{"HERO.vok~", older}}, ""},
      {"simple, the first", {BackupControl::Simple, "~"}, {}, "HERO.vok~"},
      {"simple replaces the older one",
       {BackupControl::Simple, "~"},
       {{"HERO.vok~", older}},
       "HERO.vok~"},
      {"simple with a suffix",
       {BackupControl::Simple, ".bak"},
       {{"HERO.vok~", older}},
       "HERO.vok.bak"},
      {"numbered, the first",
       {BackupControl::Numbered, "~"},
       {{"HERO.vok~", older}},
       "HERO.vok.~1~"},
      {"numbered, the next",
       {BackupControl::Numbered, "~"},
       {{"HERO.vok.~1~", older}, {"HERO.vok.~2~", older}},
       "HERO.vok.~3~"},
      {"existing, simple while none is numbered",
       {BackupControl::Existing, "~"},
       {{"HERO.vok~", older}},
       "HERO.vok~"},
      {"existing, numbered once one is",
       {BackupControl::Existing, "~"},
       {{"HERO.vok~", older}, {"HERO.vok.~4~", older}},
       "HERO.vok.~5~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::TempFolder folder;
    const std::string file = folder / "HERO.vok";
    writeBytes(file, old_);
    for (const auto& [name, bytes] : c.before) writeBytes(folder / name, bytes);
    // Taken before the save, since afterwards the name HERO.vok belongs to a new file and the old
    // inode can be reached only through the backup.
    const ino_t oldInode = statusOf(file).st_ino;

    EXPECT_EQ(saveFile(file, layout_, c.policy), SaveOutcome::Replaced);
    EXPECT_EQ(readBytes(file), saved());
    // Starts from the backups already there. Assigning the new one overwrites an entry of the same
    // name, as in the case where the simple backup replaces an older one; the others must keep
    // their bytes.
    Files expected = c.before;
    expected["HERO.vok"] = saved();
    if (!c.backup.empty()) {
      expected[c.backup] = old_;
      // Another name of the old file: nothing was copied.
      EXPECT_EQ(statusOf(folder / c.backup).st_ino, oldInode);
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
      names.push_back(name);
      EXPECT_EQ(readBytes(folder / name), bytes) << name;
    }
    // The map hands out its names in sorted order, so they can be compared directly. The complete
    // listing also shows that no temporary file stays behind.
    EXPECT_EQ(entries(folder.path()), names);
  }
}

TEST_F(SaveWithBackup, HardLinkedFileIsWrittenInPlaceAfterADurableCopy) {
  writeBytes(path("HERO.vok"), old_);
  ASSERT_EQ(::chmod(path("HERO.vok").c_str(), 0640), 0);
  // With a second name on the inode, putting a new file in place of HERO.vok would leave COPY.vok
  // with the old content. The save therefore writes into the existing file, and both names show
  // the new bytes.
  ASSERT_EQ(::link(path("HERO.vok").c_str(), path("COPY.vok").c_str()), 0);

  EXPECT_EQ(saveFile(path("HERO.vok"), layout_, {BackupControl::Simple, "~"}), SaveOutcome::InPlace);
  EXPECT_EQ(readBytes(path("HERO.vok")), saved());
  EXPECT_EQ(readBytes(path("COPY.vok")), saved());
  EXPECT_EQ(readBytes(path("HERO.vok~")), old_);
  const struct stat backup = statusOf(path("HERO.vok~"));
  // Here the backup has to be a copy with an inode of its own: a further link to the same file
  // would change along with it.
  EXPECT_NE(backup.st_ino, statusOf(path("HERO.vok")).st_ino);
  EXPECT_EQ(backup.st_nlink, 1u);
  // The mask removes the file type and keeps the permission bits, which the copy takes over from
  // the original.
  EXPECT_EQ(backup.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(folder_.path()),
            (std::vector<std::string>{"COPY.vok", "HERO.vok", "HERO.vok~"}));
}

TEST_F(SaveWithBackup, ThroughASymbolicLinkTheBackupLiesBesideTheTarget) {
  ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
  writeBytes(path("real/HERO.vok"), old_);
  // The target is relative to the folder of the link, so it leads into real/ whatever the current
  // directory is.
  ASSERT_EQ(::symlink("real/HERO.vok", path("LINK.vok").c_str()), 0);

  EXPECT_EQ(saveFile(path("LINK.vok"), layout_, {BackupControl::Numbered, "~"}),
            SaveOutcome::Replaced);
  EXPECT_EQ(readBytes(path("real/HERO.vok")), saved());
  EXPECT_EQ(readBytes(path("real/HERO.vok.~1~")), old_);
  // Only the link and the folder are at the top level: nothing was put beside the link.
  EXPECT_EQ(entries(folder_.path()), (std::vector<std::string>{"LINK.vok", "real"}));
}

TEST_F(SaveWithBackup, FileChangedSinceTheLoadIsNotSavedAndGetsNoBackup) {
  // Another program's change would be lost, and the backup would hold its
  // version instead of the file as loaded.
  const Bytes theirs = pattern(9000, 11);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::optional<Bytes> after;  // nullopt: no file
  };
  const std::string file = path("HERO.vok");
  // The other content has 9000 bytes, as many as old_, so the size gives nothing away in the first
  // two cases.
  const Case cases[] = {
      {"rewritten in place, same size", [&] { test_support::rewriteInPlace(file, theirs); },
       theirs},
      {"replaced by another file",
       [&] {
         writeBytes(path("other"), theirs);
         ASSERT_EQ(::rename(path("other").c_str(), file.c_str()), 0);
       },
       theirs},
      {"grown", [&] { test_support::rewriteInPlace(file, joined(old_, theirs)); },
       joined(old_, theirs)},
      {"removed", [&] { ::unlink(file.c_str()); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(file, old_);
    // The stamp must be taken before the change, for saveLayout compares the file with it to
    // notice that someone else was there.
    FileStatus loaded;
    ASSERT_FALSE(systemFileSystem().status(file, Links::Follow, loaded));
    c.change();
    EXPECT_EQ(saveLayout(file, loaded.stamp, layout_, {BackupControl::Numbered, "~"}).outcome,
              SaveOutcome::ChangedSinceLoad);
    if (c.after) {
      EXPECT_EQ(readBytes(file), *c.after);
    }
    // Neither a backup nor a temporary file may remain; where the file was removed, the save must
    // not bring it back. The next case writes it anew.
    EXPECT_EQ(entries(folder_.path()),
              c.after ? std::vector<std::string>{"HERO.vok"} : std::vector<std::string>{});
  }
}

TEST_F(SaveWithBackup, SaverWithoutPrivilegesStillLinksTheBackup) {
  // Linking an open file by descriptor needs a privilege; without it the
  // link goes through /proc, and the backup is still the old file itself.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
  const std::string file = path("HERO.vok");
  writeBytes(file, old_);
  // The saver's own file, or the save would write in place to keep the owner.
  if (::geteuid() == 0) {
    // Only root can give a file away, hence the test for it. 65534 is by convention the user
    // nobody.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  }
  // The number returned tells what went wrong: 1 for a save that did not replace the file, 2 for a
  // backup that is not the old inode.
  const int status = runUnprivileged([&] {
    const ino_t before = statusOf(file).st_ino;
    if (saveFile(file, layout_, {BackupControl::Simple, "~"}) != SaveOutcome::Replaced) return 1;
    return statusOf(path("HERO.vok~")).st_ino == before ? 0 : 2;
  });
  ASSERT_NE(status, test_support::kStillPrivileged) << "could not drop privileges";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readBytes(file), saved());
  EXPECT_EQ(readBytes(path("HERO.vok~")), old_);
}

TEST_F(SaveWithBackup, NumberedBackupsNeverOverwriteOneAndCountOnWithoutLimit) {
  struct Case {
    const char* what;
    std::string existing;                 // a numbered backup there before
    std::vector<std::string> madeByTwo;  // what two saves add
  };
  // The second case goes from 2^63 - 1 to 2^63, more than a signed 64-bit counter can hold. The
  // third crosses to a longer number, where comparing names as text would put 100 before 99.
  const Case cases[] = {
      {"past 64 bits", "HERO.vok.~999999999999999999~",
       {"HERO.vok.~1000000000000000000~", "HERO.vok.~1000000000000000001~"}},
      {"at the largest signed 64-bit number", "HERO.vok.~9223372036854775807~",
       {"HERO.vok.~9223372036854775808~", "HERO.vok.~9223372036854775809~"}},
      {"nines carry into a new digit", "HERO.vok.~99~", {"HERO.vok.~100~", "HERO.vok.~101~"}},
  };
  const Bytes older = pattern(50, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder folder;
    const std::string file = folder / "HERO.vok";
    writeBytes(file, old_);
    writeBytes(folder / c.existing, older);
    EXPECT_EQ(saveFile(file, layout_, {BackupControl::Numbered, "~"}), SaveOutcome::Replaced);
    // What the first save left is what the second must back up. The second writes the same layout
    // again and still gets a number of its own.
    const Bytes first = readBytes(file);
    EXPECT_EQ(saveFile(file, layout_, {BackupControl::Numbered, "~"}), SaveOutcome::Replaced);
    std::vector<std::string> expected = c.madeByTwo;
    expected.push_back("HERO.vok");
    expected.push_back(c.existing);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(folder.path()), expected);
    EXPECT_EQ(readBytes(folder / c.existing), older);
    EXPECT_EQ(readBytes(folder / c.madeByTwo[0]), old_);
    EXPECT_EQ(readBytes(folder / c.madeByTwo[1]), first);
  }
}

TEST_F(SaveWithBackup, FolderThatCannotBeListedStillGetsTheNextNumber) {
  // Write and search rights without read: the numbers cannot be seen, so
  // they are found by trying; the backup there stays.
  if (::geteuid() != 0) GTEST_SKIP() << "needs a saver who is not the folder's owner";
  // The saver is another user and has to pass through this folder to reach the one inside.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  const std::string dir = path("wx");
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const Bytes older = pattern(50, 7);
  writeBytes(dir + "/HERO.vok", old_);
  // Lets the other user write into a file that is not his.
  ASSERT_EQ(::chmod((dir + "/HERO.vok").c_str(), 0666), 0);
  writeBytes(dir + "/HERO.vok.~1~", older);
  // Comes after the files are written, and takes away only the right to list: creating and opening
  // by name still work.
  ASSERT_EQ(::chmod(dir.c_str(), 0333), 0);
  const std::string file = dir + "/HERO.vok";
  const int status = runUnprivileged(
      [&] { return static_cast<int>(saveFile(file, layout_, {BackupControl::Numbered, "~"})); });
  ASSERT_NE(status, test_support::kStillPrivileged);
  // The file belongs to someone else, so it is written in place to keep its owner. The outcome
  // travels back as the number the function returns.
  EXPECT_EQ(status, static_cast<int>(SaveOutcome::InPlace));
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  EXPECT_EQ(readBytes(dir + "/HERO.vok.~1~"), older);
  EXPECT_EQ(readBytes(dir + "/HERO.vok.~2~"), old_);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"HERO.vok", "HERO.vok.~1~", "HERO.vok.~2~"}));
}

TEST_F(SaveWithBackup, BackupNameThatIsTheLinkNamedIsRefusedBeforeAnythingIsTouched) {
  // HERO.vok leads to HERO.vo; its backup with the suffix "k" would be
  // HERO.vok, the link itself.
  writeBytes(path("HERO.vo"), old_);
  ASSERT_EQ(::symlink("HERO.vo", path("HERO.vok").c_str()), 0);
  // The save must end with the error for a bad file name. Had it gone on, the backup would have
  // taken the place of the link that the user named.
  EXPECT_EQ(test_support::fatalNumber([&] {
              saveFile(path("HERO.vok"), layout_, {BackupControl::Simple, "k"});
            }),
            console::kBadFileName);
  struct stat link {};
  // lstat looks at the link itself; stat would follow it and could not show whether it is still a
  // link.
  ASSERT_EQ(::lstat(path("HERO.vok").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(readBytes(path("HERO.vo")), old_);
  EXPECT_EQ(entries(folder_.path()), (std::vector<std::string>{"HERO.vo", "HERO.vok"}));
}

TEST_F(SaveWithBackup, BackupThatCannotBeMadeIsFatalAndTouchesNothing) {
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> arrange;
    std::function<int(const std::string& file)> save;
    int error;
  };
  const BackupPolicy simple{BackupControl::Simple, "~"};
  // The three obstacles hit different ways of making a backup: a folder occupies the name meant
  // for the link, a size limit stops the copy, and a folder without write permission refuses a new
  // name.
  const Case cases[] = {
      {"a folder in the way of the link",
       [](const std::string& folder) {
         ASSERT_EQ(::mkdir((folder + "/HERO.vok~").c_str(), 0755), 0);
       },
       [&](const std::string& file) {
         return test_support::fatalNumber([&] { saveFile(file, layout_, simple); });
       },
       console::kPathFileAccessError},
      {"no room for the copy of a hard-linked file",
       [](const std::string& folder) {
         ASSERT_EQ(::link((folder + "/HERO.vok").c_str(), (folder + "/COPY.vok").c_str()), 0);
       },
       [&](const std::string& file) {
         // 4000 bytes are fewer than the 9000 of the old file, so its copy cannot be completed.
         // The hard link made beforehand is what calls for a copy at all.
         const FileSizeLimit limit(4000);
         return test_support::fatalNumber([&] { saveFile(file, layout_, simple); });
       },
       console::kDiskFull},
      {"a read-only folder, written in place",
       [](const std::string& folder) {
         // The file itself may be written by anyone, so the failure can come only from the folder,
         // where the backup would need a new entry.
         ASSERT_EQ(::chmod((folder + "/HERO.vok").c_str(), 0666), 0);
         ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);  // lets the child reach it
         ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
       },
       [&](const std::string& file) {
         // The fatal error is caught inside the unprivileged run, and its number becomes the
         // result of that run.
         return runUnprivileged(
             [&] { return test_support::fatalNumber([&] { saveFile(file, layout_, simple); }); });
       },
       console::kPermissionDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string file = folder / "HERO.vok";
    writeBytes(file, old_);
    c.arrange(folder.path());
    // Listed after the obstacle is set up, so that it counts as something that has to be there
    // afterwards.
    const std::vector<std::string> before = entries(folder.path());
    const struct stat oldStatus = statusOf(file);

    EXPECT_EQ(c.save(file), c.error);
    EXPECT_EQ(readBytes(file), old_);
    const struct stat now = statusOf(file);
    // Same inode and same modification time down to the nanosecond: the file was neither replaced
    // nor written again with equal bytes.
    EXPECT_EQ(now.st_ino, oldStatus.st_ino);
    EXPECT_EQ(now.st_mtim.tv_sec, oldStatus.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, oldStatus.st_mtim.tv_nsec);
    EXPECT_EQ(entries(folder.path()), before);
  }
}

TEST_F(SaveWithBackup, KillAtAnyMomentLeavesTheFileOldOrNewAndTheBackupWholeOrAbsent) {
  // A child saves two contents by turns with a simple backup and is killed
  // at a random moment, 150 times: the backup is then the content before
  // one of the saves, or not there yet.
  Bytes first = pattern(9000, 3);
  // The tail makes 309000 bytes of it and gives the kill more time to land inside a save.
  first.resize(first.size() + 300000, 0x11);
  // The two contents differ only in the first 9000 bytes, so saving this layout over secondWhole
  // gives exactly first again, and saving second over first gives secondWhole.
  const Bytes firstLayout(first.begin(), first.begin() + 9000);
  const Bytes second = pattern(8000, 5);
  const Bytes secondWhole = joined(second, first, 8000);
  const std::string file = path("HERO.vok");
  const std::string backup = path("HERO.vok~");
  const BackupPolicy simple{BackupControl::Simple, "~"};
  writeBytes(file, first);
  // The fixed seed repeats the same delays in every run, though where a kill lands still depends
  // on the scheduling.
  std::mt19937 random(34);
  std::uniform_int_distribution<int> delay(0, 4000);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    ::unlink(backup.c_str());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // An exception must not carry the child on into the rest of the test run. It leaves with
      // _exit instead, and the parent then sees an exit where it expects a death by signal.
      try {
        for (int k = 0;; ++k) saveFile(file, k % 2 == 0 ? second : firstLayout, simple);
      } catch (...) {
        ::_exit(3);
      }
    }
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // Only after the child is reaped is it certain that nothing writes to the folder any more.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed";
    const Bytes now = readBytes(file);
    ASSERT_TRUE(now == first || now == secondWhole);
    // No backup is a valid state too: the kill may have come before the first one was made.
    if (test_support::exists(backup)) {
      const Bytes kept = readBytes(backup);
      ASSERT_TRUE(kept == first || kept == secondWhole);
    }
    // A save after the kill has to cope with whatever the child left. It brings back first for the
    // next round, its backup holds what was found, and the listing proves that no leftovers
    // remain.
    saveFile(file, firstLayout, simple);
    ASSERT_EQ(readBytes(file), first);
    ASSERT_EQ(readBytes(backup), now);
    ASSERT_EQ(entries(folder_.path()), (std::vector<std::string>{"HERO.vok", "HERO.vok~"}));
  }
}

TEST(BackupOfTheProgram, OptionsAndEnvironmentChooseTheBackupAndItHoldsTheFileAsItWas) {
  // The real program, input piped: the command line and the environment
  // reach the save.
  struct Case {
    const char* command;
    std::vector<std::string> expected;  // beside HERO.vok
  };
  // A suffix given as an option is enough to ask for a backup, without --backup; with no option at
  // all none is made. The name may be given with or without its extension.
  const Case cases[] = {
      {"sheetfix --backup HERO", {"HERO.vok~"}},
      {"sheetfix -b HERO.vok", {"HERO.vok~"}},
      {"VERSION_CONTROL=numbered sheetfix -b HERO", {"HERO.vok.~1~"}},
      {"SIMPLE_BACKUP_SUFFIX=.old sheetfix --backup=simple HERO", {"HERO.vok.old"}},
      {"sheetfix --suffix=.orig HERO", {"HERO.vok.orig"}},
      {"sheetfix HERO", {}},
  };
  const Bytes original =
      test_support::readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const test_support::TempFolder folder;
    writeBytes(folder / "HERO.vok", original);
    // env first removes both variables inherited from the test's surroundings, then takes the
    // assignments in front of the program name, so just those of the case count. The doubled
    // backslashes leave the line breaks to printf, which feeds one edit and an empty line.
    const std::string command = "cd '" + folder.path() +
                                "' && printf 'dex 25\\n\\n' | env -u VERSION_CONTROL " +
                                "-u SIMPLE_BACKUP_SUFFIX PATH='" + SPT_BIN_DIR +
                                ":/usr/bin:/bin' " + c.command + " >/dev/null";
    // The shell returns the status of the last command in the pipe, which is that of the program.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> names = c.expected;
    names.push_back("HERO.vok");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(entries(folder.path()), names);
    // Shows that the edit really reached the file; otherwise a backup equal to the original would
    // prove nothing.
    EXPECT_NE(readBytes(folder / "HERO.vok"), original);
    for (const std::string& backup : c.expected) EXPECT_EQ(readBytes(folder / backup), original);
  }
}

}  // namespace
}  // namespace sheetfix
