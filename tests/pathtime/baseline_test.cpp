// --compare's baseline: a --json document read back, every way a document
// can fail to be pathtime's, and whether two runs did the same work.
#include "pathtime/baseline.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "console/core/quoting.hpp"
#include "pathtime/main_flow.hpp"
#include "pathtime/run_json.hpp"

namespace pathtime {
namespace {

// A small record of two repetitions of three searches, as a run keeps it.
RunRecord SmallRecord() {
  RunRecord record;
  record.seed = 43200.5f;
  record.repetitions = 2;
  // Empty rows and characters of several bytes must both come back unchanged from the document.
  record.dungeonRows = {"", " \u2588\u2588\u2588", " \u2588\u00B7\u2588", ""};
  record.writes.assign(static_cast<std::size_t>(kGridColumns * kGridRows), SearchWrites{3, 2});
  const std::int16_t cells[3][2] = {{3, 5}, {7, 11}, {19, 49}};
  // Each search gets a time of its own, 20000, 21234, 22468 and so on to 26170, so a result read
  // back in the wrong order shows.
  std::int64_t ns = 20000;
  // Both repetitions walk the same three cells, which gives six searches whose starts repeat after
  // the third; SameWorkTest relies on that when it cuts a baseline to three starts. The loop's end
  // must agree with record.repetitions.
  for (std::int32_t repetition = 1; repetition <= 2; ++repetition) {
    for (const auto& cell : cells) {
      record.searches.push_back({repetition, cell[1], cell[0], ns});
      ns += 1234;
    }
  }
  record.statistics.count = record.searches.size();
  record.timeLine = "Time to do one path-search:0.000";
  return record;
}

std::string DocumentOf(const RunRecord& record) {
  std::string text;
  // The writer hands over its text in pieces, so they are joined in the order they come.
  WriteRunJson(record, [&](std::string_view piece) { text += piece; });
  return text;
}

#ifdef SPT_HAVE_JSON

TEST(ParseBaselineTest, ReadsBackWhatTheRunWrote) {
  const RunRecord record = SmallRecord();
  const auto read = ParseBaseline(DocumentOf(record), "'a.json'");
  // The variant holds either a Baseline or the refusal as a string. The message is evaluated only
  // when the check fails, so the std::get in it does not throw on success.
  ASSERT_TRUE(std::holds_alternative<Baseline>(read)) << std::get<std::string>(read);
  const Baseline& baseline = std::get<Baseline>(read);
  EXPECT_EQ(baseline.seed, record.seed);
  EXPECT_EQ(baseline.dungeonRows, record.dungeonRows);
  // The sizes are asserted, not just expected, because the loop below indexes both vectors by the
  // record's searches.
  ASSERT_EQ(baseline.nanoseconds.size(), record.searches.size());
  ASSERT_EQ(baseline.starts.size(), record.searches.size());
  for (std::size_t k = 0; k < record.searches.size(); ++k) {
    EXPECT_EQ(baseline.nanoseconds[k], record.searches[k].nanoseconds);
    EXPECT_EQ(baseline.starts[k],
              (std::pair<int, int>(record.searches[k].row, record.searches[k].column)));
  }
  EXPECT_TRUE(SameWork(baseline, record));
}

// Names count only at their own level: a "searches" of 5 or a "seed" of -1 would be refused at the
// top, but inside "extra" they are skipped, as is the ns of -1 inside "more". A search's own ns
// may be 0.
TEST(ParseBaselineTest, TakesWhatItNeedsAndLeavesTheRestAlone) {
  const auto read = ParseBaseline(
      R"({"extra": {"searches": 5, "seed": -1}, "seed": 100, "dungeon": ["a"],
          "searches": [{"row": 3, "column": 4, "ns": 5, "more": [1, {"ns": -1}]},
                       {"ns": 0, "column": 6, "row": 7}], "stats": null})",
      "'a.json'");
  ASSERT_TRUE(std::holds_alternative<Baseline>(read)) << std::get<std::string>(read);
  const Baseline& baseline = std::get<Baseline>(read);
  EXPECT_EQ(baseline.seed, 100.0f);
  EXPECT_EQ(baseline.dungeonRows, std::vector<std::string>{"a"});
  EXPECT_EQ(baseline.nanoseconds, (std::vector<std::int64_t>{5, 0}));
  // Each start is row first, then column, whatever the order in the document: the second search
  // gives column 6 before row 7 and becomes {7, 6}.
  EXPECT_EQ(baseline.starts, (std::vector<std::pair<int, int>>{{3, 4}, {7, 6}}));

