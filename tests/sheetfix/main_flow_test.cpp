/*
 * Runs runEditor from start to finish against real files in a temporary folder and checks what it
 * leaves behind: exit status, screen cells and cursor, closing notes and the exact bytes on disk.
 * Input comes as piped lines; the screen log keeps the picture at each wait for input and the last
 * one. Expected files are built from a Character, changed the way the program should change the
 * file, so a comparison covers the whole layout and not just the edited field. Each run replaces
 * the console and its log, so results must be read or copied before the next run.
 */
#include "sheetfix/main_flow.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "console/core/quoting.hpp"
#include "console/io.hpp"
#include "sheetfix/storage/rollback_copy.hpp"
#include "sheetfix/storage/save.hpp"
#include "tests/sheetfix/character_fixture.hpp"
#include "tests/sheetfix/save_support.hpp"
#include "tests/sheetfix/screen_log.hpp"
#include "tests/sheetfix/temp_folder.hpp"

namespace sheetfix {
namespace {

using fixture::Bytes;
using fixture::Character;
using test_support::readBytes;
using test_support::rowText;
using test_support::textAt;
using test_support::writeBytes;

// In a text-mode attribute the low four bits are the foreground and the next three the background:
// 0x1E is foreground 14 on background 1.
constexpr std::uint8_t kPromptAttribute = 0x1E;  // yellow on blue
// This is the prompt attribute with the top bit, blink, added: 0x1E | 0x80 = 0x9E.
constexpr std::uint8_t kBlinkingYellowOnBlue = 0x9E;
constexpr std::uint8_t kSavingAttribute = 0x1A;  // light green on blue

// The lists hold one, none, two and no names, so empty and longer lists are both written and read
// back in the tests that use this character.
Character hero() {
  Character c;
  c.name = "Hero";
  c.listNames = {{{"Axe"}, {}, {"Map", "Key"}, {}}};
  // Each text is different ("F0", "F1" and so on), so a text saved in the wrong place shows up in
  // a byte comparison.
  for (std::size_t k = 0; k < c.fixedTexts.size(); ++k) c.fixedTexts[k] = "F" + std::to_string(k);
  c.seed = 5;
  c.scalarBytes[fixture::kDexAt] = fixture::le16(10);
  // 3 and 4 are values the range step leaves alone, so an unrelated edit such as "dex 25" must not
  // alter them.
  c.scalarBytes[fixture::kPmutAt] = fixture::le16(3);
  c.scalarBytes[fixture::kMmutAt] = fixture::le16(4);
  // Anything but 0 serves here: a save has to turn this word into 0, and a file that already held
  // 0 could not show it.
  c.scalarBytes[fixture::kClearedOnSaveAt] = fixture::le16(321);
  c.trailerText = "trailer";
  return c;
}

// What a save of `c` writes when the user changed nothing.
Character savedUnchanged(const Character& c) {
  // The order matters to callers too: they apply their own expected edits on top of this result,
  // after the changes a save makes by itself.
  Character saved = c.saved();
  saved.scalarBytes[fixture::kClearedOnSaveAt] = fixture::le16(0);
  return saved;
}

// Every cell (glyph and colour) and the cursor.
bool sameScreen(const console::Screen& a, const console::Screen& b) {
  // Rows and columns count from 1, so both loops include their upper bound.
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      if (!(a.at(row, column) == b.at(row, column))) return false;
    }
  }
  return a.cursorRow() == b.cursorRow() && a.cursorColumn() == b.cursorColumn();
}

// The test framework builds a new object for each test, so no test sees another's files. Within
// one test the folder is shared by all runs, which is why loops over cases rewrite or delete files
// themselves.
class EditorRun : public ::testing::Test {
 protected:
  // Runs the whole program with `lines` piped in; the first line, if any,
  // is the typed file name.
  int run(std::vector<std::string> lines, const BackupPolicy& backup = {}) {
    // Replacing console_ destroys the console of the previous run, and log_ is pointed at the new
    // one's log.
    console_ = test_support::pipedConsole(std::move(lines), log_);
    // Without a name in the request the program asks for one and takes it from the first line. The
    // lambda may hold the request by reference because run calls it before returning.
    const EditRequest request{std::nullopt, backup};
    return console_->run([&request](console::Console& console) { runEditor(console, request); });
  }
  // The same with `name` given in advance, as `sheetfix NAME` gives it.
  int runGiven(std::string name, std::vector<std::string> lines) {
    console_ = test_support::pipedConsole(std::move(lines), log_);
    // The name goes in without its ending, as a typed one does: "HERO" opens HERO.vok. All of the
    // lines are then left for the editing prompt.
    const EditRequest request{std::move(name), {}};
    return console_->run([&request](console::Console& console) { runEditor(console, request); });
  }
  // The reference points into the log of the latest run and must not be kept across another one.
  const console::Screen& last() const { return log_->last; }
  std::string path(const std::string& name) const { return folder_ / name; }

