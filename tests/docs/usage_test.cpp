// --help is the short form of the manual page: the exit statuses it lists
// must be the ones the page's EXIT STATUS section explains.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <utility>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pathtime/usage.hpp"
#include "sheetfix/usage.hpp"

namespace {

// The statuses the page explains: each ".TP" item of EXIT STATUS starts
// with ".B N".
std::vector<std::string> manualStatuses(const std::string& page) {
  std::ifstream in(std::string(SPT_SOURCE_DIR) + "/man/" + page);
  std::vector<std::string> statuses;
  std::string line;
  bool inSection = false;
  bool itemStarts = false;
  while (std::getline(in, line)) {
    if (line.starts_with(".SH ")) inSection = line == ".SH EXIT STATUS";
    if (!inSection) continue;
    if (itemStarts && line.starts_with(".B ")) statuses.push_back(line.substr(3));
    itemStarts = line == ".TP";
  }
  return statuses;
}

// The words of the usage text's exit-status paragraph, split at spaces,
// commas and line ends.
std::vector<std::string> usageStatusWords(std::string_view usage) {
  const std::size_t start = usage.find("Exit status:");
  const std::size_t end = usage.find("\n\n", start);
  std::string part(usage.substr(start, end == std::string_view::npos ? end : end - start));
  for (char& c : part) {
    if (c == ',' || c == '\n') c = ' ';
  }
  std::istringstream words(part);
  std::vector<std::string> result;
  for (std::string word; words >> word;) result.push_back(word);
  return result;
}

TEST(UsageText, ListsEveryExitStatusTheManualPageExplains) {
  struct Case {
    const char* page;
    std::string_view usage;
  };
  const Case cases[] = {
      {"sheetfix.1.in", sheetfix::usage()},
      {"pathtime.1.in", pathtime::usage()},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.page);
    const std::vector<std::string> statuses = manualStatuses(test.page);
    ASSERT_GE(statuses.size(), 3u) << "the page's EXIT STATUS section was not found";
    ASSERT_NE(test.usage.find("Exit status:"), std::string_view::npos);
    const std::vector<std::string> words = usageStatusWords(test.usage);
    for (const std::string& status : statuses) {
      EXPECT_NE(std::find(words.begin(), words.end(), status), words.end())
          << "--help does not list exit status " << status;
    }
  }
}

std::vector<std::string> tableStatuses(std::span<const console::ExitStatusMeaning> table) {
  std::vector<std::string> statuses;
  for (const console::ExitStatusMeaning& row : table) statuses.push_back(std::to_string(row.status));
  return statuses;
}

// The first cells of the rows of the README's table under "## Exit status".
std::vector<std::string> readmeStatuses() {
  std::ifstream in(std::string(SPT_SOURCE_DIR) + "/README.md");
  std::vector<std::string> statuses;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (line.starts_with("#")) inSection = line == "## Exit status";
    if (!inSection || !line.starts_with("| ")) continue;
    const std::string cell = line.substr(2, line.find(" |") - 2);
    if (!cell.empty() && std::all_of(cell.begin(), cell.end(), [](char c) {
          return c >= '0' && c <= '9';
        })) {
      statuses.push_back(cell);
    }
  }
  return statuses;
}

// Each program's table of statuses is what --help prints; the manual page
// explains exactly those, in that order, and the README's table both
// programs' together.
TEST(ExitStatusTable, ManualPagesAndTheReadmeExplainExactlyTheStatusesOfTheCode) {
  const std::vector<std::string> sheetfixStatuses = tableStatuses(sheetfix::exitStatuses());
  const std::vector<std::string> pathtimeStatuses = tableStatuses(pathtime::exitStatuses());
  EXPECT_EQ(manualStatuses("sheetfix.1.in"), sheetfixStatuses);
  EXPECT_EQ(manualStatuses("pathtime.1.in"), pathtimeStatuses);

  std::vector<int> both;
  for (const auto* table : {&sheetfixStatuses, &pathtimeStatuses}) {
    for (const std::string& status : *table) both.push_back(std::stoi(status));
  }
  std::sort(both.begin(), both.end());
  both.erase(std::unique(both.begin(), both.end()), both.end());
  std::vector<std::string> expected;
  for (const int status : both) expected.push_back(std::to_string(status));
  EXPECT_EQ(readmeStatuses(), expected);

  // And --help prints each program's whole table.
  for (const auto& [usage, table] :
       {std::pair{sheetfix::usage(), sheetfix::exitStatuses()},
        std::pair{pathtime::usage(), pathtime::exitStatuses()}}) {
    EXPECT_NE(usage.find(console::exitStatusText(table)), std::string_view::npos) << usage;
  }
}

}  // namespace
