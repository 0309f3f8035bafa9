/*
 * Checks how a control word is parsed and how a backup's name follows from the file name, a policy
 * and the entries beside the file. Each test walks a table in one loop, and SCOPED_TRACE names the
 * failing row. The entries are passed in as plain strings, so no directory has to exist.
 */
#include "sheetfix/storage/backup.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheetfix {
namespace {

TEST(BackupControlWords, EachSpellingOrItsUnambiguousStartNamesItsControl) {
  enum Outcome { Names, Invalid, Ambiguous };
  struct Case {
    std::string_view word;
    Outcome outcome;
    // Read only for rows whose outcome is Names, so Invalid and Ambiguous rows leave it out.
    BackupControl control = BackupControl::None;
  };
  const Case cases[] = {
      {"none", Names, BackupControl::None},
      {"off", Names, BackupControl::None},
      {"numbered", Names, BackupControl::Numbered},
      {"t", Names, BackupControl::Numbered},
      {"existing", Names, BackupControl::Existing},
      {"nil", Names, BackupControl::Existing},
      {"simple", Names, BackupControl::Simple},
      {"never", Names, BackupControl::Simple},
      // A start that only one control's words have names that control.
      {"num", Names, BackupControl::Numbered},
      {"nu", Names, BackupControl::Numbered},
      {"ne", Names, BackupControl::Simple},
      {"nev", Names, BackupControl::Simple},
      {"ni", Names, BackupControl::Existing},
      {"e", Names, BackupControl::Existing},
      {"exist", Names, BackupControl::Existing},
      {"no", Names, BackupControl::None},
      {"o", Names, BackupControl::None},
      {"of", Names, BackupControl::None},
      {"s", Names, BackupControl::Simple},
      {"simpl", Names, BackupControl::Simple},
      // "n" starts none, nil, numbered and never.
      {"n", Ambiguous},
      {"", Invalid},
      {"NONE", Invalid},
      {"simple ", Invalid},
      {"Num", Invalid},
      {"T", Invalid},
      {"nevermore", Invalid},
      {"ti", Invalid},
      {"x", Invalid},
  };
  for (const Case& c : cases) {
    // The quotes make the empty word and the trailing space of "simple " visible in a failure
    // message.
    SCOPED_TRACE('"' + std::string(c.word) + '"');
    const ControlWord parsed = parseBackupControl(c.word);
    // Invalid and ambiguous words both give no control; only the flag checked next tells them
    // apart.
    EXPECT_EQ(parsed.control, c.outcome == Names ? std::optional(c.control) : std::nullopt);
    EXPECT_EQ(parsed.ambiguous, c.outcome == Ambiguous);
  }
}

TEST(BackupName, FollowsTheControlAndTheNumberedBackupsBesideTheFile) {
  using Entries = std::vector<std::string>;
  struct Case {
    const char* what;
    BackupControl control;
    std::string suffix;
    Entries entries;
    std::string expected;
  };
  // None of these is a numbered backup of HERO.vok. "HERO.vok.~5~.~6~", for example, belongs to a
  // file named HERO.vok.~5~. Taking "~0~" as a number would still give ~1~ under Numbered, so the
  // Existing row uses the same list: there it would wrongly turn the simple name into a numbered
  // one.
  const Entries lookalikes = {"HERO.vok.~0~",  "HERO.vok.~01~", "HERO.vok.~1a~", "HERO.vok.~~",
                              "XHERO.vok.~7~", "HERO.vok.~7",   "HERO.vo.~9~",   "HERO.vok.~5~.~6~",
                              "HERO.vok~",     "HERO.vok"};
  // Numbers compare by value and gaps stay unfilled: 3, 1, 12 and 9 give 13. Compared as text, 9
  // would come out highest and give 10.
  const Case cases[] = {
      {"simple", BackupControl::Simple, "~", {}, "HERO.vok~"},
      {"simple with a suffix", BackupControl::Simple, ".bak", {}, "HERO.vok.bak"},
      {"simple ignores numbered ones", BackupControl::Simple, "~", {"HERO.vok.~2~"}, "HERO.vok~"},
      {"an empty suffix is the default", BackupControl::Simple, "", {}, "HERO.vok~"},
      {"a suffix with a slash is the default", BackupControl::Simple, "/x", {}, "HERO.vok~"},
      {"numbered, the first", BackupControl::Numbered, "~", {"HERO.vok~"}, "HERO.vok.~1~"},
      {"numbered, past the highest",
       BackupControl::Numbered,
       "~",
       {"HERO.vok.~3~", "HERO.vok.~1~", "HERO.vok.~12~", "HERO.vok.~9~"},
       "HERO.vok.~13~"},
      {"numbered, lookalikes do not count", BackupControl::Numbered, "~", lookalikes,
       "HERO.vok.~1~"},
      {"existing without numbered ones is simple", BackupControl::Existing, ".old", lookalikes,
       "HERO.vok.old"},
      {"existing with a numbered one is numbered",
       BackupControl::Existing,
       "~",
       {"HERO.vok~", "HERO.vok.~4~"},
       "HERO.vok.~5~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(backupName("HERO.vok", BackupPolicy{c.control, c.suffix}, c.entries), c.expected);
  }
}

}  // namespace
}  // namespace sheetfix
