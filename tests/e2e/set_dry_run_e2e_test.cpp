// sheetfix --set and --dry-run run for real: --set leaves what the
// equivalent --apply leaves, and a dry run lists the changes and writes,
// creates and deletes nothing.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/sheetfix/temp_folder.hpp"
#include "tmux_harness.hpp"

namespace {

using test_support::readBytes;

// Runs sheetfix with --set, --apply and --dry-run on copies of the example records and checks its
// two output streams, its exit status and the files it leaves. SetUp fills a fresh folder for each
// test, run() joins both streams into one string that can be compared in a single step, and
// snapshot() taken before and after shows whether anything in the folder changed. Tests that
// expect no change therefore take their snapshot after the last command that is allowed to write.
class SetAndDryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string examples = std::string(SPT_SOURCE_DIR) + "/examples/";
    for (const char* name : {"HERO", "VETERAN"}) {
      test_support::writeBytes(folder_ / (std::string(name) + ".vok"),
                               readBytes(examples + name + ".vok"));
    }
    // A record that ends early: the first 3000 bytes of VETERAN, used to see how a dry run reports
    // the length a save would give it.
    auto cut = readBytes(examples + "VETERAN.vok");
    cut.resize(3000);
    test_support::writeBytes(folder_ / "CUT.vok", cut);
  }
  std::string path(const std::string& name) const { return folder_ / name; }
  // Standard output, then standard error after a line "--".
  std::string run(const std::string& command, int* status) const {
    // The error file is outside the folder, whose snapshot it would change.
    const std::string err = "'" + folder_.path() + ".err'";
    // The status is kept in s at once, because echo, cat and rm would each replace it, and is
    // handed back at the end. The redirection belongs to the last command of a pipeline, so it
    // catches sheetfix's messages and not those of an echo in front of it.
    return e2e::runShell("cd '" + folder_.path() + "' && { " + command + " 2>" + err +
                             "; } ; s=$?; echo --; cat " + err + "; rm " + err + "; exit $s",
                         status);
  }
  std::map<std::string, std::string> snapshot() const {
    return test_support::snapshot(folder_.path(), test_support::ChangeTimes::Compared);
  }
  static std::string sheetfix() { return e2e::binPath("sheetfix"); }

  test_support::TempFolder folder_;
};

#ifdef SPT_HAVE_JSON

TEST_F(SetAndDryRun, SetLeavesTheBytesOfTheSameApply) {
  int status = -1;
  // The reference is made from a copy of HERO by --apply, then HERO itself is changed by --set;
  // the two files must end up equal byte for byte.
  run("cp HERO.vok APPLIED.vok && echo '{\"Str\": 18, \"Name\": \"Conan\"}' | " + sheetfix() +
          " --apply - APPLIED",
      &status);
  ASSERT_EQ(status, 0);
  // The value after "=" is written as in JSON, so a string needs its double quotes, and single
  // quotes keep the shell from removing them. Output of just "--" means that both streams were
  // empty.
  EXPECT_EQ(run(sheetfix() + " --set Str=18 --set 'Name=\"Conan\"' HERO", &status), "--\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readBytes(path("HERO.vok")), readBytes(path("APPLIED.vok")));
}

TEST_F(SetAndDryRun, SetKeepsABackupAndRefusesWithPathsWritingNothing) {
  const auto hero = readBytes(path("HERO.vok"));
  int status = -1;
  EXPECT_EQ(run(sheetfix() + " -b --set Dex=25 HERO", &status), "--\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readBytes(path("HERO.vok~")), hero);

  // Taken after the save and its backup, so both count as the starting state and only the three
  // refused commands below are judged.
  const auto before = snapshot();
  // One past an edge of the record's rules in each case: 70000 doesn't fit a signed 16-bit number,
  // and index 40 lies beyond the valid 0 to 4 of a list with 5 entries.
  EXPECT_EQ(run(sheetfix() + " --set 'list1Values[0][5]=70000' VETERAN", &status),
            "--\nsheetfix: --set: list1Values[0][5]: 70000 is outside -32768..32767\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run(sheetfix() + " --set 'list1Names[40]=\"Axe\"' VETERAN", &status),
            "--\nsheetfix: --set: list1Names[40]: past the 5 entries of list1Names; set "
            "list1Count too\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run(sheetfix() + " --set Dex=1 NOPE", &status),
            "--\nsheetfix: NOPE.vok: Doesn't exist\n");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(snapshot() == before) << "nothing written, created or deleted";
}

TEST_F(SetAndDryRun, DryRunListsTheChangesAndTouchesNothing) {
  struct Case {
    std::string command;
    std::string output;
  };
  // Each output is the beginning of what run() returns. The lists also hold changes that were not
  // asked for but come with saving, such as the 25 that turns to 0, and an entry lost to a smaller
  // count is shown with its old value.
  const Case cases[] = {
      {"echo '{\"Str\": 18}' | SHEETFIX --apply - --dry-run HERO", "Str: 8 -> 18\n--\n"},
      {"SHEETFIX --dry-run --set Str=18 HERO", "Str: 8 -> 18\n--\n"},
      // The schema an editor checks the document against is no field.
      {"echo '{\"$schema\": \"file:///s.json\", \"Str\": 18}' | SHEETFIX --apply - --dry-run HERO",
       "Str: 8 -> 18\n--\n"},
      {"SHEETFIX --dry-run HERO", "--\n"},
      {"SHEETFIX --dry-run -b --set 'list1Values[4][11]=4321' --set 'Name=\"Tam\"' VETERAN",
       "Name: \"Mara Quickfingers of Glass Dunes\" -> \"Tam\"\nlist1Values[4][11]: 9 -> 4321\n"
       "table10x3B[0][2]: 25 -> 0\n"},
      {"SHEETFIX --dry-run --set list1Count=4 VETERAN",
       "list1Count: 5 -> 4\nlist1Names[4]: \"Lantern With No Glass\" -> (none)\n"
       "list1Values[4]: [2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 9] -> (none)\n"},
      {"SHEETFIX --dry-run CUT", "file length: 3000 -> 8556 bytes\n--\n"},
      {"echo '{\"Str\": 1e9}' | SHEETFIX --dry-run --apply - HERO",
       "--\nsheetfix: standard input: Str: 1e9 is not an integer\n"},
  };
  for (const Case& c : cases) {
    std::string command = c.command;
    // Each command has the placeholder exactly as written here, 8 letters long; the path of the
    // program is known only at run time.
    command.replace(command.find("SHEETFIX"), 8, sheetfix());
    const auto before = snapshot();
    int status = -1;
    const std::string out = run(command, &status);
    EXPECT_TRUE(out.starts_with(c.output)) << c.command << "\n" << out;
    // The expected status follows from the expected text: a message from sheetfix means 1, a list
    // of changes or nothing means 0.
    EXPECT_EQ(status, c.output.find("sheetfix:") == std::string::npos ? 0 : 1) << c.command;
    EXPECT_TRUE(snapshot() == before) << c.command;
  }
}

#endif

}  // namespace