  // The seed as --seed rounds it.
  const auto rounded = ParseBaseline(
      R"({"seed": 86399.99, "dungeon": [], "searches": [{"row": 3, "column": 4, "ns": 5}]})", "x");
  ASSERT_TRUE(std::holds_alternative<Baseline>(rounded));
  // Near 86400 floats lie 1/128 apart, so 86399.99 becomes 86399.9921875, still below the limit.
  // Both ways of reading a seed must land on the same float, or SameWork could take equal seeds
  // for different ones.
  EXPECT_EQ(std::get<Baseline>(rounded).seed, *ParseSeed("86399.99"));
}

TEST(ParseBaselineTest, RefusesWhatIsNotAPathtimeDocumentInOneLine) {
  const std::string notOurs = "'a.json' is not a pathtime --json document: ";
  const std::string good = R"("seed": 1, "dungeon": [""], )";
  const std::string search = R"({"row": 3, "column": 4, "ns": 5})";
  const std::string WrongSeed = "\"seed\" is not a clock reading from 0 to below 86400";
  struct Case {
    std::string text;
    std::string refusal;
  };
  // Bytes count from 1: in {"seed": 1,, the second comma is byte 12. Searches count from 1 too. A
  // wrong value is reported as soon as it is met, so {"seed": 86400} is refused for its seed and
  // not for the missing "dungeon". The ns 18446744073709551615 is 2^64 - 1, too big for a signed
  // 64-bit time, and must not wrap to -1.
  const Case cases[] = {
      {"", "'a.json' is not JSON (it is empty)"},
      {"{\"seed\": 1,", "'a.json' is not JSON (it ends too soon)"},
      {"{\"seed\": 1,, ", "'a.json' is not JSON (at byte 12)"},
      {"{} x", "'a.json' is not JSON (at byte 4)"},
      {"42", notOurs + "not an object"},
      {"[{}]", notOurs + "not an object"},
      {"{}", notOurs + "no \"seed\""},
      {R"({"dungeon": [], "searches": [{"ns": 1, "row": 1, "column": 1}]})",
       notOurs + "no \"seed\""},
      {R"({"seed": 1, "searches": [)" + search + "]}", notOurs + "no \"dungeon\""},
      {"{" + good + R"("stats": {}})", notOurs + "no \"searches\""},
      {"{" + good + R"("searches": []})", notOurs + "\"searches\" is empty"},
      {R"({"seed": "noon", "dungeon": [], "searches": []})",
       notOurs + "\"seed\" is not a clock reading from 0 to below 86400"},
      {R"({"seed": 86400})", notOurs + "\"seed\" is not a clock reading from 0 to below 86400"},
      {R"({"seed": -0.5})", notOurs + "\"seed\" is not a clock reading from 0 to below 86400"},
      {R"({"seed": 1, "dungeon": "rows"})", notOurs + "\"dungeon\" is not an array of strings"},
      {R"({"seed": 1, "dungeon": {}})", notOurs + "\"dungeon\" is not an array of strings"},
      {R"({"seed": 1, "dungeon": [1]})", notOurs + "\"dungeon\" is not an array of strings"},
      {R"({"seed": 1, "dungeon": [["a"]]})", notOurs + "\"dungeon\" is not an array of strings"},
      {R"({"seed": 1, "dungeon": [{}]})", notOurs + "\"dungeon\" is not an array of strings"},
      {"{" + good + R"("searches": {}})", notOurs + "\"searches\" is not an array of objects"},
      {"{" + good + R"("searches": [1]})", notOurs + "\"searches\" is not an array of objects"},
      {"{" + good + R"("searches": [[]]})", notOurs + "\"searches\" is not an array of objects"},
      {"{" + good + R"("searches": [{"row": 3, "column": 4}]})",
       notOurs + "search 1 has no \"ns\""},
      {"{" + good + R"("searches": [)" + search + R"(, {"ns": 5, "row": 3}]})",
       notOurs + "search 2 has no \"column\""},
      {"{" + good + R"("searches": [{"ns": 5, "column": 3}]})",
       notOurs + "search 1 has no \"row\""},
      {"{" + good + R"("searches": [{"row": 3, "column": 4, "ns": -5}]})",
       notOurs + "search 1 has no whole \"ns\" of 0 or more"},
      {"{" + good + R"("searches": [{"row": 3, "column": 4, "ns": 5.5}]})",
       notOurs + "search 1 has no whole \"ns\" of 0 or more"},
      {"{" + good + R"("searches": [{"row": 3, "column": 4, "ns": "5"}]})",
       notOurs + "search 1 has no whole \"ns\" of 0 or more"},
      {"{" + good + R"("searches": [{"row": true, "column": 4, "ns": 5}]})",
       notOurs + "search 1 has no whole \"row\" of 0 or more"},
      {"{" + good + R"("searches": [{"row": 3, "column": 4, "ns": 18446744073709551615}]})",
       notOurs + "search 1 has no whole \"ns\" of 0 or more"},
      // The first problem ends the reading: what follows is not looked at.
      {R"({"seed": null, "dungeon": ]]])", notOurs + WrongSeed},
      {R"({"seed": 86400, "dungeon": ]]])", notOurs + WrongSeed},
      {R"({"seed": 1, "dungeon": [null, ]]])", notOurs + "\"dungeon\" is not an array of strings"},
      {"{" + good + R"("searches": [{"ns": 5}, ]]])", notOurs + "search 1 has no \"row\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = ParseBaseline(c.text, "'a.json'");
    // A wrong alternative ends the test here, since std::get would throw on it in the next line.
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), c.refusal);
  }
}

