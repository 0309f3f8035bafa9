#include "console/input/keys.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/text/cp437.hpp"
#include "tests/console/test_support.hpp"

namespace console {

// Readable failure messages.
void PrintTo(const Key& key, std::ostream* os) {
  static const char* const kNames[] = {"Character", "Enter",     "Backspace", "Delete", "Left",
                                       "Right",     "CtrlLeft",  "CtrlRight", "Home",   "End",
                                       "Insert",    "Tab",       "CtrlEnd",   "Escape", "CtrlC",
                                       "Suspend",   "Unmappable"};
  *os << kNames[static_cast<int>(key.kind)];
  if (key.kind == KeyKind::Character) *os << '(' << static_cast<int>(key.code) << ')';
}

namespace {

using namespace test_support;

using namespace std::string_view_literals;

Key ch(unsigned char code) { return {KeyKind::Character, code}; }

std::string bytesText(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte < 0x7F) {
      text += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      text += "<";
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
      text += ">";
    }
  }
  return text;
}

// Feeds the bytes back to back, then lets the input go quiet.
std::vector<Key> decode(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), 0, keys);
  decoder.idle(KeyDecoder::kEscapeTimeoutMs, keys);
  EXPECT_FALSE(decoder.pending());
  return keys;
}

struct DecodeCase {
  std::string_view bytes;
  std::vector<Key> keys;
};

// Every byte sequence with the keys it must give; sequences of no editing
// key give nothing.
const std::vector<DecodeCase>& decodeCases() {
  static const std::vector<DecodeCase> cases = {
      // Plain bytes.
      {"a", {ch('a')}},
      {" ~", {ch(' '), ch('~')}},
      {"\r", {kEnter}},
      {"\n", {kEnter}},
      {"\x7f", {kBackspace}},
      {"\b", {kBackspace}},
      {"\t", {kTab}},
      {"\x03", {kCtrlC}},
      {"\x1a", {kSuspend}},
      {"\x01\x07\x1f", {}},
      {"\0"sv, {}},
      // Arrows in normal and application cursor mode; Up and Down are no
      // editing keys.
      {"\x1b[D", {kLeft}},
      {"\x1bOD", {kLeft}},
      {"\x1b[C", {kRight}},
      {"\x1bOC", {kRight}},
      {"\x1b[A\x1b[B\x1bOA\x1bOB", {}},
      // Home and End of xterm, VTE, the Linux console, tmux, screen and rxvt.
      {"\x1b[H", {kHome}},
      {"\x1bOH", {kHome}},
      {"\x1b[1~", {kHome}},
      {"\x1b[7~", {kHome}},
      {"\x1b[F", {kEnd}},
      {"\x1bOF", {kEnd}},
      {"\x1b[4~", {kEnd}},
      {"\x1b[8~", {kEnd}},
      {"\x1b[2~", {kInsert}},
      {"\x1b[3~", {kDelete}},
      // Ctrl variants.
      {"\x1b[1;5D", {kCtrlLeft}},
      {"\x1b[5D", {kCtrlLeft}},
      {"\x1bOd", {kCtrlLeft}},
      {"\x1bO5D", {kCtrlLeft}},
      {"\x1b[1;5C", {kCtrlRight}},
      {"\x1b[5C", {kCtrlRight}},
      {"\x1bOc", {kCtrlRight}},
      {"\x1b[1;5F", {kCtrlEnd}},
      {"\x1b[4;5~", {kCtrlEnd}},
      {"\x1b[8;5~", {kCtrlEnd}},
      {"\x1b[8^", {kCtrlEnd}},
      // Shift variants act as the plain key.
      {"\x1b[1;2D", {kLeft}},
      {"\x1b[2C", {kRight}},
      {"\x1b[1;2H", {kHome}},
      {"\x1b[1;2F", {kEnd}},
      {"\x1b[4;2~", {kEnd}},
      {"\x1b[8$", {kEnd}},
      {"\x1b[7$", {kHome}},
      {"\x1b[d", {kLeft}},
      {"\x1b[c", {kRight}},
      // Alt, Ctrl+Home, Ctrl+Shift and other keys are swallowed whole.
      {"\x1b[1;3D", {}},
      {"\x1b[1;6C", {}},
      {"\x1b[1;5H", {}},
      {"\x1b[7^", {}},
      {"\x1b[8@", {}},
      {"\x1b[8;1^", {}},
      {"\x1b[3;5~", {}},
      {"\x1b[5~\x1b[6~", {}},
      {"\x1b[15~", {}},
      {"\x1b[24;5~", {}},
      {"\x1bOP\x1bOS", {}},
      {"\x1b[[A\x1b[[E", {}},
      {"\x1b[Z", {}},
      {"\x1b[97;5u", {}},
      {"\x1b[1;5;1D", {}},
      {"\x1b[?1;2c", {}},
      {"\x1b[<0;10;20M", {}},
      {"\x1b[M \x21\x7f", {}},
      {"\x1b[M\x1b[D\r", {kEnter}},  // a mouse report's raw bytes may look like keys
      // After an unknown sequence the next key decodes normally.
      {"\x1b[15~x", {ch('x')}},
      {"\x1bOPx", {ch('x')}},
      {"\x1b[[Ax", {ch('x')}},
      {"\x1b[<0;1;1mx\x1b[D", {ch('x'), kLeft}},
      // A sequence cut off by a control byte: the byte is a key of its own.
      {"\x1b[1\r", {kEnter}},
      {"\x1b[\x1b[D", {kLeft}},
      {"\x1bO\x7f", {kBackspace}},
      // Alt+key: both bytes dropped, also for a non-ASCII character.
      {"\x1bx", {}},
      {"\x1bxy", {ch('y')}},
      {"\x1b\xc3\xa9z", {ch('z')}},
      // Esc twice: the first is Escape, the second still starts a sequence.
      {"\x1b\x1b", {kEscape, kEscape}},
      {"\x1b\x1b[D", {kEscape, kLeft}},
      {"\x1b", {kEscape}},
      // UTF-8 text to code page 437.
      {"\xc3\xa9", {ch(130)}},
      {"\xe2\x96\x88", {ch(219)}},
      {"\xc2\xb7", {ch(250)}},
      {"a\xc3\xa9"
       "b",
       {ch('a'), ch(130), ch('b')}},
      {"\xe2\x82\xac", {kUnmappable}},
      {"\xf0\x9f\x98\x80", {kUnmappable}},
      // Bad UTF-8 rings once per bad character and stores nothing.
      {"\x80\x80\x80"
       "a",
       {kUnmappable, ch('a')}},
      {"\x80", {kUnmappable}},
      {"\xc0\xaf", {kUnmappable}},
      {"\xc1\xbf", {kUnmappable}},
      {"\xe0\x80\xaf", {kUnmappable}},
      {"\xf0\x80\x80\xaf", {kUnmappable}},
      {"\xed\xa0\x80", {kUnmappable}},
      {"\xf4\x90\x80\x80", {kUnmappable}},
      {"\xf5\x80\x80\x80", {kUnmappable}},
      {"\xff", {kUnmappable}},
      {"\xc3"
       "a",
       {kUnmappable, ch('a')}},
      {"\xc3\xc3\xa9", {kUnmappable, ch(130)}},
      {"\xe2\x96\x1b[D", {kUnmappable, kLeft}},
      {"\xe2\x96", {kUnmappable}},
  };
  return cases;
}