  test_support::TempFolder folder_;
  // Not owned: the log belongs to the console, so this pointer is good only as long as console_
  // holds that same console.
  test_support::ScreenLog* log_ = nullptr;
  // Declared after folder_ and therefore destroyed before it, so the console is gone by the time
  // the folder is cleaned up.
  std::unique_ptr<console::Console> console_;
};

TEST_F(EditorRun, PromptIsYellowOnBlueAtRow4Column10) {
  writeBytes(path("HERO.vok"), fixture::build(hero()).bytes);
  run({path("HERO"), ""});
  // The first wait is the one for the file name. The check has to stop the test, since the next
  // line indexes the list.
  ASSERT_GE(log_->waits.size(), 1u);
  const console::Screen& screen = log_->waits[0];
  EXPECT_EQ(rowText(screen, 4), "         Enter filename to alter (.vok assumed):");
  EXPECT_EQ(screen.cursorRow(), 4);
  // The prompt has 39 characters and starts in column 10, so it fills columns 10 to 48 and leaves
  // the cursor in 49.
  EXPECT_EQ(screen.cursorColumn(), 49);  // directly after the colon
  // Blank cells count as well: the colour has to cover the whole screen, not just the text.
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      ASSERT_EQ(screen.at(row, column).attribute, kPromptAttribute) << row << "," << column;
    }
  }
}

TEST_F(EditorRun, MissingOrEmptyFileDoesNotExistAndIsNotLeftBehind) {
  struct Case {
    const char* what;
    bool createEmpty;
  };
  // In both cases the folder must end up empty. For the zero-byte file this means that the run
  // itself removes it.
  for (const Case test : {Case{"missing", false}, Case{"zero bytes", true}}) {
    SCOPED_TRACE(test.what);
    if (test.createEmpty) writeBytes(path("HERO.vok"), {});
    EXPECT_EQ(run({path("HERO")}), console::kExitRefused);
    EXPECT_TRUE(test_support::entries(folder_.path()).empty());
    EXPECT_EQ(rowText(last(), 5), "Doesn't exist");
    EXPECT_EQ(last().at(5, 1).attribute, kPromptAttribute);
    // The message stands in row 5, right below the prompt, and ends its line, which puts the
    // cursor at the start of row 6.
    EXPECT_EQ(last().cursorRow(), 6);
    EXPECT_EQ(last().cursorColumn(), 1);
  }
}

TEST_F(EditorRun, WrongVersionIsRefusedInBlinkingYellowAndTheFileIsUnchanged) {
  Bytes wrongVersion = fixture::build(hero()).bytes;
  // Only the fourth byte of an otherwise complete file is changed, which must be enough for a
  // refusal.
  wrongVersion[3] = 0x01;
  // Some cases are shorter than four bytes, some have a wrong first byte, and some have the
  // accepted first three bytes with a wrong fourth. The two-byte D6 63 is refused, while the next
  // test shows that D6 63 01 is accepted.
  const Bytes cases[] = {
      {0x00, 0x00, 0x00, 0x00},
      {0xD6},
      {0xD6, 0x63},
      {0x01, 0x02, 0x03},
      {0xD6, 0x63, 0x01, 0x01},
      {0xD7, 0x63, 0x01, 0x00, 0x00},
      wrongVersion,
  };
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    writeBytes(path("HERO.vok"), bytes);
    EXPECT_EQ(run({path("HERO")}), console::kExitRefused);
    // The length of 18 takes in the blank after the last word. The colour check below stops at
    // column 26, the last visible letter, and so leaves that blank out.
    EXPECT_EQ(textAt(last(), 8, 10, 18), "Incorrect version ");
    for (int column = 10; column < 27; ++column) {
      ASSERT_EQ(last().at(8, column).attribute, kBlinkingYellowOnBlue) << column;
    }
    EXPECT_EQ(rowText(last(), 5), "");  // no loading line
    EXPECT_EQ(readBytes(path("HERO.vok")), bytes);
  }
}

TEST_F(EditorRun, ThreeVersionBytesLoadAsAFileCutShort) {
  // The missing fourth byte does not count against the version here. All fields after it are
  // missing too and load as those of an empty Character, and the save then writes a complete file
  // from them.
  writeBytes(path("HERO.vok"), {0xD6, 0x63, 0x01});
  EXPECT_EQ(run({path("HERO"), ""}), console::kExitNormal);
  EXPECT_EQ(readBytes(path("HERO.vok")), fixture::build(Character{}).bytes);
}

TEST_F(EditorRun, VokIsAppendedToWhateverIsTyped) {
  const Bytes original = fixture::build(hero()).bytes;
  writeBytes(path("HERO.vok.vok"), original);
  // The decoy has a wrong version, so opening it instead would end in a refusal. It also has to
  // keep its four bytes.
  writeBytes(path("HERO.vok"), {1, 2, 3, 4});
  EXPECT_EQ(run({path("HERO.vok"), ""}), console::kExitNormal);
  EXPECT_EQ(readBytes(path("HERO.vok.vok")), fixture::build(savedUnchanged(hero())).bytes);
  EXPECT_EQ(readBytes(path("HERO.vok")), (Bytes{1, 2, 3, 4}));
  // "Saving " takes 7 columns from column 10, and the full name with the appended ending follows.
  EXPECT_EQ(textAt(last(), 7, 10, 7 + path("HERO.vok.vok").size()),
            "Saving " + path("HERO.vok.vok"));
}

