/*
 * Runs the functions that produce the sheetfix and pathtime screens and compares the resulting
 * rows and cursor positions with fixed expectations. The sheetfix test works in a temporary folder
 * made for it and also checks the saved file, while the pathtime test runs twice to show that the
 * result repeats.
 */
#include "tools/screenshots.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/screen/screen.hpp"

namespace tools {
namespace {

// Trailing blanks are cut: a row of 80 blanks makes find_last_not_of return npos, and npos + 1
// wraps to 0, giving "". Characters are raw screen codes, not UTF-8.
std::string rowText(const console::Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= console::kColumns; ++column) {
    text += static_cast<char>(screen.at(row, column).code);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class SheetfixScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "shots_test.XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so folder_ may only be set afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(SheetfixScreenshotTest, SheetfixPictureShowsTheSheetAfterBothEditsAwaitingTheNextCommand) {
  const std::filesystem::path before = std::filesystem::current_path();
  const console::Screen screen = sheetfixScreen(folder_);
  // The run must leave the process's working directory as it found it, since later tests share it.
  EXPECT_EQ(std::filesystem::current_path(), before);

  struct Case {
    int row;
    std::string text;
  };
  const Case rows[] = {
      {1, "         Name: John Smith                     Time:  812"},
      {2, "         Str: 14   Dex: 25   Con: 16   RR:  9   MR: 11   Int: 13"},
      {4, "         Pmut:11      Mmut: 7"},
      {5, "         Enter stat followed by value (4 characters are sufficient)"},
      {8, ""},
  };
  for (const Case& c : rows) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(rowText(screen, c.row), c.text);
  }
  EXPECT_EQ(screen.cursorRow(), 8);
  EXPECT_EQ(screen.cursorColumn(), 10);
  // The run saved the edits into the folder's file when its input ended.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "HERO.vok"));
}

TEST(ScreenshotsTest, PathtimePictureIsTheFinishedRunAndTheSameEachTime) {
  const console::Screen first = pathtimeScreen();
  EXPECT_EQ(rowText(first, 22), " Time to do one path-search:0.000");
  EXPECT_EQ(first.cursorRow(), 23);
  EXPECT_EQ(first.cursorColumn(), 1);
  // A second run in the same process must not be affected by anything the first left behind.
  const console::Screen second = pathtimeScreen();
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      ASSERT_EQ(first.at(row, column), second.at(row, column)) << row << "," << column;
    }
  }
}

}  // namespace
}  // namespace tools
