// Every load and save closes what it opened, whichever way it goes: an
// editor saves many times in one process, and a temporary's lock, which
// tells a live save's temporary from a killed one's, goes only with its
// descriptor.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "sheetfix/storage/save.hpp"
#include "tests/e2e/tmux_harness.hpp"
#include "tests/sheetfix/save_support.hpp"
#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/fatal.hpp"

namespace sheetfix {
namespace {

using test_support::Bytes;
using test_support::readBytes;
using test_support::writeBytes;

// The descriptors this process has open.
int openDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count - 1;  // the listing's own
}

class Descriptors : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_ / name; }

  test_support::TempFolder folder_;
  const Bytes old_ = test_support::pattern(9000, 3);
  const Bytes layout_ = test_support::pattern(4000, 5);
};

TEST_F(Descriptors, EveryLoadAndSaveClosesWhatItOpened) {
  const BackupPolicy simple{BackupControl::Simple, "~"};
  const BackupPolicy numbered{BackupControl::Numbered, "~"};
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"a load", [] {},
       [&] {
         LoadedCharacter loaded;
         (void)loadCharacterFile(path("HERO.vok"), loaded);
       }},
      {"a replace", [] {}, [&] { test_support::saveFile(path("HERO.vok"), layout_); }},
      {"a replace over an older simple backup",
       [&] { writeBytes(path("HERO.vok~"), Bytes(10, 'o')); },
       [&] { test_support::saveFile(path("HERO.vok"), layout_, simple); }},
      {"a replace with a numbered backup", [] {},
       [&] { test_support::saveFile(path("HERO.vok"), layout_, numbered); }},
      {"in place", [&] { ASSERT_EQ(::link(path("HERO.vok").c_str(), path("LINK").c_str()), 0); },
       [&] { test_support::saveFile(path("HERO.vok"), layout_); }},
      {"in place with a copy for the backup",
       [&] { ASSERT_EQ(::link(path("HERO.vok").c_str(), path("LINK").c_str()), 0); },
       [&] { test_support::saveFile(path("HERO.vok"), layout_, simple); }},
      {"a file changed since its load", [] {},
       [&] {
         FileStatus status;
         ASSERT_FALSE(systemFileSystem().status(path("HERO.vok"), Links::Follow, status));
         writeBytes(path("HERO.vok"), Bytes(20, 'x'));
         EXPECT_EQ(saveLayout(path("HERO.vok"), status.stamp, layout_).outcome,
                   SaveOutcome::ChangedSinceLoad);
       }},
      {"a save that runs out of room", [] {},
       [&] {
         const test_support::FileSizeLimit limit(5000);
         EXPECT_EQ(test_support::fatalNumber(
                       [&] { test_support::saveFile(path("HERO.vok"), layout_, simple); }),
                   console::kDiskFull);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : test_support::entries(folder_.path())) {
      ::unlink(path(name).c_str());
    }
    writeBytes(path("HERO.vok"), old_);
    c.arrange();
    const int before = openDescriptors();
    c.act();
    EXPECT_EQ(openDescriptors(), before);
  }
}

// A user's save replaces the file too: where the kernel asks for a
// privilege to link a file by its descriptor, the new file gets its name
// through /proc.
TEST_F(Descriptors, AUsersReplaceNamesTheNewFileWithoutThePrivilege) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user without the privilege";
  writeBytes(path("HERO.vok"), old_);
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(folder_.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(path("HERO.vok").c_str(), kNobody, kNobody), 0);
  const int status = test_support::runUnprivileged([&] {
    const int before = openDescriptors();
    const SaveOutcome outcome = test_support::saveFile(path("HERO.vok"), layout_);
    return outcome == SaveOutcome::Replaced && openDescriptors() == before ? 0 : 1;
  });
  ASSERT_NE(status, test_support::kStillPrivileged);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readBytes(path("HERO.vok")), test_support::joined(layout_, old_, layout_.size()));
  EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
}

// A run started with its standard input closed (from cron, a daemon, a
// script's `<&-`) gets descriptor 0 for the first file it opens, and
// saves as any other run does.
TEST_F(Descriptors, ARunWithStandardInputClosedLoadsAndSavesAsAnyOther) {
#ifndef SPT_HAVE_JSON
  GTEST_SKIP() << "--apply is not in this build";
#endif
  const Bytes hero = readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok");
  writeBytes(path("HERO.vok"), hero);
  writeBytes(path("doc.json"), Bytes{'{', '"', 'D', 'e', 'x', '"', ':', '3', '0', '}'});
  const std::string program = e2e::binPath("sheetfix");
  int status = -1;
  const std::string printed = e2e::runShell(
      "cd '" + folder_.path() + "' && " + program + " --print HERO 0<&- 2>&1", &status);
  EXPECT_EQ(status, 0) << printed;
  EXPECT_NE(printed.find("\"Dex\""), std::string::npos) << printed;
  const std::string applied = e2e::runShell(
      "cd '" + folder_.path() + "' && " + program + " --apply doc.json HERO 0<&- 2>&1", &status);
  EXPECT_EQ(status, 0) << applied;
  EXPECT_NE(readBytes(path("HERO.vok")), hero);
  const std::string after =
      e2e::runShell("cd '" + folder_.path() + "' && " + program + " --print HERO 2>&1", &status);
  EXPECT_NE(after.find("\"Dex\": 30"), std::string::npos) << after;
  EXPECT_EQ(test_support::entries(folder_.path()),
            (std::vector<std::string>{"HERO.vok", "doc.json"}));
}

}  // namespace
}  // namespace sheetfix