TEST_F(EditorRun, ItemInputRulesApplyToTheTypedName) {
  writeBytes(path("HERO.vok"), fixture::build(hero()).bytes);
  // Blanks around the name go; a comma asks again ("Redo from start").
  EXPECT_EQ(run({path("HERO") + ",x", "  " + path("HERO") + "  ", ""}), console::kExitNormal);
  EXPECT_EQ(readBytes(path("HERO.vok")), fixture::build(savedUnchanged(hero())).bytes);
  // The listing proves that the line with the comma did not create a file of its own on the way.
  EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
}

TEST_F(EditorRun, NameGivenInAdvanceRunsExactlyAsIfTyped) {
  struct Case {
    const char* what;
    std::string name;
    Bytes file;  // HERO.vok before the run; empty: none
    std::vector<std::string> lines;
  };
  const Bytes heroBytes = fixture::build(hero()).bytes;
  const Case cases[] = {
      {"an edit", path("HERO"), heroBytes, {"dex 25", ""}},
      {"a missing file", path("NOPE"), heroBytes, {}},
      {"an empty file", path("HERO"), Bytes{}, {}},
      {"a wrong version", path("HERO"), Bytes{1, 2, 3, 4, 5}, {}},
  };
  struct Outcome {
    int status = 0;
    std::vector<console::Screen> waits;
    console::Screen last;
    std::vector<std::string> entries;
    Bytes file;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Plays one case either way from the same starting file. The typed run gets the name as an
    // extra first line, the given run gets it in the request; the remaining lines are the same.
    const auto outcome = [&](bool given) {
      writeBytes(path("HERO.vok"), c.file);
      std::vector<std::string> lines = c.lines;
      if (!given) lines.insert(lines.begin(), c.name);
      Outcome o;
      o.status = given ? runGiven(c.name, lines) : run(lines);
      // The screens are copied because the second run replaces the console together with its log.
      o.waits = log_->waits;
      o.last = log_->last;
      o.entries = test_support::entries(folder_.path());
      // The program removes an empty file, so there may be nothing to read; the bytes then stay
      // empty in both outcomes and still compare equal.
      if (test_support::exists(path("HERO.vok"))) o.file = readBytes(path("HERO.vok"));
      return o;
    };
    const Outcome typed = outcome(false);
    const Outcome given = outcome(true);
    EXPECT_EQ(given.status, typed.status);
    // The given run reads one line fewer, yet must have as many waits: the name prompt is shown
    // and recorded as if someone had typed there.
    EXPECT_EQ(given.waits.size(), typed.waits.size());
    // A differing count does not stop the test, so the loop ends at the shorter list and still
    // shows which screens differ.
    for (std::size_t k = 0; k < std::min(given.waits.size(), typed.waits.size()); ++k) {
      EXPECT_TRUE(sameScreen(given.waits[k], typed.waits[k]))
          << "wait " << k << ":\n"
          << textFrame(given.waits[k]) << "\nbut typed:\n"
          << textFrame(typed.waits[k]);
    }
    EXPECT_TRUE(sameScreen(given.last, typed.last)) << textFrame(given.last) << "\nbut typed:\n"
                                                    << textFrame(typed.last);
    EXPECT_EQ(given.entries, typed.entries);
    EXPECT_EQ(given.file, typed.file);
  }
}

// A name from the command line is the file's name byte for byte: nothing
// of it is trimmed, parsed or converted as a typed line is, so a look-alike
// of the name is never the file edited.
TEST_F(EditorRun, NameGivenIsTheFileByteForByteAndNoLookAlike) {
  struct Case {
    const char* what;
    std::string given;
    std::string lookAlike;  // the file a typed line of the name would open
  };
  // Each pair is a name and the file it would lead to if it went through the rules for typed
  // lines: "HE,RO" would be cut at the comma and open HE.vok, which must not happen here.
  const Case cases[] = {
      {"a leading blank", " HERO", "HERO.vok"}, {"a comma", "HE,RO", "HE.vok"},
      {"quotes", "\"HERO\"", "HERO.vok"},       {"a byte that is no UTF-8", "caf\xE9", "caf.vok"},
      {"an escape", "HE\x1BRO", "HERO.vok"},    {"a line end", "HE\nRO", "HE.vok"},
  };
  const Bytes original = fixture::build(hero()).bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // At first only the look-alike exists. The run has to report a missing file and neither touch
    // the look-alike nor create the named one.
    writeBytes(path(c.lookAlike), original);
    EXPECT_EQ(runGiven(path(c.given), {"dex 25", ""}), console::kExitRefused);
    EXPECT_NE(textFrame(last()).find("Doesn't exist"), std::string::npos);
    EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{c.lookAlike});

    // Now both files exist. The edit must reach the one named, and the look-alike must keep its
    // bytes.
    writeBytes(path(c.given + ".vok"), original);
    EXPECT_EQ(runGiven(path(c.given), {"dex 25", ""}), console::kExitNormal);
    EXPECT_NE(readBytes(path(c.given + ".vok")), original);
    EXPECT_EQ(readBytes(path(c.lookAlike)), original);
    EXPECT_EQ(textAt(last(), 7, 10, 7), "Saving ");
    // Shown as the screen shows any code: no control byte reaches the
    // terminal.
    EXPECT_EQ(textFrame(last()).find_first_of("\x1b\n", textFrame(last()).find("Saving")),
              textFrame(last()).find('\n', textFrame(last()).find("Saving")));
    ::unlink(path(c.given + ".vok").c_str());
    ::unlink(path(c.lookAlike).c_str());
  }
}

