// The --json document: its numbers, and the whole document read back by a
// JSON library (when the build has one) against the screen of the same seed.
#include "pathtime/run_json.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "pathtime/platform.hpp"
#include "pathtime/search_stats.hpp"

#ifdef SPT_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

namespace pathtime {
namespace {

// A value gets the same treatment on either side of zero: six significant digits are kept, zeros
// at the end of the fraction are dropped, and the notation follows from the size.
TEST(JsonFigureTest, KeepsSixSignificantDigitsWithAnExponentOnlyFarFromOne) {
  struct Case {
    double value;
    const char* text;
  };
  // The notation switches between 1.23e-4 and 1.23e-5 at the small end, and between 1.23e14 and
  // 1.25e15 at the large one. Digits past the sixth are rounded away but keep their place as
  // zeros, so 123456789012345 becomes 123457000000000. Rounding may also add a digit before the
  // point: 9.999996 becomes 10.
  const Case cases[] = {
      {0.0, "0"},
      {1.0, "1"},
      {0.87, "0.87"},
      {0.5, "0.5"},
      {123.456789, "123.457"},
      {999999.6, "1000000"},  // the carry of the rounding
      {0.000123456789, "0.000123457"},
      {0.0000123456789, "1.23457e-5"},
      {1.5e-30, "1.5e-30"},
      {4.9406564584124654e-324, "4.94066e-324"},
      {123456789012345.0, "123457000000000"},
      {1.25e15, "1.25e15"},
      {9.999996, "10"},
      {-0.25, "-0.25"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonFigure(c.value), c.text) << c.value;
}

// The baseline's name in the document is UTF-8 whatever the name's bytes.
TEST(NameAsUtf8Test, GivesWellFormedUtf8) {
  struct Case {
    std::string name;
    std::string text;
  };
#ifdef _WIN32
  // Code page 437 codes, as the command line gives them here.
  const Case cases[] = {
      {"base.json", "base.json"},
      {"Pr\x81" "fung.json", "Pr\u00FC" "fung.json"},
      {"\xDB\xFA", "\u2588\u00B7"},
  };
#else
  // U+FFFD, the replacement character, in UTF-8. The table expects one for each byte that belongs
  // to no well-formed sequence, not one for the whole run: C0 AF gives two, ED A0 80 three and F4
  // 90 80 80 four.
  const std::string replacement = "\xEF\xBF\xBD";
  // Neighbours on both sides of a limit are paired: ED 9F BF stays while ED A0 80 goes, F4 8F BF
  // BF stays while F4 90 80 80 goes. The literal is split after \xFF because the b behind it is a
  // hexadecimal digit and would be read into the escape.
  const Case cases[] = {
      {"base.json", "base.json"},
      {"Pr\u00FC" "fung \u2588 \U0001F600.json", "Pr\u00FC" "fung \u2588 \U0001F600.json"},
      {"a\xFF" "b", "a" + replacement + "b"},
      {"\xC3", replacement},                              // cut short
      {"\xC3(", replacement + "("},                       // no continuation
      {"\xC0\xAF", replacement + replacement},           // overlong
      {"\xE0\x80\xAF", replacement + replacement + replacement},
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},                  // U+D7FF
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},          // U+10FFFF
      {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},          // U+10000
      {"\xF0\x8F\xBF\xBF", replacement + replacement + replacement + replacement},
      {"\x80", replacement},
  };
#endif
  for (const Case& c : cases) EXPECT_EQ(NameAsUtf8(c.name), c.text) << c.name;
}

TEST(JsonNanosecondsTest, WritesUpToThreeDecimalsWithoutTrailingZeros) {
  EXPECT_EQ(JsonNanoseconds(0.0), "0");
  EXPECT_EQ(JsonNanoseconds(23000.0), "23000");
  EXPECT_EQ(JsonNanoseconds(24100.5), "24100.5");
  EXPECT_EQ(JsonNanoseconds(2.0 / 3.0), "0.667");
  EXPECT_EQ(JsonNanoseconds(0.05), "0.05");
  EXPECT_EQ(JsonNanoseconds(-1.5), "-1.5");
  // The fraction .0625 is held exactly by the double and lies midway between .062 and .063. The
  // expected text takes the upper one, so a tie does not go to the even digit.
  EXPECT_EQ(JsonNanoseconds(123456789012.0625), "123456789012.063");
}

// Everything written to a temporary file, read back.
class CapturedFile {
 public:
  // std::tmpfile opens a nameless file for update that vanishes when it is closed. It returns null
  // on failure, which the destructor allows for.
  CapturedFile() : file_(std::tmpfile()) {}
  ~CapturedFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  // Lends the stream for writing; this object still closes it, so a caller must not.
  std::FILE* get() const { return file_; }
  std::string text() const {
    // Going from writing to reading on one stream needs a repositioning in between. Starting from
    // the front also lets text() be called more than once with the same result.
    std::rewind(file_);
    std::string text;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
      text.append(buffer, got);
    }
    return text;
  }

