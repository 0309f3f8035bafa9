// The save's decisions against every possible point of trouble: for
// N = 1, 2, ... until the save gets through, the Nth primitive call fails,
// or the world stops after it, or a termination signal arrives there.
// Afterwards (a stopped world restarted and loaded again) the file is old
// or new, a backup is whole or absent, and no other name is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "sheetfix/storage/save.hpp"
#include "tests/sheetfix/character_fixture.hpp"
#include "tests/support/fake_file_system.hpp"

namespace sheetfix {
namespace {

using test_support::FakeFileSystem;
using Trouble = FakeFileSystem::Trouble;
using Bytes = std::vector<std::uint8_t>;

const std::string kFile = "/d/HERO.vok";

Bytes oldContent() {
  fixture::Character c;
  c.name = "Old";
  Bytes bytes = fixture::build(c).bytes;
  bytes.resize(bytes.size() + 5000, 0x5A);  // a tail past the layout
  return bytes;
}

Bytes newLayout() {
  fixture::Character c;
  c.name = "New one";
  c.trailerText = "longer than before";
  return fixture::build(c).bytes;
}

Bytes newContent() {
  Bytes content = newLayout();
  const Bytes old = oldContent();
  content.insert(content.end(), old.begin() + static_cast<std::ptrdiff_t>(content.size()),
                 old.end());
  return content;
}

struct Scenario {
  const char* what;
  BackupPolicy backup;
  std::vector<std::string> others;  // names there before, left alone
  bool hardLinked = false;          // forces the in-place write
  bool unnamedTemporaries = false;
};

void setUp(FakeFileSystem& files, const Scenario& s) {
  files.put(kFile, oldContent());
  for (const std::string& other : s.others) files.put(other, {1, 2, 3});
  if (s.hardLinked) files.hardLink(kFile, "/d/COPY.vok");
  files.unnamedTemporaries(s.unnamedTemporaries);
}

// The backup's name, if the save makes one.
std::string backupOf(const Scenario& s) {
  switch (s.backup.control) {
    case BackupControl::None: return "";
    case BackupControl::Simple: return kFile + s.backup.suffix;
    case BackupControl::Numbered:
    case BackupControl::Existing: return kFile + ".~2~";
  }
  return "";
}

// What a save of the scenario does, as the editor makes it right after
// its load.
SaveResult save(FakeFileSystem& files, const Scenario& s) {
  FileStatus loaded;
  EXPECT_FALSE(files.status(kFile, Links::Follow, loaded));
  return saveLayout(kFile, loaded.stamp, newLayout(), s.backup, files);
}

enum class Ended : std::uint8_t { Saved, Failed, Stopped, Abandoned };

Ended attempt(const std::function<void()>& body) {
  try {
    body();
  } catch (const FakeFileSystem::Crash&) {
    return Ended::Stopped;
  } catch (const SaveAbandoned&) {
    return Ended::Abandoned;
  } catch (const console::FatalError&) {
    return Ended::Failed;
  }
  return Ended::Saved;
}

// The state a save leaves, checked after what ended it.
void checkAfter(FakeFileSystem& files, const Scenario& s, Ended ended, int heldSignal,
                Trouble trouble) {
  if (ended != Ended::Stopped) {
    EXPECT_FALSE(files.terminationHeld());
  }
  // What the next run finds: its load undoes an interrupted in-place write
  // and clears what a stopped run left.
  files.restart();
  LoadedCharacter loaded;
  ASSERT_EQ(loadCharacterFile(kFile, loaded, LoadMode::Edit, {}, files), LoadResult::Loaded);
  const Bytes now = files.bytes(kFile);
  const bool old = now == oldContent();
  ASSERT_TRUE(old || now == newContent()) << "the file is neither old nor new";
  if (ended == Ended::Failed || ended == Ended::Abandoned) {
    EXPECT_TRUE(old);
  }
  if (trouble == Trouble::Terminate) {
    // Before the commit point the save is undone; after it, the signal
    // waits for the end of the save, which says so.
    EXPECT_TRUE(ended == Ended::Abandoned || heldSignal == SIGTERM);
  }
  // Everything the file had beside its bytes, whichever file it is.
  EXPECT_EQ(files.metadata(kFile), FakeFileSystem::Node{}.metadata);

  std::set<std::string> expected(s.others.begin(), s.others.end());
  expected.insert(kFile);
  if (s.hardLinked) expected.insert("/d/COPY.vok");
  const std::string backup = backupOf(s);
  if (!backup.empty() && files.has(backup)) {
    // The file as loaded, or the older backup of that name still whole;
    // an abandoned save leaves none of its own.
    const bool older = expected.count(backup) != 0 && files.bytes(backup) == Bytes{1, 2, 3};
    EXPECT_TRUE(files.bytes(backup) == oldContent() || older) << "the backup is not whole";
    if (ended == Ended::Abandoned) {
      EXPECT_TRUE(older) << "an abandoned save left its backup";
    }
    if (ended == Ended::Saved && !old) {
      EXPECT_FALSE(older) << "saved without its backup";
    }
    expected.insert(backup);
  } else if (ended == Ended::Saved && !old && !backup.empty()) {
    ADD_FAILURE() << "saved without its backup";
  }
  EXPECT_EQ(files.names(), std::vector<std::string>(expected.begin(), expected.end()));
}

const std::set<std::string> kMustEndTheSave = {
    "resolve",      "open",  "lock", "read",   "write",
    "truncate",     "flush", "link", "rename", "createTemporary",
    "nameTemporary"};

// Runs `s` with each trouble at every call; returns the calls of the
// untroubled save.
std::size_t sweep(const Scenario& s) {
  std::size_t calls = 0;
  for (const Trouble trouble : {Trouble::Fail, Trouble::Crash, Trouble::Terminate}) {
    for (std::size_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(s.what) + ", trouble " + std::to_string(static_cast<int>(trouble)) +
                   " at call " + std::to_string(n));
      FakeFileSystem files;
      setUp(files, s);
      files.troubleAt(n + files.calls() + 1, trouble);  // past the test's own status call
      int heldSignal = 0;
      const Ended ended = attempt([&] { heldSignal = save(files, s).heldSignal; });
      if (!files.troubleCame()) {
        EXPECT_EQ(ended, Ended::Saved);
        calls = std::max(calls, n - 1);
        checkAfter(files, s, ended, heldSignal, Trouble::None);
        break;
      }
      // The fake's failures are no refusal that a save has a way around
      // (those are Denied, Unsupported, Busy): one of a call that makes,
      // reads or names the file or its backup ends the save. Only the
      // tidying calls (list, remove, syncFolder) and the looks that decide
      // nothing may fail unnoticed.
      if (trouble == Trouble::Fail && kMustEndTheSave.count(files.troubledCall()) != 0) {
        EXPECT_EQ(ended, Ended::Failed)
            << "a failed " << files.troubledCall() << " was passed over";
      }
      checkAfter(files, s, ended, heldSignal, trouble);
      if (::testing::Test::HasFatalFailure()) return calls;
    }
  }
  return calls;
}

TEST(SaveSweep, EveryTroubleAtEveryCallLeavesTheFileOldOrNewAndNothingElse) {
  const Scenario scenarios[] = {
      {"a replace", {}, {}},
      {"a replace with unnamed temporaries", {}, {}, false, true},
      {"an in-place write", {}, {}, true},
      {"a replace with a simple backup over an older one",
       {BackupControl::Simple, "~"},
       {"/d/HERO.vok~"}},
      {"a replace with a numbered backup", {BackupControl::Numbered, "~"}, {"/d/HERO.vok.~1~"}},
      {"an in-place write with a numbered backup",
       {BackupControl::Numbered, "~"},
       {"/d/HERO.vok.~1~"},
       true},
  };
  for (const Scenario& s : scenarios) {
    const std::size_t calls = sweep(s);
    std::cout << s.what << ": the save makes " << calls << " primitive calls; N swept 1.."
              << calls + 1 << " for each trouble\n";
    EXPECT_GT(calls, 10u) << s.what;
  }
}

TEST(SaveSweep, RecoveryFromAStoppedInPlaceWriteSurvivesTroubleItself) {
  // The state a world stopped in the middle of an in-place write leaves:
  // the file torn, the rollback copy beside it. The load that finds it is
  // itself troubled at every call; the load after that still finds the
  // file as it was.
  const Scenario inPlace{"in place", {}, {}, true};
  const auto tornWorld = [&](FakeFileSystem& files) {
    setUp(files, inPlace);
    // Stops on the write of the new layout over the file: the one write
    // of its size.
    for (std::size_t n = 1;; ++n) {
      FakeFileSystem probe;
      setUp(probe, inPlace);
      probe.troubleAt(n + 1, Trouble::Crash);
      attempt([&] { (void)save(probe, inPlace); });
      if (probe.has(kFile) && probe.bytes(kFile) != oldContent() &&
          probe.bytes(kFile) != newContent()) {
        files.troubleAt(n + 1, Trouble::Crash);
        EXPECT_EQ(attempt([&] { (void)save(files, inPlace); }), Ended::Stopped);
        files.restart();
        return;
      }
      ASSERT_TRUE(probe.troubleCame()) << "no write was torn";
    }
  };
  {
    FakeFileSystem files;
    tornWorld(files);
    ASSERT_TRUE(files.has("/d/.HERO.vok.rollback"));
  }
  std::size_t calls = 0;
  for (const Trouble trouble : {Trouble::Fail, Trouble::Crash}) {
    for (std::size_t n = 1;; ++n) {
      SCOPED_TRACE("trouble " + std::to_string(static_cast<int>(trouble)) + " at call " +
                   std::to_string(n));
      FakeFileSystem files;
      tornWorld(files);
      files.troubleAt(files.calls() + n, trouble);
      LoadedCharacter loaded;
      const Ended ended =
          attempt([&] { (void)loadCharacterFile(kFile, loaded, LoadMode::Edit, {}, files); });
      const bool came = files.troubleCame();
      files.restart();
      LoadedCharacter again;
      ASSERT_EQ(loadCharacterFile(kFile, again, LoadMode::Edit, {}, files), LoadResult::Loaded);
      EXPECT_NE(ended, Ended::Abandoned);
      EXPECT_EQ(files.bytes(kFile), oldContent());
      EXPECT_EQ(files.names(), (std::vector<std::string>{"/d/COPY.vok", kFile}));
      if (!came) {
        calls = std::max(calls, n - 1);
        break;
      }
    }
  }
  std::cout << "rollback recovery: the load makes " << calls << " primitive calls\n";
  EXPECT_GT(calls, 5u);
}

}  // namespace
}  // namespace sheetfix