TEST(KeyDecoderTest, ByteSequencesDecodeToKeys) {
  for (const DecodeCase& c : decodeCases()) {
    SCOPED_TRACE(bytesText(c.bytes));
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

TEST(KeyDecoderTest, SequencesDecodeTheSameOneAfterAnother) {
  // No sequence may leave state behind that changes the next one.
  KeyDecoder decoder;
  for (const DecodeCase& c : decodeCases()) {
    // A lone trailing Esc or an unfinished character only ends at idle.
    if (c.bytes.back() == '\x1b' || c.bytes == "\xe2\x96") continue;
    SCOPED_TRACE(bytesText(c.bytes));
    std::vector<Key> keys;
    for (char byte : c.bytes) decoder.feed(static_cast<std::uint8_t>(byte), 0, keys);
    EXPECT_EQ(keys, c.keys);
    EXPECT_FALSE(decoder.pending());
  }
}

TEST(KeyDecoderTest, SequenceGivesItsKeyOnlyAtItsLastByte) {
  const DecodeCase cases[] = {
      {"\x1b[D", {kLeft}},
      {"\x1bOC", {kRight}},
      {"\x1b[1;5D", {kCtrlLeft}},
      {"\x1bO5D", {kCtrlLeft}},
      {"\x1b[8^", {kCtrlEnd}},
      {"\x1b[4;5~", {kCtrlEnd}},
      {"\x1b[8$", {kEnd}},
      {"\x1b[3~", {kDelete}},
      {"\x1b[15~", {}},
      {"\x1b[[A", {}},
      {"\x1b[M!!!", {}},
      {"\x1b[<0;10;20M", {}},
      {"\xc3\xa9", {ch(130)}},
      {"\xe2\x96\x88", {ch(219)}},
      {"\xe2\x82\xac", {kUnmappable}},
      {"\xf0\x9f\x98\x80", {kUnmappable}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(bytesText(c.bytes));
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (std::size_t i = 0; i + 1 < c.bytes.size(); ++i) {
      decoder.feed(static_cast<std::uint8_t>(c.bytes[i]), 0, keys);
      EXPECT_TRUE(decoder.pending()) << "after byte " << i;
    }
    EXPECT_TRUE(keys.empty());
    decoder.feed(static_cast<std::uint8_t>(c.bytes.back()), 0, keys);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(KeyDecoderTest, OverlongSequenceIsSwallowedToItsFinalByte) {
  struct Case {
    std::string bytes;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      // Would be Ctrl+Left if it fitted, and Left if cut to the buffer.
      {"\x1b[" + std::string(30, '0') + "1;5Dx", {ch('x')}},
      // Would be Home if it fitted.
      {"\x1b[" + std::string(32, '0') + "1~\r", {kEnter}},
      {"\x1b[" + std::string(200, ';') + "A\x1b[D", {kLeft}},
      // Just fits: 32 parameter bytes.
      {"\x1b[" + std::string(29, '0') + "1;5D", {kCtrlLeft}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bytesText(c.bytes));
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

TEST(KeyDecoderTest, TimingSeparatesALoneEscapeFromASequence) {
  // Each step is a wait and then either bytes (the first one arriving after
  // the wait, the rest at once) or, for no bytes, an idle call.
  struct Step {
    int elapsedMs;
    std::string_view bytes;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Key> keys;
    bool pending;
  };
  const Case cases[] = {
      {"lone Esc waits before the timeout", {{0, "\x1b"}, {49, ""}}, {}, true},
      {"lone Esc is Escape at the timeout", {{0, "\x1b"}, {50, ""}}, {kEscape}, false},
      {"lone Esc is Escape after a long wait",
       {{0, "\x1b"}, {49, ""}, {500, ""}},
       {kEscape},
       false},
      {"sequence bytes in time make the key", {{0, "\x1b"}, {49, "[D"}}, {kLeft}, false},
      {"late bracket is typed text", {{0, "\x1b"}, {50, "[D"}}, {kEscape, ch('['), ch('D')}, false},
      {"late letter is typed text", {{0, "\x1b"}, {50, "x"}}, {kEscape, ch('x')}, false},
      {"letter in time is Alt", {{0, "\x1b"}, {10, "x"}}, {}, false},
      {"late Esc starts a new wait", {{0, "\x1b"}, {60, "\x1b"}}, {kEscape}, true},
      {"cut-off CSI is dropped at idle", {{0, "\x1b[1;5"}, {50, ""}, {0, "D"}}, {ch('D')}, false},
      {"CSI before the timeout goes on",
       {{0, "\x1b[1;5"}, {40, ""}, {40, "D"}},
       {kCtrlLeft},
       false},
      {"late final byte is typed text", {{0, "\x1b[1;5"}, {80, "D"}}, {ch('D')}, false},
      {"late SS3 byte is typed text", {{0, "\x1bO"}, {50, "d"}}, {ch('d')}, false},
      {"unfinished character rings at idle", {{0, "\xc3"}, {50, ""}}, {kUnmappable}, false},
      {"unfinished character waits before it",
       {{0, "\xc3"}, {20, ""}, {20, "\xa9"}},
       {ch(130)},
       false},
      {"idle with nothing pending does nothing", {{0, "ab"}, {50, ""}}, {ch('a'), ch('b')}, false},
      {"plain keys ignore the time", {{0, "a"}, {1000, "b"}}, {ch('a'), ch('b')}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (const Step& step : c.steps) {
      if (step.bytes.empty()) {
        decoder.idle(step.elapsedMs, keys);
        continue;
      }
      int elapsed = step.elapsedMs;
      for (char byte : step.bytes) {
        decoder.feed(static_cast<std::uint8_t>(byte), elapsed, keys);
        elapsed = 0;
      }
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(decoder.pending(), c.pending);
  }
}

TEST(KeyDecoderTest, PendingWhileASequenceOrCharacterIsIncomplete) {
  struct Case {
    std::string_view bytes;
    bool pending;
  };
  const Case cases[] = {
      {"", false},         {"a", false},         {"\x1b", true},      {"\x1b[", true},
      {"\x1b[1;", true},   {"\x1b[1;5D", false}, {"\x1bO", true},     {"\x1bO5", true},
      {"\x1b[[", true},    {"\x1b[[A", false},   {"\x1b[M!", true},   {"\x1b[M!!!", false},
      {"\xc3", true},      {"\xe2\x96", true},   {"\xc3\xa9", false}, {"\x80", false},
      {"\x1b[15~", false}, {"\x1bx", false},     {"\x1b\x1b", true},  {"\xf0\x9f\x98", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bytesText(c.bytes));
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (char byte : c.bytes) decoder.feed(static_cast<std::uint8_t>(byte), 0, keys);
    EXPECT_EQ(decoder.pending(), c.pending);
  }
}

TEST(KeyDecoderTest, WaitLimitIsTheRestOfTheTimeoutWhilePendingAndNeverNegative) {
  // -1 is the read's "no limit": only when nothing is pending; a pending
  // sequence past its timeout asks for no wait at all, never an endless one.
  struct Case {
    std::string_view bytes;
    int elapsedMs;
    int limit;
  };
  const int timeout = KeyDecoder::kEscapeTimeoutMs;
  const Case cases[] = {
      {"", 0, -1},
      {"a", 0, -1},
      {"\x1b", 0, timeout},
      {"\x1b", 20, timeout - 20},
      {"\x1b", timeout - 1, 1},
      {"\x1b", timeout, 0},
      {"\x1b[1;", 5000, 0},
      {"\xc3", 30, timeout - 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bytesText(c.bytes) + " after " + std::to_string(c.elapsedMs));
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (char byte : c.bytes) decoder.feed(static_cast<std::uint8_t>(byte), 0, keys);
    EXPECT_EQ(decoder.waitLimit(c.elapsedMs), c.limit);
  }
}

// What a typed character becomes on the screen, spelled for a UTF-8 system,
// is what was typed: a file name typed at a prompt opens the file of that
// name. Code 0 is no typed character (a typed blank is 32).
TEST(KeyDecoder, ScreenTextSpelledForTheSystemIsWhatWasTyped) {
  for (int code = 1; code < 256; ++code) {
    const std::string typedText = cp437ToSystem(std::string(1, static_cast<char>(code)), true);
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (char ch : typedText) decoder.feed(static_cast<std::uint8_t>(ch), 0, keys);
    ASSERT_EQ(keys.size(), 1u) << code;
    EXPECT_EQ(keys[0], (Key{KeyKind::Character, static_cast<std::uint8_t>(code)})) << code;
  }
  // Any other system gets the screen codes as they are.
  EXPECT_EQ(cp437ToSystem("H\x82RO", false), "H\x82RO");
  EXPECT_EQ(cp437ToSystem("H\x82RO", true), "H\xC3\xA9RO");
}

// A name from the system back to screen codes: the reverse for every code
// that has a glyph; whatever is no character of code page 437 shows as '?'.
TEST(KeyDecoder, NamesFromTheSystemShowAsTheirScreenCodes) {
  for (int code = 1; code < 256; ++code) {
    const std::string codes(1, static_cast<char>(code));
    if (code < 0x80) {
      EXPECT_EQ(systemToCp437(codes, true), codes) << code;  // controls stay themselves
    } else {
      EXPECT_EQ(systemToCp437(cp437ToSystem(codes, true), true), codes) << code;
    }
  }
  struct Case {
    std::string system;
    std::string shown;
  };
  const Case cases[] = {
      {"caf\xE9", "caf?"},          // Latin-1, no UTF-8
      {"\xC3\xA9t\xC3", "\x82t?"},  // cut off at the end
      {"\xC0\xA9", "?"},            // an overlong form
      {"\xED\xA0\x80", "?"},        // a surrogate
      {"\xE2\x82\xAC", "?"},        // the euro sign: no glyph
      {"\xF0\x9F\x98\x80x", "?x"},  // beyond the first plane
  };
  for (const Case& c : cases) EXPECT_EQ(systemToCp437(c.system, true), c.shown) << c.system;
  EXPECT_EQ(systemToCp437("caf\xE9", false), "caf\xE9");
}

}  // namespace
}  // namespace console
