/*
 * Checks the line editor as a state machine of text, cursor and insert mode that is changed one
 * key at a time. Most tests are tables of a start state, some keys, the expected end state and the
 * result of the last key, all played by one shared runner. The runner also checks after every key
 * that the cursor stays within the text and the text within the length limit. The tables cover
 * typing, deletion, movement, word jumps, tabs, the full line and the keys that clear or end the
 * input.
 */
#include "console/input/line_editor.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/console/test_support.hpp"

namespace console {
namespace {

using namespace test_support;

// Gives a braced list in a table row its type, so an entry may be a bare {KeyKind::Character, 'X'}
// that converts to Key.
std::vector<Key> keys(std::initializer_list<Key> list) { return list; }

struct State {
  std::string text;
  // Runs from 0 to text.size(); the last value is the place behind the text, where no character
  // lies under the cursor.
  std::size_t cursor;
  bool insertMode;
};

struct EditCase {
  const char* name;
  State start;
  std::vector<Key> keys;
  State end;
  EditResult last;  // what the last key returned
};

// Plays each row on a new editor, so no state passes from one row to the next. The start state is
// written straight into the fields, which lets a row begin mid-line or in insert mode without
// typing its way there.
void runCases(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    editor.text = c.start.text;
    editor.cursor = c.start.cursor;
    editor.insertMode = c.start.insertMode;
    // Overwritten by every key, so a row sees only the last result; a bell rung by an earlier key
    // goes unnoticed.
    EditResult result = EditResult::Continue;
    for (const Key& key : c.keys) {
      result = editor.apply(key);
      // Checked after each key because a cursor that leaves the text and comes back would not show
      // in the end state. A failed ASSERT returns from runCases and skips the remaining rows,
      // while the EXPECT checks below let them go on.
      ASSERT_LE(editor.cursor, editor.text.size());
      ASSERT_LE(editor.text.size(), LineEditor::kMaxLength);
    }
    EXPECT_EQ(editor.text, c.end.text);
    EXPECT_EQ(editor.cursor, c.end.cursor);
    EXPECT_EQ(editor.insertMode, c.end.insertMode);
    EXPECT_EQ(result, c.last);
  }
}

constexpr EditResult kGoOn = EditResult::Continue;

// The only test of the defaults, since runCases sets all three fields itself.
TEST(LineEditorTest, NewEditorIsEmptyInOverwriteMode) {
  const LineEditor editor;
  EXPECT_EQ(editor.text, "");
  EXPECT_EQ(editor.cursor, 0u);
  EXPECT_FALSE(editor.insertMode);
}

// Overwriting turns into appending at the end of the text: from cursor 3 in "abcd", X replaces d,
// then Y and Z make the line longer. Ins flips the mode and moves neither text nor cursor.
TEST(LineEditorTest, TypingOverwritesOrInserts) {
  runCases({
      {"typing into an empty line", {"", 0, false}, typed("HERO"), {"HERO", 4, false}, kGoOn},
      {"overwrite replaces under the cursor",
       {"abcd", 1, false},
       typed("XY"),
       {"aXYd", 3, false},
       kGoOn},
      {"overwrite past the end appends",
       {"abcd", 3, false},
       typed("XYZ"),
       {"abcXYZ", 6, false},
       kGoOn},
      {"insert moves the rest right", {"abcd", 1, true}, typed("XY"), {"aXYbcd", 3, true}, kGoOn},
      {"insert at the end appends", {"ab", 2, true}, typed("c"), {"abc", 3, true}, kGoOn},
      {"Ins switches insert on",
       {"abcd", 1, false},
       keys({kInsert, {KeyKind::Character, 'X'}}),
       {"aXbcd", 2, true},
       kGoOn},
      {"Ins twice is overwrite again",
       {"abcd", 1, false},
       keys({kInsert, kInsert}),
       {"abcd", 1, false},
       kGoOn},
      {"Ins switches insert off",
       {"abcd", 1, true},
       typed("", {kInsert}),
       {"abcd", 1, false},
       kGoOn},
      {"codes above 127 are stored as typed",
       {"", 0, false},
       keys({{KeyKind::Character, 130}, {KeyKind::Character, 219}}),
       {"\x82\xdb", 2, false},
       kGoOn},
  });
}

// Backspace at cursor 0 acts like Delete and takes the character under the cursor. The two differ
// in mode: Backspace ends insert mode, Delete keeps it. With nothing to remove, both return
// Continue and do not ring.
TEST(LineEditorTest, BackspaceAndDeleteRemoveOneCharacter) {
  runCases({
      {"backspace mid-line deletes left",
       {"abcd", 2, false},
       keys({kBackspace}),
       {"acd", 1, false},
       kGoOn},
      {"backspace at the end",
       {"abcd", 4, false},
       keys({kBackspace, kBackspace}),
       {"ab", 2, false},
       kGoOn},
      {"backspace at 0 deletes under the cursor",
       {"abcd", 0, false},
       keys({kBackspace}),
       {"bcd", 0, false},
       kGoOn},
      {"backspace on an empty line", {"", 0, false}, keys({kBackspace}), {"", 0, false}, kGoOn},
      {"backspace ends insert mode",
       {"abcd", 2, true},
       keys({kBackspace}),
       {"acd", 1, false},
       kGoOn},
      {"delete under the cursor", {"abcd", 1, false}, keys({kDelete}), {"acd", 1, false}, kGoOn},
      {"delete at 0", {"abcd", 0, false}, keys({kDelete, kDelete}), {"cd", 0, false}, kGoOn},
      {"delete at the end does nothing",
       {"abcd", 4, false},
       keys({kDelete}),
       {"abcd", 4, false},
       kGoOn},
      {"delete keeps insert mode", {"abcd", 1, true}, keys({kDelete}), {"acd", 1, true}, kGoOn},
  });
}

// Insert mode ends even when the cursor cannot move, as with Left at 0. The last row shows the
// effect: from "abc" at 0, Ins and X give "Xabc" with the cursor at 1, Left returns to 0 in
// overwrite mode, and Y replaces X.
TEST(LineEditorTest, MovementKeysMoveAndEndInsertMode) {
  runCases({
      {"home", {"abcd", 2, true}, keys({kHome}), {"abcd", 0, false}, kGoOn},
      {"end", {"abcd", 2, true}, keys({kEnd}), {"abcd", 4, false}, kGoOn},
      {"left", {"abcd", 2, true}, keys({kLeft}), {"abcd", 1, false}, kGoOn},
      {"right", {"abcd", 2, true}, keys({kRight}), {"abcd", 3, false}, kGoOn},
      {"left stops at 0",
       {"abcd", 1, false},
       keys({kLeft, kLeft, kLeft}),
       {"abcd", 0, false},
       kGoOn},
      {"right stops behind the last character",
       {"abcd", 3, false},
       keys({kRight, kRight, kRight}),
       {"abcd", 4, false},
       kGoOn},
      {"left at 0 still ends insert mode",
       {"abcd", 0, true},
       keys({kLeft}),
       {"abcd", 0, false},
       kGoOn},
      {"typing after a move overwrites",
       {"abc", 0, false},
       keys({kInsert, {KeyKind::Character, 'X'}, kLeft, {KeyKind::Character, 'Y'}}),
       {"Yabc", 1, false},
       kGoOn},
  });
}

// Both jumps land on the first character of a word. Ctrl+Left passes separators and then the word
// before them; Ctrl+Right passes the rest of the word and then the separators, or stops at the end
// of the line if no word follows. In "Hero_2 OLD name" the stops from the left are 5, 7, 11 and
// 15.
TEST(LineEditorTest, CtrlArrowsJumpBetweenWordsOfLettersAndDigits) {
  // Words start at 0, 5 and 10, and the length is 13. The two blanks at 3 and 4 give a starting
  // place between words.
  const std::string line = "foo  bar1 baz";
  runCases({
      {"ctrl-left from the end", {line, 13, false}, keys({kCtrlLeft}), {line, 10, false}, kGoOn},
      {"ctrl-left twice", {line, 13, false}, keys({kCtrlLeft, kCtrlLeft}), {line, 5, false}, kGoOn},
      {"ctrl-left to the start",
       {line, 13, false},
       keys({kCtrlLeft, kCtrlLeft, kCtrlLeft, kCtrlLeft}),
       {line, 0, false},
       kGoOn},
      {"ctrl-left inside a word goes to its start",
       {line, 7, false},
       keys({kCtrlLeft}),
       {line, 5, false},
       kGoOn},
      {"ctrl-left from between words",
       {line, 4, false},
       keys({kCtrlLeft}),
       {line, 0, false},
       kGoOn},
      {"ctrl-right from the start", {line, 0, false}, keys({kCtrlRight}), {line, 5, false}, kGoOn},
      {"ctrl-right twice",
       {line, 0, false},
       keys({kCtrlRight, kCtrlRight}),
       {line, 10, false},
       kGoOn},
      {"ctrl-right from the last word to the end",
       {line, 11, false},
       keys({kCtrlRight, kCtrlRight}),
       {line, 13, false},
       kGoOn},
      {"ctrl-right from between words",
       {line, 3, false},
       keys({kCtrlRight}),
       {line, 5, false},
       kGoOn},
      {"punctuation separates words",
       {"x1-y2.z", 7, false},
       keys({kCtrlLeft, kCtrlLeft}),
       {"x1-y2.z", 3, false},
       kGoOn},
      {"ctrl-right over punctuation",
       {"x1-y2.z", 0, false},
       keys({kCtrlRight}),
       {"x1-y2.z", 3, false},
       kGoOn},
      // Capital letters are word characters, an underscore is not.
      {"ctrl-left over capitals",
       {"Hero_2 OLD name", 15, false},
       keys({kCtrlLeft, kCtrlLeft, kCtrlLeft}),
       {"Hero_2 OLD name", 5, false},
       kGoOn},
      {"ctrl-right over capitals",
       {"Hero_2 OLD name", 0, false},
       keys({kCtrlRight, kCtrlRight}),
       {"Hero_2 OLD name", 7, false},
       kGoOn},
      {"ctrl-left, then ctrl-end deletes the last words",
       {"Hero_2 OLD name", 15, false},
       keys({kCtrlLeft, kCtrlLeft, kCtrlEnd}),
       {"Hero_2 ", 7, false},
       kGoOn},
      {"ctrl-right, then ctrl-end deletes from the digit on",
       {"Hero_2 OLD name", 0, false},
       keys({kCtrlRight, kCtrlEnd}),
       {"Hero_", 5, false},
       kGoOn},
      {"ctrl-left ends insert mode", {line, 13, true}, keys({kCtrlLeft}), {line, 10, false}, kGoOn},
      {"ctrl-right ends insert mode", {line, 0, true}, keys({kCtrlRight}), {line, 5, false}, kGoOn},
  });
}

TEST(LineEditorTest, WordCharactersEndAtTheEdgesOfEachRange) {
  // Ctrl+Left from the end of "x?y" stops after '?' unless '?' is part of
  // the word.
  for (const char ch : std::string("09AZaz")) {
    // The rows of this loop share one name, so the trace has to say which character failed.
    SCOPED_TRACE(std::string(1, ch));
    runCases({{"word character",
               {std::string("x") + ch + "y", 3, false},
               keys({kCtrlLeft}),
               {std::string("x") + ch + "y", 0, false},
               kGoOn}});
  }
  // Apart from the underscore, these are the ASCII neighbours just outside the three ranges, such
  // as '/' before '0' and ':' after '9'. A bound that is off by one changes one of the rows in
  // this loop or the one above.
  for (const char ch : std::string("/:@[`{_")) {
    SCOPED_TRACE(std::string(1, ch));
    runCases({{"separator",
               {std::string("x") + ch + "y", 3, false},
               keys({kCtrlLeft}),
               {std::string("x") + ch + "y", 2, false},
               kGoOn}});
  }
}

// A tab writes 8 - cursor % 8 blanks, so 5 from cursor 3, 1 from 7 and 8 from 8. The blanks follow
// the current mode: in "abcdefghij" at 2, six of them replace c to h. At the limit the blanks that
// fit stay: from 250 in a full line, five of six are written and the sixth rings.
TEST(LineEditorTest, TabTypesBlanksToTheNextMultipleOfEight) {
  // The next stop after 252 is 256, one past the limit of 255, so three of the four blanks fit.
  const std::string x252(252, 'x');
  runCases({
      {"tab from 0", {"", 0, false}, keys({kTab}), {"        ", 8, false}, kGoOn},
      {"tab from 3", {"abc", 3, false}, keys({kTab}), {"abc     ", 8, false}, kGoOn},
      {"tab from 8 writes a whole stop",
       {"abcdefgh", 8, false},
       keys({kTab}),
       {"abcdefgh        ", 16, false},
       kGoOn},
      {"tab from 7 writes one blank",
       {"abcdefg", 7, false},
       keys({kTab, {KeyKind::Character, 'Z'}}),
       {"abcdefg Z", 9, false},
       kGoOn},
      {"tab overwrites in overwrite mode",
       {"abcdefghij", 2, false},
       keys({kTab}),
       {"ab      ij", 8, false},
       kGoOn},
      {"tab inserts in insert mode and keeps it",
       {"abcd", 1, true},
       keys({kTab}),
       {"a       bcd", 8, true},
       kGoOn},
      {"tab stops at the length limit with the bell",
       {x252, 252, false},
       keys({kTab}),
       {x252 + "   ", 255, false},
       EditResult::Bell},
      {"tab that just fits",
       {std::string(247, 'x'), 247, false},
       keys({kTab}),
       {std::string(247, 'x') + " ", 248, false},
       kGoOn},
      {"tab on a full line in overwrite mode",
       {std::string(255, 'x'), 250, false},
       keys({kTab}),
       {std::string(250, 'x') + "     ", 255, false},
       EditResult::Bell},
  });
}

// The limit is on the length, not on typing: overwriting inside a full line is allowed because it
// does not grow. A refused character leaves text, cursor and mode as they were.
TEST(LineEditorTest, TheLineHoldsAtMost255Characters) {
  const std::string full(255, 'a');
  // Typing 'b' into a line of 'a' makes a wrongly stored character show up in the comparison.
  std::string overwritten = full;
  overwritten[10] = 'b';
  runCases({
      {"255th character fits",
       {std::string(254, 'a'), 254, false},
       typed("a"),
       {full, 255, false},
       kGoOn},
      {"256th character rings and is not stored",
       {full, 255, false},
       typed("b"),
       {full, 255, false},
       EditResult::Bell},
      {"256th character in insert mode",
       {full, 10, true},
       typed("b"),
       {full, 10, true},
       EditResult::Bell},
      {"overwrite in a full line is allowed",
       {full, 10, false},
       typed("b"),
       {overwritten, 11, false},
       kGoOn},
      {"typing on after the bell still rings",
       {full, 255, false},
       typed("bc"),
       {full, 255, false},
       EditResult::Bell},
  });
}

// Escape and Ctrl+End also end insert mode, while Enter leaves the whole state alone and only
// returns Done. Ctrl+C and Suspend change nothing and return Continue, so the result does not tell
// a caller that either was pressed.
TEST(LineEditorTest, ClearingKeysAndResults) {
  runCases({
      {"escape clears the line", {"abcd", 2, true}, keys({kEscape}), {"", 0, false}, kGoOn},
      {"ctrl-end erases to the end", {"abcd", 1, true}, keys({kCtrlEnd}), {"a", 1, false}, kGoOn},
      {"ctrl-end at the end", {"abcd", 4, false}, keys({kCtrlEnd}), {"abcd", 4, false}, kGoOn},
      {"ctrl-end at 0", {"abcd", 0, false}, keys({kCtrlEnd}), {"", 0, false}, kGoOn},
      {"enter ends the input as it is",
       {"abcd", 1, true},
       keys({kEnter}),
       {"abcd", 1, true},
       EditResult::Done},
      {"ctrl-c is no editing key", {"abcd", 1, true}, keys({kCtrlC}), {"abcd", 1, true}, kGoOn},
      {"unmappable rings and stores nothing",
       {"abcd", 1, true},
       keys({kUnmappable}),
       {"abcd", 1, true},
       EditResult::Bell},
      {"suspend is no editing key", {"abcd", 1, true}, keys({kSuspend}), {"abcd", 1, true}, kGoOn},
  });
}

}  // namespace
}  // namespace console
