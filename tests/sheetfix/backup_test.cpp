#include "sheetfix/backup.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace sheetfix {
namespace {

TEST(BackupControlWords, EachSpellingNamesItsControlAndOthersNone) {
  struct Case {
    std::string_view word;
    std::optional<BackupControl> control;
  };
  const Case cases[] = {
      {"none", BackupControl::None},         {"off", BackupControl::None},
      {"numbered", BackupControl::Numbered}, {"t", BackupControl::Numbered},
      {"existing", BackupControl::Existing}, {"nil", BackupControl::Existing},
      {"simple", BackupControl::Simple},     {"never", BackupControl::Simple},
      {"", std::nullopt},                    {"NONE", std::nullopt},
      {"simple ", std::nullopt},             {"num", std::nullopt},
      {"T", std::nullopt},                   {"nevermore", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseBackupControl(c.word), c.control) << '"' << c.word << '"';
  }
}

}  // namespace
}  // namespace sheetfix