namespace sheetfix {
namespace {

TEST(SaveSweep, AnotherProgramsWriteAtAnyCallIsCaughtUpToTheCommitPoint) {
  // A program that takes no lock rewrites the file in place just before
  // the Nth call of a save. Up to the last look before the commit point
  // the save sees it and writes nothing; only a write landing between that
  // look and the commit itself is lost. (Without that look, every write
  // after the check against the load is.)
  const Scenario scenarios[] = {
      {"a replace", {}, {}},
      {"a replace with a simple backup over an older one",
       {BackupControl::Simple, "~"},
       {"/d/HERO.vok~"}},
      {"an in-place write", {}, {}, true},
      {"an in-place write with a numbered backup",
       {BackupControl::Numbered, "~"},
       {"/d/HERO.vok.~1~"},
       true},
  };
  Bytes theirs = oldContent();
  theirs[100] ^= 0xFF;
  for (const Scenario& s : scenarios) {
    std::size_t lost = 0;
    for (std::size_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(s.what) + ", their write before call " + std::to_string(n));
      FakeFileSystem files;
      setUp(files, s);
      files.meddleAt(files.calls() + 1 + n, kFile, theirs);
      const SaveOutcome outcome = save(files, s).outcome;
      if (!files.meddled()) break;
      std::set<std::string> expected(s.others.begin(), s.others.end());
      expected.insert(kFile);
      if (s.hardLinked) expected.insert("/d/COPY.vok");
      if (outcome == SaveOutcome::ChangedSinceLoad) {
        EXPECT_EQ(files.bytes(kFile), theirs);
        EXPECT_EQ(files.names(), std::vector<std::string>(expected.begin(), expected.end()));
        for (const std::string& other : s.others) EXPECT_EQ(files.bytes(other), (Bytes{1, 2, 3}));
        continue;
      }
      // Saved: their write came too late to be seen, or after the save.
      if (files.bytes(kFile) == newContent()) ++lost;
    }
    // The commit itself: the rename (or the first write), after a staged
    // backup's rename where there is one.
    const std::size_t commitCalls = s.backup.control == BackupControl::Simple ? 2 : 1;
    EXPECT_LE(lost, commitCalls) << s.what;
  }
}

TEST(SaveSweep, ASecondSaveWaitsForTheFirstAndThenFindsTheFileChanged) {
  const Scenario scenarios[] = {
      {"a replace", {}, {}},
      {"an in-place write", {}, {}, true},
  };
  fixture::Character c;
  c.name = "Theirs";
  const Bytes theirs = fixture::build(c).bytes;
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    FakeFileSystem files;
    setUp(files, s);
    FileStatus loaded;
    ASSERT_FALSE(files.status(kFile, Links::Follow, loaded));
    // The first save, which this one's lock waits for, got there first.
    bool waited = false;
    files.whenCalled("lock", [&] {
      waited = true;
      FileStatus now;
      ASSERT_FALSE(files.status(kFile, Links::Follow, now));
      EXPECT_NE(saveLayout(kFile, now.stamp, theirs, {}, files).outcome,
                SaveOutcome::ChangedSinceLoad);
    });
    EXPECT_EQ(
        saveLayout(kFile, loaded.stamp, newLayout(), {BackupControl::Simple, "~"}, files).outcome,
        SaveOutcome::ChangedSinceLoad);
    EXPECT_TRUE(waited) << "the save took no lock";
    Bytes firstSaved = theirs;
    const Bytes old = oldContent();
    firstSaved.insert(firstSaved.end(), old.begin() + static_cast<std::ptrdiff_t>(theirs.size()),
                      old.end());
    EXPECT_EQ(files.bytes(kFile), firstSaved);
    std::vector<std::string> expected = {kFile};
    if (s.hardLinked) expected.insert(expected.begin(), "/d/COPY.vok");
    EXPECT_EQ(files.names(), expected);
  }
}

TEST(SaveSweep, AnotherRunsCleanUpDuringTheRenameLeavesTheTemporaryAlone) {
  // Until its rename the new file is a live save's temporary, open and so
  // locked; another run's clean-up of killed saves' leftovers must not
  // take it.
  FakeFileSystem files;
  const Scenario replace{"a replace", {}, {}};
  setUp(files, replace);
  bool cleaned = false;
  files.whenCalled("rename", [&] {
    cleaned = true;
    std::vector<std::string> names;
    ASSERT_FALSE(files.list("/d", names));
    for (const std::string& name : names) {
      if (name.starts_with(".HERO.vok.saving-")) files.removeIfAbandoned("/d/" + name);
    }
  });
  EXPECT_EQ(save(files, replace).outcome, SaveOutcome::Replaced);
  EXPECT_TRUE(cleaned);
  EXPECT_EQ(files.bytes(kFile), newContent());
  EXPECT_EQ(files.names(), std::vector<std::string>{kFile});
}

}  // namespace
}  // namespace sheetfix