TEST(ReadBaselineTest, AFileThatCannotBeReadIsRefusedWithTheReason) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  struct Case {
    std::string name;
    std::string refusal;
  };
  const std::string missing = (folder / "no-such-pathtime-baseline.json").string();
  const Case cases[] = {
      {missing, "cannot read " + console::quoteFileName(missing) + ": No such file or directory"},
  // A folder opens on POSIX and fails to be read; Windows refuses to open it.
#ifdef _WIN32
      {folder.string(),
       "cannot read " + console::quoteFileName(folder.string()) + ": Permission denied"},
#else
      {folder.string(),
       "cannot read " + console::quoteFileName(folder.string()) + ": Is a directory"},
#endif
  };
  for (const Case& c : cases) {
    const auto read = ReadBaseline(c.name);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.name;
    EXPECT_EQ(std::get<std::string>(read), c.refusal);
  }
}

#else

// The document is one the writer just made, so the refusal comes from the build and not from the
// text.
TEST(ParseBaselineTest, SaysTheBuildHasNoComparison) {
  EXPECT_FALSE(CompareAvailable());
  const auto read = ParseBaseline(DocumentOf(SmallRecord()), "'a.json'");
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_NE(std::get<std::string>(read).find("--compare is not in this build"), std::string::npos);
}

#endif

// Stands outside the #ifdef and runs in both builds, because it fills the Baseline by hand and
// needs no JSON reader.
TEST(SameWorkTest, NeedsTheSameSeedDungeonAndStartCells) {
  const RunRecord record = SmallRecord();
  Baseline baseline;
  baseline.seed = record.seed;
  baseline.dungeonRows = record.dungeonRows;
  for (const TimedSearch& search : record.searches) {
    baseline.starts.emplace_back(search.row, search.column);
    // Doubled times show that SameWork looks at what was searched and not at how long it took.
    baseline.nanoseconds.push_back(search.nanoseconds * 2);
  }
  EXPECT_TRUE(SameWork(baseline, record));

  Baseline shorter = baseline;  // one repetition of the same
  // Only starts is cut, to the first repetition; nanoseconds keeps its six entries. Fewer
  // repetitions of the same searches are still the same work.
  shorter.starts.resize(3);
  EXPECT_TRUE(SameWork(shorter, record));

  Baseline otherSeed = baseline;
  // Floats are 1/256 apart here, so 43200.51f is only three steps above 43200.5, and that already
  // makes another seed.
  otherSeed.seed = 43200.51f;
  EXPECT_FALSE(SameWork(otherSeed, record));
  Baseline otherDungeon = baseline;
  // The middle dot becomes a block, so the number of rows and their width stay the same and a
  // single cell differs.
  otherDungeon.dungeonRows[2] = " \u2588\u2588\u2588";
  EXPECT_FALSE(SameWork(otherDungeon, record));
  Baseline otherStart = baseline;
  // Index 4 is the second cell of the second repetition, so a start that differs only after the
  // first repetition must still be found.
  otherStart.starts[4].second += 2;
  EXPECT_FALSE(SameWork(otherStart, record));
}

}  // namespace
}  // namespace pathtime
