// A backup name that the save would refuse is refused before the run
// loads anything: no edit is typed, no document read, for a save that
// cannot be.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "sheetfix/main_flow.hpp"
#include "sheetfix/storage/save.hpp"
#include "tests/e2e/tmux_harness.hpp"
#include "tests/sheetfix/screen_log.hpp"
#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/screen_text.hpp"

namespace sheetfix {
namespace {

using test_support::readBytes;
using test_support::writeBytes;

const std::string kOwnName = "the backup would take the file's own name";

class BackupNameAtStart : public ::testing::Test {
 protected:
  BackupNameAtStart() : hero_(readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok")) {}
  std::string path(const std::string& name) const { return folder_ / name; }
  std::map<std::string, std::string> snapshot() const {
    return test_support::snapshot(folder_.path(), test_support::ChangeTimes::Compared);
  }
  // HERO.vok leads to HERO.vo: the suffix "k" names the link itself.
  void linkToShorterName() {
    writeBytes(path("HERO.vo"), hero_);
    ASSERT_EQ(::symlink("HERO.vo", path("HERO.vok").c_str()), 0);
  }

  test_support::TempFolder folder_;
  std::vector<std::uint8_t> hero_;
};

TEST_F(BackupNameAtStart, OnlyANameThatLeadsToTheFileItselfIsRefused) {
  const BackupPolicy simpleK{BackupControl::Simple, "k"};
  const BackupPolicy simple{BackupControl::Simple, "~"};
  struct Case {
    const char* what;
    std::function<void()> arrange;
    BackupPolicy policy;
    bool refused;
  };
  const Case cases[] = {
      {"the link named is the backup's name", [&] { linkToShorterName(); }, simpleK, true},
      {"a link beside it leads to the file",
       [&] {
         writeBytes(path("HERO.vok"), hero_);
         ASSERT_EQ(::symlink("HERO.vok", path("HERO.vok~").c_str()), 0);
       },
       simple, true},
      {"no backup asked for", [&] { linkToShorterName(); }, BackupPolicy{}, false},
      {"a link to another file may be replaced",
       [&] {
         writeBytes(path("HERO.vok"), hero_);
         writeBytes(path("OTHER"), hero_);
         ASSERT_EQ(::symlink("OTHER", path("HERO.vok~").c_str()), 0);
       },
       simple, false},
      {"another hard link of the file may be replaced",
       [&] {
         writeBytes(path("HERO.vok"), hero_);
         ASSERT_EQ(::link(path("HERO.vok").c_str(), path("HERO.vok~").c_str()), 0);
       },
       simple, false},
      {"no file yet", [] {}, simple, false},
      {"a link that leads nowhere",
       [&] { ASSERT_EQ(::symlink("GONE", path("HERO.vok").c_str()), 0); }, simpleK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : test_support::entries(folder_.path())) {
      ::unlink(path(name).c_str());
    }
    c.arrange();
    const auto before = snapshot();
    const int number =
        test_support::fatalNumber([&] { checkBackupName(path("HERO.vok"), c.policy); });
    EXPECT_EQ(number, c.refused ? console::kBadFileName : -1);
    EXPECT_EQ(snapshot(), before);
  }
}

// A typed name is known only at the prompt: the refusal comes there, before
// the loading line and the sheet, with the run's fatal report.
TEST_F(BackupNameAtStart, TypedNameIsRefusedBeforeTheLoad) {
  linkToShorterName();
  const auto before = snapshot();
  test_support::ScreenLog* log = nullptr;
  auto console = test_support::pipedConsole({path("HERO"), "dex 25", ""}, log);
  const EditRequest request{std::nullopt, {BackupControl::Simple, "k"}};
  EXPECT_EQ(console->run([&](console::Console& on) { runEditor(on, request); }),
            console::kExitFatal);
  // The name prompt was the one line waited for: no sheet took an edit.
  EXPECT_EQ(log->waits.size(), 1U);
  const std::string frame = console::textFrame(log->last);
  EXPECT_EQ(frame.find("Loading file"), std::string::npos) << frame;
  EXPECT_NE(frame.find("Bad file name in module SHEETFIX"), std::string::npos) << frame;
  EXPECT_EQ(console->closingNotes(), std::vector<std::string>{path("HERO.vok") + ": " + kOwnName});
  EXPECT_EQ(snapshot(), before);
}

// The name given on the command line is refused before the terminal is
// taken, and --apply and --set refuse it before reading the document or
// the file: one line on standard error, status 2, nothing touched.
TEST_F(BackupNameAtStart, GivenNameIsOneLineAndStatus2BeforeAnythingElse) {
  const std::string program = e2e::binPath("sheetfix");
  struct Case {
    const char* what;
    std::string command;
  };
  const Case cases[] = {
      {"the editor", program + " --suffix=k HERO </dev/null"},
      {"the editor, asked for numbered backups where none exist",
       program + " --backup=existing --suffix=k HERO </dev/null"},
      // The document is no JSON: had it been read, that would be the line.
      {"--apply", "echo 'not a document' | " + program + " --suffix=k --apply - HERO"},
      {"--set", program + " --suffix=k --set Dex=30 HERO"},
  };
  linkToShorterName();
  const auto before = snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status = -1;
    const std::string err =
        e2e::runShell("cd '" + folder_.path() + "' && " + c.command + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, console::kExitFatal);
    EXPECT_EQ(err,
              "sheetfix: " + console::quoteFileName(path("HERO.vok")) + ": " + kOwnName + "\n");
    EXPECT_EQ(snapshot(), before);
  }
}

}  // namespace
}  // namespace sheetfix
