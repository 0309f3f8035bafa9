/*
 * Tests KeyReader without a terminal or real waiting. A scripted source hands out bytes and whole
 * keys at set times, and the reader's clock and the source share one counter, which moves when a
 * read waits or a test advances it. Keys go from the source through fill, poll or awaitAnyKey into
 * the reader's queue, and take removes them. The source also records timeouts, discards and
 * suspends, so tests can check how the reader used it.
 */
#include "console/input/key_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/console/test_support.hpp"

namespace console {
namespace {

using namespace test_support;

// A source on a pretend clock: each arrival comes at its time; a wait that
// reaches no arrival moves the clock by its whole timeout.
class TimedSource : public KeySource {
 public:
  // Events must be listed in order of time, because read looks only at the next one.
  struct Event {
    std::int64_t atMs;
    Arrival arrival;
  };

  TimedSource(std::int64_t& now, std::vector<Event> events)
      : now_(now), events_(std::move(events)) {}

  // A negative timeout waits without limit. An event exactly at the deadline still counts: at 1000
  // with a timeout of 50, one at 1050 is delivered, while one at 1051 gives TimedOut with the
  // clock at 1050.
  Status read(int timeoutMs, std::vector<Arrival>& out) override {
    timeouts.push_back(timeoutMs);
    if (next_ == events_.size()) {
      // An unlimited wait with no events left could never finish, so it reports the end.
      if (timeoutMs < 0 || endWhenDry) return Status::Ended;
      now_ += timeoutMs;
      return Status::TimedOut;
    }
    const std::int64_t at = events_[next_].atMs;
    if (timeoutMs >= 0 && at > now_ + timeoutMs) {
      now_ += timeoutMs;
      return Status::TimedOut;
    }
    // The clock only moves forward; a test may already have set it past this event.
    if (at > now_) now_ = at;
    // Everything due by now comes in one read, so bytes with the same time arrive together.
    while (next_ < events_.size() && events_[next_].atMs <= now_)
      out.push_back(events_[next_++].arrival);
    return Status::Ready;
  }
  void discard() override { ++discards; }
  void suspend() override { ++suspends; }

  std::vector<int> timeouts;  // of every read, in order
  int discards = 0;
  int suspends = 0;
  bool endWhenDry = false;  // after the last event: ended, even for a timed read