 private:
  std::FILE* file_;
};

TEST(RunPathTimeAsJsonTest, AnOutputThatCannotBeWrittenIsAFailureSaidOnce) {
  // /dev/full opens like an ordinary file, but writing to it fails with ENOSPC.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  CapturedFile err;
  RunOptions options;
  options.seed = 43200.5f;
  options.repetitions = 100;  // more than one piece
  // The result is checked before fclose: output still waiting in the stream's buffer would
  // otherwise fail there, too late for the function to report it.
  EXPECT_EQ(RunPathTimeAsJson(options, nullptr, full, err.get()), 2);
  std::fclose(full);
  // Comparing the whole text, not searching in it, is what proves that the message comes once
  // although several pieces are written.
  EXPECT_EQ(err.text(), console::outputFailureLine("pathtime", ENOSPC) + "\n");
}

#ifdef SPT_HAVE_JSON

// The lines of the last text frame of a screen run seeded with `seed`.
std::vector<std::string> ScreenFrameLines(float seed) {
  console::Console console("pathtime",
                           std::make_unique<console::LineScript>(std::vector<std::string>{}),
                           std::make_unique<console::FrameRecorder>());
  auto dungeon = std::make_unique<Dungeon>();
  RunOptions options;
  options.seed = seed;
  RunPathTime(console, *dungeon, options);
  const std::string frame = console::textFrame(console.screen(), true);
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < frame.size();) {
    const std::size_t end = frame.find('\n', from);
    lines.push_back(frame.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// A frame line with the step counts taken off again: floor where they were.
std::string WithoutStepCounts(const std::string& line) {
  // The class covers twenty consecutive ASCII codes, from 1 (49) to D (68), as many as the highest
  // step allowed further down. It would also hit digits and capitals in ordinary text, so it suits
  // the dungeon rows only.
  static const std::regex kLabel("[1-9:;<=>?@A-D]");
  return std::regex_replace(line, kLabel, "\u00B7");
}

// The UTF-8 sequence of glyph `column` (from 1) of `line`.
std::string GlyphAt(const std::string& line, std::size_t column) {
  // Walks glyph by glyph, the lead byte giving a length of one, two or three bytes. For a line of
  // U+2588 and U+00B7, column 2 starts at byte 3 and is two bytes long. A column past the end
  // yields an empty string.
  std::size_t at = 0;
  std::size_t length = 0;
  for (std::size_t c = 1; c <= column && at < line.size(); ++c) {
    at += length;
    const auto lead = static_cast<unsigned char>(line[at]);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
  }
  return line.substr(at, length);
}

TEST(RunPathTimeAsJsonTest, TheDocumentHoldsTheSeedTheDungeonEverySearchAndTheirStatistics) {
  constexpr int kRepetitions = 3;
  RunOptions options;
  options.seed = 43200.5f;
  options.repetitions = kRepetitions;
  CapturedFile out;
  CapturedFile err;
  ASSERT_EQ(RunPathTimeAsJson(options, nullptr, out.get(), err.get()), 0) << err.text();
  // Real times: at most the outliers' warning.
  EXPECT_TRUE(std::regex_match(err.text(), std::regex("(pathtime: \\d+ outliers? in 90 searches "
                                                      "[^\n]*\n)?")))
      << err.text();
  const std::string text = out.text();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const nlohmann::json document = nlohmann::json::parse(text);

  // 43200.5 is exact in float and in double, so the seed can be compared without a tolerance.
  EXPECT_EQ(document.at("seed").get<double>(), 43200.5);
  EXPECT_EQ(document.at("repetitions").get<int>(), kRepetitions);

  // A separate run with the same seed gives the screen to compare with: the first 21 lines are the
  // dungeon.
  const std::vector<std::string> frame = ScreenFrameLines(43200.5f);
  ASSERT_GE(frame.size(), 22u);
  const auto& rows = document.at("dungeon");
  ASSERT_EQ(rows.size(), 21u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].get<std::string>(), WithoutStepCounts(frame[k])) << "row " << k + 1;
  }
  const std::string timeLine = document.at("time_line").get<std::string>();
  // The time differs from run to run, so only the shape of the line is checked.
  EXPECT_TRUE(std::regex_match(timeLine, std::regex(R"(Time to do one path-search:\d\.\d{3})")))
      << timeLine;

  const auto& searches = document.at("searches");
  ASSERT_EQ(searches.size(), static_cast<std::size_t>(kSearches * kRepetitions));
  std::vector<std::int64_t> times;
  for (std::size_t k = 0; k < searches.size(); ++k) {
    const auto& search = searches[k];
    SCOPED_TRACE(search.dump());
    // Searches are listed repetition by repetition, and the division drops the remainder: with 30
    // to a repetition, entries 0 to 29 belong to number 1 and entry 30 opens number 2.
    EXPECT_EQ(search.at("repetition").get<int>(), static_cast<int>(k / kSearches) + 1);
    const auto row = search.at("row").get<std::size_t>();
    const auto column = search.at("column").get<std::size_t>();
    // Rows and columns count from 1, the JSON array from 0.
    EXPECT_EQ(GlyphAt(rows[row - 1].get<std::string>(), column), "\u00B7");  // floor
    EXPECT_GT(search.at("cells").get<int>(), 0);
    EXPECT_GE(search.at("highest_step").get<int>(), 1);
    EXPECT_LE(search.at("highest_step").get<int>(), 20);
    times.push_back(search.at("ns").get<std::int64_t>());
    EXPECT_GE(times.back(), 0);
  }

  const auto& stats = document.at("stats");
  // The statistics are worked out again from the times in the document, so both parts of it must
  // agree.
  const SearchStatistics expected = Summarize(times);
  EXPECT_EQ(stats.at("searches").get<std::size_t>(), times.size());
  EXPECT_EQ(stats.at("min_ns").get<std::int64_t>(), expected.min);
  EXPECT_EQ(stats.at("max_ns").get<std::int64_t>(), expected.max);
  EXPECT_EQ(stats.at("median_ns").get<double>(), expected.median);
  // Mean and deviation may differ by half a unit of the third decimal. The variation is compared
  // relatively, as six significant digits are off by at most five parts in a million.
  EXPECT_NEAR(stats.at("mean_ns").get<double>(), expected.mean, 0.0005);
  EXPECT_NEAR(stats.at("sd_ns").get<double>(), expected.sd, 0.0005);
  EXPECT_NEAR(stats.at("cv").get<double>(), expected.cv, expected.cv * 1e-5);
  EXPECT_EQ(stats.at("outliers").get<std::size_t>(), expected.outliers);
  EXPECT_EQ(document.at("warmup").get<int>(), 0);
  // Without a comparison the key is absent, not present with a null.
  EXPECT_FALSE(document.contains("comparison"));
}

#else

// Bears the same name as the test in the other branch, so a build without the library reports it
// as skipped and does not silently lose it.
TEST(RunPathTimeAsJsonTest, TheDocumentHoldsTheSeedTheDungeonEverySearchAndTheirStatistics) {
  GTEST_SKIP() << "built without a JSON library (nlohmann-json3-dev) to read the document back";
}

#endif

}  // namespace
}  // namespace pathtime