// Lines in turn, each after its action (another program at work while
// the sheet is open).
class LinesWithActions : public console::LineSource {
 public:
  // The action runs when the program asks for the line, so everything the earlier lines caused has
  // already happened.
  struct Step {
    std::function<void()> before;
    std::string line;
  };
  explicit LinesWithActions(std::vector<Step> steps) : steps_(std::move(steps)) {}
  // Running out of steps is reported as the end of input. The callback parameter is not used, as
  // the lines are at hand without waiting.
  std::optional<std::string> readLine(const std::function<void()>&) override {
    if (next_ == steps_.size()) return std::nullopt;
    Step& step = steps_[next_++];
    // A step written with {} holds an empty function, and calling one of those would throw.
    if (step.before) step.before();
    return step.line;
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

TEST_F(EditorRun, AFileAnotherProgramChangedMeanwhileIsNotSavedAndSaysSo) {
  const Bytes original = fixture::build(hero()).bytes;
  Bytes theirs = original;
  // Flipping all bits of the last byte is certain to change it and keeps the length, so the file's
  // size cannot give the change away.
  theirs.back() ^= 0xFF;
  writeBytes(path("HERO.vok"), original);
  auto output = std::make_unique<test_support::ScreenLog>();
  // The pointer has to be taken before output is moved into the console.
  log_ = output.get();
  // The rewrite comes with the third line: the file is loaded and "dex 25" accepted by then, and
  // the empty line returned right after it starts the save.
  console_ = std::make_unique<console::Console>(
      "SHEETFIX",
      std::make_unique<LinesWithActions>(std::vector<LinesWithActions::Step>{
          {{}, path("HERO")},
          {{}, "dex 25"},
          {[&] { test_support::rewriteInPlace(path("HERO.vok"), theirs); }, ""}}),
      std::move(output));
  // A backup is asked for so that the folder listing below can show that a refused save does not
  // make one.
  const EditRequest request{std::nullopt, {BackupControl::Simple, "~"}};
  // The typed edits are kept in a private folder under $TMPDIR.
  const test_support::TempFolder temporary;
  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  const int status = console_->run([&](console::Console& console) { runEditor(console, request); });
  ::unsetenv("TMPDIR");
  EXPECT_EQ(status, console::kExitRefused);
  EXPECT_EQ(readBytes(path("HERO.vok")), theirs);
  EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  EXPECT_EQ(rowText(last(), 9), "         Changed since it was loaded: not saved")
      << textFrame(last());
  const std::vector<std::string> notes = console_->closingNotes();
  // The count is checked first, and stops the test, because both notes are indexed below.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0],
            path("HERO.vok") + ": changed by another program since it was loaded; not saved");
  // What the user typed, as an --apply document of the fields changed.
  const std::vector<std::string> kept = test_support::entries(temporary.path());
  // The private folder's name is not known beforehand, so it is read from the listing; this works
  // only if it is the sole entry.
  ASSERT_EQ(kept.size(), 1u);
  const std::string document = temporary / (kept[0] + "/HERO.vok.json");
  EXPECT_EQ(notes[1], "your changes are kept in " + document + "; 'sheetfix --apply=" + document +
                          " " + path("HERO") + "' applies them");
  const Bytes text = readBytes(document);
  // Just the field that was edited appears, with its new value and not the old 10.
  EXPECT_EQ(std::string(text.begin(), text.end()), "{\n  \"Dex\": 25\n}\n");
}

TEST_F(EditorRun, ARollbackCopyIsAppliedOnlyToTheFileItWasTakenOfAndSaidOnStandardError) {
  // What a save killed in the middle of an in-place write leaves: the
  // file's first blocks new, the rest old, the rollback copy beside it.
  // Any other file under that name, or the same file changed since, keeps
  // its bytes; the copy is set aside.
  const Bytes original = fixture::build(hero()).bytes;
  Character edited = hero();
  // The longer name and the 900-character trailer give the new file a different layout, so a
  // half-finished write is clearly a mixture of two files.
  edited.name = "Somebody with a longer name";
  edited.trailerText = std::string(900, 't');
  const Bytes layout = fixture::build(edited).bytes;
  Character other = hero();
  other.name = "Tam";
  other.seed = 9;
  const Bytes otherBytes = fixture::build(other).bytes;
  const std::string file = path("HERO.vok");
  const std::string copyPath = path(".HERO.vok.rollback");
  const std::string setAside = path(".HERO.vok.rollback-not-applied");
  Bytes oldFormat = {'S', 'F', 'X', 'U', 'N', 'D', 'O', '1'};
  // The old format is eight letters, then the file's size and the number of bytes kept, and then
  // those bytes.
  for (const std::uint64_t number : {std::uint64_t{original.size()}, std::uint64_t{3000}}) {
    // Each number is written as eight bytes, lowest first: 3000 is 0x0BB8 and becomes B8 0B
    // followed by six zero bytes.
    for (int k = 0; k < 8; ++k) oldFormat.push_back(static_cast<std::uint8_t>(number >> (8 * k)));
  }
  oldFormat.insert(oldFormat.end(), original.begin(), original.begin() + 3000);
  // The copy a save of `layout` over the file as it is now makes.
  const auto copyOfNow = [&] {
    // The stamp and the bytes describe the file at the moment of the call, so each case has to
    // call this before it disturbs the file.
    FileStatus status;
    EXPECT_FALSE(systemFileSystem().status(file, Links::Follow, status));
    const Bytes now = readBytes(file);
    // Only the part the new layout would cover is kept: the whole file if it is the shorter one,
    // otherwise its first layout.size() bytes.
    const Bytes overwritten(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min(now.size(), layout.size())));
    return encodeRollbackCopy(makeRollbackCopy(status.stamp, overwritten, layout));
  };
  // The first 1500 bytes are new and everything from offset 1500 on is still the original, as if
  // the write had stopped there.
  const Bytes torn =
      test_support::joined(Bytes(layout.begin(), layout.begin() + 1500), original, 1500);
  struct Case {
    const char* what;
    std::function<void()> arrange;  // the file and the copy beside it
    Bytes kept;                     // the file as the run finds it
    bool applied;
  };
  // Only the first case leaves the file in a state its copy can explain. In the others the copy is
  // of the old format, belongs to a file since deleted and created anew, or was taken before
  // somebody else's change.
  const Case cases[] = {
      {"the file's own copy, the write torn",
       [&] {
         writeBytes(file, original);
         writeBytes(copyPath, copyOfNow());
         test_support::rewriteInPlace(file, torn);
       },
       original, true},
      {"a copy of the old format",
       [&] {
         writeBytes(file, otherBytes);
         writeBytes(copyPath, oldFormat);
       },
       otherBytes, false},
      {"the file replaced by another since",
       [&] {
         writeBytes(file, original);
         writeBytes(copyPath, copyOfNow());
         // An assertion that returns is allowed here because the lambda returns nothing; it leaves
         // only the lambda, not the test.
         ASSERT_EQ(::unlink(file.c_str()), 0);
         writeBytes(file, otherBytes);
       },
       otherBytes, false},
      {"the same file, written since by another program",
       [&] {
         writeBytes(file, original);
         writeBytes(copyPath, copyOfNow());
         Bytes changed = original;
         changed[original.size() - 10] ^= 0xFF;
         test_support::rewriteInPlace(file, changed);
       },
       [&] {
         Bytes changed = original;
         changed[original.size() - 10] ^= 0xFF;
         return changed;
       }(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder must be emptied between cases, or a copy set aside by one would turn up in the
    // listing of the next.
    for (const std::string& name : test_support::entries(folder_.path())) {
      ::unlink(path(name).c_str());
    }
    c.arrange();
    // Both are read before the run, which removes or renames the copy and saves over the file.
    const Bytes copy = readBytes(copyPath);
    const Bytes before = readBytes(file);
    EXPECT_EQ(run({path("HERO"), ""}), console::kExitNormal);
    // The run saves what it loaded, no edit made.
    LoadedCharacter expected;
    // The expected bytes come from loading and writing the kept contents through a scratch file.
    // It has to be gone again before the folder is listed.
    writeBytes(path("expected"), c.kept);
    ASSERT_EQ(loadCharacterFile(path("expected"), expected, LoadMode::ReadOnly),
              LoadResult::Loaded);
    ::unlink(path("expected").c_str());
    expected.record.clearedOnSave = 0;
    Bytes saved = writeCharacter(expected.record);
    // A save that comes out shorter than the file keeps the old tail: with 3000 bytes written over
    // a file of 3200, the last 200 stay as they were.
    if (saved.size() < c.kept.size()) saved = test_support::joined(saved, c.kept, saved.size());
    EXPECT_EQ(readBytes(file), saved);
    if (c.applied) {
      EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
      EXPECT_EQ(
          console_->closingNotes(),
          std::vector<std::string>{file + ": an interrupted save was undone; the file is as it "
                                          "was before it"});
    } else {
      // If the file already equalled the original, applying the copy and leaving it alone would
      // look the same and the case would prove nothing.
      EXPECT_NE(before, original) << "the case does not differ from the file's own";
      EXPECT_EQ(test_support::entries(folder_.path()),
                (std::vector<std::string>{".HERO.vok.rollback-not-applied", "HERO.vok"}));
      // The copy is kept unchanged under its new name, so its contents are still there for the
      // user.
      EXPECT_EQ(readBytes(setAside), copy);
      EXPECT_EQ(console_->closingNotes(),
                std::vector<std::string>{file +
                                         ": a rollback copy beside it does not fit it and was "
                                         "not applied; it is now " +
                                         setAside});
    }
  }
}

TEST_F(EditorRun, EditsAreSavedWithTheFixedChanges) {
  Character before = hero();
  // What a save makes of these values is left to the fixture: the expectation of each case starts
  // from savedUnchanged() of this same character.
  before.version = 91094;
  before.skippedWords = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int k = 36; k <= 40; ++k) before.fixedTexts[static_cast<std::size_t>(k)] = "other";
  writeBytes(path("HERO.vok"), fixture::build(before).bytes);

  struct Case {
    const char* what;
    std::vector<std::string> commands;  // after the file name
    // Applied to the character as it should be saved, so it lists only what the commands
    // themselves change.
    std::function<void(Character&)> edit;
  };
  // The second case has no empty line at the end: running out of input saves just as an empty line
  // does. In the third, 0 is raised to 1 and 99 is lowered to 13. In the fourth, 1e400 is beyond
  // the range of a double.
  const Case cases[] = {
      {"no edit", {""}, [](Character&) {}},
      {"a stat and the name, then the end of input",
       {"dex 25", "name Alberich"},
       [](Character& c) {
         c.name = "Alberich";
         c.scalarBytes[fixture::kDexAt] = fixture::le16(25);
       }},
      {"range step after a command",
       {"pmut 0", "mmut 99", ""},
       [](Character& c) {
         c.scalarBytes[fixture::kPmutAt] = fixture::le16(1);
         c.scalarBytes[fixture::kMmutAt] = fixture::le16(13);
       }},
      {"an overflow and an illegal name change nothing",
       {"str 1e400", "xyz 1", ""},
       [](Character&) {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Each run saves over the file, so it is written anew or the next case would start from the
    // previous result.
    writeBytes(path("HERO.vok"), fixture::build(before).bytes);
    std::vector<std::string> lines = {path("HERO")};
    lines.insert(lines.end(), test.commands.begin(), test.commands.end());
    EXPECT_EQ(run(lines), console::kExitNormal);
    Character expected = savedUnchanged(before);
    test.edit(expected);
    EXPECT_EQ(readBytes(path("HERO.vok")), fixture::build(expected).bytes);
  }
}

TEST_F(EditorRun, OutOfRangeMutationsFromTheFileSurviveAnImmediateSave) {
  Character c = hero();
  c.scalarBytes[fixture::kPmutAt] = fixture::le16(0);
  // Both values lie outside the range, but the range step runs only after a command. The empty
  // line comes first here, so 0 and -9 must be saved as they are.
  c.scalarBytes[fixture::kMmutAt] = fixture::le16(-9);
  writeBytes(path("HERO.vok"), fixture::build(c).bytes);
  EXPECT_EQ(run({path("HERO"), ""}), console::kExitNormal);
  EXPECT_EQ(readBytes(path("HERO.vok")), fixture::build(savedUnchanged(c)).bytes);
}

TEST_F(EditorRun, FinalScreenIsTheSavingLineInLightGreenOnBlue) {
  writeBytes(path("HERO.vok"), fixture::build(hero()).bytes);
  EXPECT_EQ(run({path("HERO"), "dex 3", ""}), console::kExitNormal);
  const std::string saving = "Saving " + path("HERO.vok");
  for (int row = 1; row <= console::kRows; ++row) {
    // All rows but the seventh must be blank, which shows that the sheet was cleared before the
    // saving line was written.
    const std::string expected = row == 7 ? std::string(9, ' ') + saving : "";
    EXPECT_EQ(rowText(last(), row), expected) << row;
    for (int column = 1; column <= console::kColumns; ++column) {
      ASSERT_EQ(last().at(row, column).attribute, kSavingAttribute) << row << "," << column;
    }
  }
  EXPECT_EQ(last().cursorRow(), 8);
  EXPECT_EQ(last().cursorColumn(), 1);
}

TEST_F(EditorRun, EndOfInputAtTheNamePromptIsFatalAndTouchesNoFile) {
  EXPECT_EQ(run({}), console::kExitFatal);
  EXPECT_TRUE(test_support::entries(folder_.path()).empty());
  // Only the beginning of the line is compared, so the address after it may be any value.
  const std::string report = rowText(last(), 5);
  EXPECT_EQ(report.rfind("Input past end of file in module SHEETFIX at address ", 0), 0u) << report;
  // Nothing typed would name ".vok" in the current folder.
  EXPECT_FALSE(test_support::exists(".vok"));
}

// A script that discards the screens learns of each refusal from standard
// error: one line each, by the script's line, or by the name given.
TEST_F(EditorRun, EachRefusalOfAScriptIsOneLineOnStandardError) {
  const Bytes heroBytes = fixture::build(hero()).bytes;
  Bytes wrongVersion = heroBytes;
  // Flipping one bit of the first byte is enough to have the file refused.
  wrongVersion[0] ^= 1;
  // The folder's path is not known in advance and might need quoting, so the expected notes use
  // the console's own quoting function.
  const auto quoted = [](const std::string& line) { return console::quoteArgument(line); };
  struct Case {
    const char* name;
    std::optional<std::string> given;  // else the first line names the file
    std::vector<std::string> lines;
    int status;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"edits that apply", {}, {path("HERO"), "dex 5", "name Al Bo", ""}, console::kExitNormal, {}},
      {"an unknown keyword",
       {},
       {path("HERO"), "strength 10", ""},
       console::kExitNormal,
       {"standard input, line 2: 'strength 10': Illegal stat name"}},
      {"a value too large, then one that fits",
       {},
       {path("HERO"), "dex 99999", "dex 7", "expe 1e10", ""},
       console::kExitNormal,
       {"standard input, line 2: 'dex 99999': Overflow",
        "standard input, line 4: 'expe 1e10': Overflow"}},
      {"a name with a comma",
       {},
       {path("HERO") + ",x", path("HERO"), ""},
       console::kExitNormal,
       {"standard input, line 1: " + quoted(path("HERO") + ",x") + ": Redo from start"}},
      {"a missing file",
       {},
       {path("NOPE"), "dex 5", ""},
       console::kExitRefused,
       {"standard input, line 1: " + quoted(path("NOPE")) + ": Doesn't exist"}},
      {"a wrong version",
       {},
       {path("OLD") + ",", path("OLD"), ""},
       console::kExitRefused,
       {"standard input, line 1: " + quoted(path("OLD") + ",") + ": Redo from start",
        "standard input, line 2: " + quoted(path("OLD")) + ": Incorrect version"}},
      {"no name before the end",
       {},
       {path("A") + ",B"},
       console::kExitFatal,
       {"standard input, line 1: " + quoted(path("A") + ",B") + ": Redo from start",
        "standard input, line 2: Input past end of file"}},
      {"a missing file given",
       path("NOPE"),
       {"dex 5", ""},
       console::kExitRefused,
       {console::quoteFileName(path("NOPE.vok")) + ": Doesn't exist"}},
      {"a wrong version given",
       path("OLD"),
       {""},
       console::kExitRefused,
       {console::quoteFileName(path("OLD.vok")) + ": Incorrect version"}},
      {"a refusal after a name given",
       path("HERO"),
       {"str", ""},
       console::kExitNormal,
       {"standard input, line 1: 'str': Illegal stat name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are written anew for each case, since a run that ends normally saves over
    // HERO.vok.
    writeBytes(path("HERO.vok"), heroBytes);
    writeBytes(path("OLD.vok"), wrongVersion);
    const int status = c.given ? runGiven(*c.given, c.lines) : run(c.lines);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(console_->closingNotes(), c.notes);
    EXPECT_EQ(readBytes(path("OLD.vok")), wrongVersion);
  }
}

TEST_F(EditorRun, NegativeStringLengthIsFatalAfterTheLoadingLineAndTheFileIsUntouched) {
  const fixture::Built built = fixture::build(hero());
  Bytes bytes = built.bytes;
  // The fixture records where each field starts. FF FF at the trailer's start makes its 16-bit
  // length -1.
  bytes[built.at.at("trailerText")] = 0xFF;
  bytes[built.at.at("trailerText") + 1] = 0xFF;
  writeBytes(path("HERO.vok"), bytes);
  EXPECT_EQ(run({path("HERO"), ""}), console::kExitFatal);
  // The loading line is already in row 5 when the bad length is met, so the error has to appear
  // somewhere below it.
  EXPECT_EQ(rowText(last(), 5), "         Loading file " + path("HERO.vok") + " .....");
  bool reported = false;
  for (int row = 6; row <= console::kRows; ++row) {
    reported =
        reported || rowText(last(), row).rfind("Illegal function call in module SHEETFIX", 0) == 0;
  }
  EXPECT_TRUE(reported);
  // A fatal error while loading must not lead to a save, even though an empty line was still
  // waiting to be read.
  EXPECT_EQ(readBytes(path("HERO.vok")), bytes);
  EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
}

TEST_F(EditorRun, SaveThatRunsOutOfRoomReportsDiskFullAndKeepsTheOriginal) {
  const Bytes original = fixture::build(hero()).bytes;
  writeBytes(path("HERO.vok"), original);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit lowered = saved;
  // Only the soft limit is lowered, so it can be raised again afterwards. Writing past it normally
  // ends the process with SIGXFSZ, so the test can pass only if the run gets an error from the
  // write instead.
  lowered.rlim_cur = 4096;  // reading is not limited, writing the new file is
  ::setrlimit(RLIMIT_FSIZE, &lowered);
  // The limit applies to the whole process, so it is put back right after the run and before any
  // check can print.
  const int status = run({path("HERO"), "name Someone Else", ""});
  ::setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(status, console::kExitFatal);
  EXPECT_NE(textFrame(last()).find("Disk full in module SHEETFIX at address "), std::string::npos)
      << textFrame(last());
  EXPECT_EQ(readBytes(path("HERO.vok")), original);
  // The listing shows that no partly written file stays beside the original.
  EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
}

TEST_F(EditorRun, NameThatIsAFolderIsFatalWithTheSystemsError) {
  // The folder's name carries the ending the program appends, so typing "CAVE" leads straight to
  // it.
  ASSERT_EQ(::mkdir(path("CAVE.vok").c_str(), 0755), 0);
  EXPECT_EQ(run({path("CAVE")}), console::kExitFatal);
  // Unlike an empty file, which the program removes, the folder has to stay.
  EXPECT_TRUE(test_support::exists(path("CAVE.vok")));
  EXPECT_NE(textFrame(last()).find("Path/File access error in module SHEETFIX"), std::string::npos)
      << textFrame(last());
  EXPECT_EQ(console_->closingNotes(),
            std::vector<std::string>{path("CAVE.vok") + ": Is a directory"});
}

// The console holds the typed name in screen codes; the file operations
// spell it as the system does, and the screens and error lines keep what
// was typed.
TEST_F(EditorRun, ANameBeyondAsciiIsTheFileTheSystemSpellsSo) {
  struct Case {
    const char* what;
    bool systemUtf8;
    std::string fileOnDisk;  // the name as the system spells it
  };
  // The same letter is C3 A9 in UTF-8 and the single byte 82 in the screen's code. The hex escapes
  // end by themselves, because the R after them is no hex digit.
  const Case cases[] = {
      {"a UTF-8 system", true, "H\xC3\xA9RO.vok"},
      {"any other system: the screen code itself", false, "H\x82RO.vok"},
  };
  const Bytes original = fixture::build(hero()).bytes;
  const std::string shown = path("H\x82RO.vok");  // screen code 130 is the e acute
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(path(c.fileOnDisk), original);
    // Stands in for run(), because the system's spelling has to be set on the console before the
    // editor starts.
    const auto edit = [&](std::vector<std::string> lines) {
      console_ = test_support::pipedConsole(std::move(lines), log_);
      console_->setSystemUtf8(c.systemUtf8);
      return console_->run([](console::Console& console) { runEditor(console); });
    };
    // Typed as UTF-8, as a terminal or a pipe sends it.
    EXPECT_EQ(edit({path("H\xC3\xA9RO"), "dex 25", ""}), console::kExitNormal);
    EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{c.fileOnDisk});
    EXPECT_NE(readBytes(path(c.fileOnDisk)), original);
    // The length counts the accented letter as one screen code, so the line is the same on both
    // kinds of system.
    EXPECT_EQ(textAt(last(), 7, 10, 7 + shown.size()), "Saving " + shown);

    // A failure names the file as the user typed it.
    ::unlink(path(c.fileOnDisk).c_str());
    // A folder in place of the file makes opening it fail, under the same spelling the successful
    // run used.
    ASSERT_EQ(::mkdir(path(c.fileOnDisk).c_str(), 0755), 0);
    EXPECT_EQ(edit({path("H\xC3\xA9RO")}), console::kExitFatal);
    EXPECT_EQ(
        console_->closingNotes(),
        std::vector<std::string>{console::quoteFileName(path(c.fileOnDisk)) + ": Is a directory"});
    ::rmdir(path(c.fileOnDisk).c_str());
    EXPECT_TRUE(test_support::entries(folder_.path()).empty());
  }
}

TEST_F(EditorRun, BackupKeepsTheFileAsLoadedAndOnlyASaveMakesOne) {
  const Bytes original = fixture::build(hero()).bytes;
  Bytes negativeLength = original;
  const std::size_t trailer = fixture::build(hero()).at.at("trailerText");
  // FF FF makes the trailer's length negative, so loading fails after the version was accepted.
  negativeLength[trailer] = 0xFF;
  negativeLength[trailer + 1] = 0xFF;
  struct Case {
    const char* what;
    Bytes file;
    std::vector<std::string> lines;
    int status;
    bool backedUp;
  };
  // Of these endings only the first reaches a save: the others are a refusal, a fatal error while
  // loading and an end of input before any name.
  const Case cases[] = {
      {"saved", original, {path("HERO"), "dex 25", ""}, console::kExitNormal, true},
      {"wrong version", Bytes{1, 2, 3, 4, 5}, {path("HERO"), ""}, console::kExitRefused, false},
      {"fatal while loading", negativeLength, {path("HERO"), ""}, console::kExitFatal, false},
      {"input ends at the name prompt", original, {}, console::kExitFatal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(path("HERO.vok"), c.file);
    EXPECT_EQ(run(c.lines, {BackupControl::Simple, ".bak"}), c.status);
    if (c.backedUp) {
      // The backup holds the bytes from before the edit, while the file itself must have changed.
      EXPECT_EQ(readBytes(path("HERO.vok.bak")), c.file);
      EXPECT_NE(readBytes(path("HERO.vok")), c.file);
      ::unlink(path("HERO.vok.bak").c_str());
    } else {
      EXPECT_EQ(readBytes(path("HERO.vok")), c.file);
    }
    // The successful case has deleted its backup by now, so one listing serves all cases and would
    // reveal a backup made without a save.
    EXPECT_EQ(test_support::entries(folder_.path()), std::vector<std::string>{"HERO.vok"});
  }
}

}  // namespace
}  // namespace sheetfix