 private:
  std::int64_t& now_;
  std::vector<Event> events_;
  std::size_t next_ = 0;
};

// Bytes of `text` all arriving at `atMs`.
std::vector<TimedSource::Event> bytesAt(std::int64_t atMs, std::string_view text) {
  std::vector<TimedSource::Event> events;
  // The cast makes the arrival a byte from 0 to 255, also where char is signed.
  for (char ch : text) events.push_back({atMs, static_cast<std::uint8_t>(ch)});
  return events;
}

std::vector<TimedSource::Event> operator+(std::vector<TimedSource::Event> a,
                                          const std::vector<TimedSource::Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Key ch(char c) { return {KeyKind::Character, static_cast<std::uint8_t>(c)}; }

// Must stay where it was built: the source refers to now, and the reader's clock holds this.
struct Rig {
  explicit Rig(std::vector<TimedSource::Event> events) {
    auto owned = std::make_unique<TimedSource>(now, std::move(events));
    // The reader takes over the source, so this plain pointer is kept for the tests and is valid
    // as long as the reader is.
    source = owned.get();
    reader = std::make_unique<KeyReader>(std::move(owned), [this] { return now; });
  }
  // Fills without limit until `count` keys are queued or the source ends.
  std::vector<Key> takeKeys(std::size_t count) {
    std::vector<Key> keys;
    while (keys.size() < count) {
      // Taking comes before the check for the end, so keys queued before the source ended are
      // still returned.
      if (std::optional<Key> key = reader->take()) {
        keys.push_back(*key);
      } else if (reader->ended()) {
        break;
      } else {
        reader->fill(-1);
      }
    }
    return keys;
  }

  std::int64_t now = 1000;
  TimedSource* source;
  std::unique_ptr<KeyReader> reader;
};

// The two bytes of the UTF-8 e acute come out as one key with its code page code, 0x82.
TEST(KeyReaderTest, BytesAndWholeKeysComeOutInTypedOrder) {
  Rig rig(bytesAt(1000, "a\x1b[D") + std::vector<TimedSource::Event>{{1010, kHome}} +
          bytesAt(1020, "\xc3\xa9"));
  const std::vector<Key> expected = {ch('a'), kLeft, kHome, ch('\x82')};
  EXPECT_EQ(rig.takeKeys(4), expected);
}

// The second fill may wait only until 1050, well before the x at 1200, so the Esc can no longer
// start a sequence.
TEST(KeyReaderTest, LoneEscWaitsOnlyTheRestOfItsTimeoutThenIsAKey) {
  Rig rig(bytesAt(1000, "\x1b") + bytesAt(1200, "x"));
  rig.reader->fill(-1);
  EXPECT_EQ(rig.reader->take(), std::nullopt);
  rig.now += 20;  // 20 ms of the 50 have passed elsewhere
  rig.reader->fill(-1);
  EXPECT_EQ(rig.source->timeouts.back(), KeyDecoder::kEscapeTimeoutMs - 20);
  EXPECT_EQ(rig.reader->take(), kEscape);
  EXPECT_EQ(rig.takeKeys(1), std::vector<Key>{ch('x')});
}

TEST(KeyReaderTest, LoneEscIsAKeyFromItsTimeoutOnWhenOnlyLookedFor) {
  // Long output looks without waiting: the time since the Esc alone
  // decides, by the clock.
  struct Case {
    int lookAfterMs;
    std::optional<Key> key;
  };
  const int timeout = KeyDecoder::kEscapeTimeoutMs;
  const Case cases[] = {
      {timeout - 1, std::nullopt}, {timeout, kEscape}, {timeout + 1, kEscape}, {5000, kEscape}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lookAfterMs);
    Rig rig(bytesAt(1000, "\x1b"));
    rig.reader->fill(0);
    EXPECT_EQ(rig.reader->take(), std::nullopt);
    rig.now = 1000 + c.lookAfterMs;
    rig.reader->fill(0);
    EXPECT_EQ(rig.reader->take(), c.key);
    EXPECT_EQ(rig.source->timeouts.back(), 0);
  }
}

// The rest comes after 30 ms, within the 50, so the three bytes are one arrow and no Esc key is
// given.
TEST(KeyReaderTest, EscFollowedInTimeStartsASequence) {
  Rig rig(bytesAt(1000, "\x1b") + bytesAt(1030, "[C"));
  EXPECT_EQ(rig.takeKeys(1), std::vector<Key>{kRight});
}

TEST(KeyReaderTest, CtrlCKeepsEarlierKeysAndDropsLaterOnes) {
  struct Case {
    const char* name;
    std::vector<TimedSource::Event> events;
  };
  // The bytes are written as two literals because "\x03cd" would be read as a single hex escape.
  const Case cases[] = {
      {"bytes", bytesAt(1000,
                        "ab\x03"
                        "cd")},
      {"whole keys",
       {{1000, ch('a')}, {1000, ch('b')}, {1000, kCtrlC}, {1000, ch('c')}, {1001, ch('d')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.events);
    rig.reader->fill(-1);
    EXPECT_TRUE(rig.reader->breakPending());
    // Nothing may join the queue while the break is pending, not even the 'd' that arrives at
    // 1001; discard ends that state.
    rig.reader->fill(-1);
    EXPECT_EQ(rig.reader->take(), ch('a'));
    EXPECT_EQ(rig.reader->take(), ch('b'));
    EXPECT_EQ(rig.reader->take(), std::nullopt);
    rig.reader->discard();
    EXPECT_FALSE(rig.reader->breakPending());
    EXPECT_EQ(rig.source->discards, 1);
  }
}

// The byte 0x1a and the whole key kSuspend each suspend the source once, and the keys around them
// are kept.
TEST(KeyReaderTest, CtrlZSuspendsAtOnceAndIsNoKey) {
  Rig rig(bytesAt(1000, "a\x1a") + std::vector<TimedSource::Event>{{1000, kSuspend}} +
          bytesAt(1000, "b"));
  EXPECT_EQ(rig.takeKeys(2), (std::vector<Key>{ch('a'), ch('b')}));
  EXPECT_EQ(rig.source->suspends, 2);
  EXPECT_FALSE(rig.reader->breakPending());
}

TEST(KeyReaderTest, SourceEndIsFinal) {
  Rig rig(bytesAt(1000, "a"));
  EXPECT_EQ(rig.takeKeys(5), std::vector<Key>{ch('a')});
  EXPECT_TRUE(rig.reader->ended());
  // Once the end is seen, a further fill must not read the source again, so the number of reads
  // stays the same.
  const std::size_t reads = rig.source->timeouts.size();
  rig.reader->fill(-1);
  EXPECT_EQ(rig.source->timeouts.size(), reads);
}

TEST(KeyReaderTest, PollLooksWithoutWaitingAndNotTooOften) {
  Rig rig(bytesAt(1000, "a") + bytesAt(1001, "\x03"));
  rig.reader->poll();
  EXPECT_EQ(rig.source->timeouts, std::vector<int>{0});
  EXPECT_EQ(rig.reader->take(), ch('a'));
  // One millisecond short of the interval, poll must not touch the source; at the full interval it
  // reads again and finds the Ctrl+C.
  rig.now += KeyReader::kPollIntervalMs - 1;
  rig.reader->poll();
  EXPECT_EQ(rig.source->timeouts.size(), 1u);
  EXPECT_FALSE(rig.reader->breakPending());
  rig.now += 1;
  rig.reader->poll();
  EXPECT_EQ(rig.source->timeouts.size(), 2u);
  EXPECT_TRUE(rig.reader->breakPending());
}

TEST(KeyReaderTest, ReportPauseDropsEarlyKeysThenTakesOneWholeKey) {
  struct Case {
    const char* name;
    std::vector<TimedSource::Event> events;
    std::vector<Key> left;  // what the reader still gives afterwards
  };
  // This is 100 ms past the end of the pause, so a key at this time is the one awaited.
  const std::int64_t later = 1000 + KeyReader::kReportPauseMs + 100;
  const Case cases[] = {
      {"an arrow split over two reads",
       bytesAt(1100, "zz") + bytesAt(later, "\x1b[") + bytesAt(later + 10, "D") +
           bytesAt(later + 500, "q"),
       {ch('q')}},
      {"a key the editor has no use for",
       bytesAt(later, "\x1bOP") + bytesAt(later + 500, "q"),
       {ch('q')}},
      {"every key of the pause is dropped, the first after it taken",
       bytesAt(1100, "a") + bytesAt(1000 + KeyReader::kReportPauseMs - 1, "b") +
           bytesAt(1000 + KeyReader::kReportPauseMs + 1, "k") + bytesAt(later + 500, "q"),
       {ch('q')}},
      {"ctrl-z is not the key awaited",
       bytesAt(later, "\x1a") + bytesAt(later + 500, "x") + bytesAt(later + 900, "q"),
       {ch('q')}},
  };
  // The awaited key must be taken whole. If the arrow's first bytes alone ended the wait, its "D"
  // would be left in front of the q.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.events);
    int redraws = 0;
    rig.reader->awaitAnyKey([&] { ++redraws; });
    EXPECT_GE(redraws, 1);
    // The screen is drawn again after every wait, in the pause and after it.
    EXPECT_EQ(redraws, static_cast<int>(rig.source->timeouts.size()));
    EXPECT_EQ(rig.source->discards, 1);
    EXPECT_FALSE(rig.reader->breakPending());
    // Asking for three keys, more than any case leaves, shows a key that was wrongly kept.
    EXPECT_EQ(rig.takeKeys(3), c.left);
  }
}

TEST(KeyReaderTest, ReportPauseEndsWhenTheSourceEnds) {
  Rig rig(bytesAt(1000, "a"));
  // Even the timed reads of the pause now report the end, and awaitAnyKey must return although no
  // key can come.
  rig.source->endWhenDry = true;
  rig.reader->awaitAnyKey();
  EXPECT_TRUE(rig.reader->ended());
}

}  // namespace
}  // namespace console
