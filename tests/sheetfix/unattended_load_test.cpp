// How the modes without a screen load a file, on the fake file system: a
// pipe is refused before it is opened, as the one decision on special
// files says; anything else is the load's.
#include "sheetfix/unattended_load.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/core/errors.hpp"
#include "tests/sheetfix/character_fixture.hpp"
#include "tests/support/fake_file_system.hpp"

namespace sheetfix {
namespace {

// What was written to `stream`.
std::string written(std::FILE* stream) {
  std::rewind(stream);
  std::string text;
  for (int c = 0; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(LoadUnattended, APipeIsRefusedUnopenedAndEveryOtherKindIsLoaded) {
  const fixture::Bytes hero = fixture::build(fixture::Character{}).bytes;
  struct Case {
    const char* what;
    FileKind kind;
    int status;
    std::string line;  // empty: none
  };
  const Case cases[] = {
      {"a regular file", FileKind::Regular, console::kExitNormal, ""},
      {"a pipe", FileKind::Pipe, console::kExitFatal, "sheetfix: /d/HERO.vok: Illegal seek\n"},
      {"a character device", FileKind::Device, console::kExitNormal, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::FakeFileSystem files;
    files.put("/d/HERO.vok", hero, c.kind);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    const ErrorReport report("sheetfix", err);
    LoadedCharacter loaded;
    EXPECT_EQ(loadUnattended(report, "/d/HERO.vok", loaded, LoadMode::ReadOnly, files), c.status);
    EXPECT_EQ(written(err), c.line);
    std::fclose(err);
    // Refused, it was only looked at: no open, no read.
    if (c.status != console::kExitNormal) {
      EXPECT_EQ(files.calls(), 1u);
    }
  }
}

}  // namespace
}  // namespace sheetfix
