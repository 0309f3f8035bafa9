/*
 * Checks the steps of editing a record as text in the user's own editor: choosing the editor,
 * building the command that starts it, preparing the document and taking the changes back. For the
 * last step the record is printed with recordJson and textToEdit, userChanges compares the edited
 * text with that original, and applyRecordJson puts the outcome into a copy of the record.
 */
#include "sheetfix/edit_text.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sheetfix/json/json_reader.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "tests/sheetfix/character_fixture.hpp"

namespace sheetfix {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

// An empty variable counts as unset, so VISUAL="" passes the choice on to EDITOR. A value is
// returned whole, with its options, and is not looked for on PATH.
TEST(EditorChoice, VisualThenEditorThenTheAlternativeThenTheFallback) {
  struct Case {
    Variables variables;
    bool alternative;  // `editor` on PATH
    std::string editor;
  };
  const Case cases[] = {
      {{{"VISUAL", "code --wait"}, {"EDITOR", "nano"}}, true, "code --wait"},
      {{{"VISUAL", ""}, {"EDITOR", "nano"}}, true, "nano"},
      {{{"EDITOR", "nano -w"}}, true, "nano -w"},
      {{{"VISUAL", ""}, {"EDITOR", ""}}, true, "editor"},
      {{}, true, "editor"},
      {{}, false, "vi"},
      {{{"EDITOR", ""}}, false, "vi"},
  };
  for (const Case& c : cases) {
    // Records the names looked for, so the test can check the search as well as its result.
    std::vector<std::string> looked;
    const std::string chosen = chooseEditor(
        [&c](std::string_view name) -> std::optional<std::string> {
          const auto found = c.variables.find(name);
          if (found == c.variables.end()) return std::nullopt;
          return found->second;
        },
        [&](std::string_view name) {
          looked.emplace_back(name);
          return c.alternative;
        },
        "vi");
    EXPECT_EQ(chosen, c.editor);
    // With no usable variable, "editor" is looked for exactly once, and the fallback "vi" is taken
    // without a look.
    if (c.editor == "editor" || c.editor == "vi") {
      EXPECT_EQ(looked, std::vector<std::string>{"editor"});
    }
  }
}

// With sh -c, the argument after the script becomes $0 and the path $1, so "$@" is the path alone.
// The shell splits "code --wait" into words but never expands the "$x" or the blank in the path.
// The Windows form is one string, so the path stands in quotes there.
TEST(EditorCommand, TheValueIsAShellCommandAndTheFileNeverReachesTheShell) {
  EXPECT_EQ(posixEditorArguments("code --wait", "/tmp/s/A B$x.vok.json"),
            (std::vector<std::string>{"/bin/sh", "-c", "code --wait \"$@\"", "code --wait",
                                      "/tmp/s/A B$x.vok.json"}));
  EXPECT_EQ(windowsEditorCommandLine("notepad", "C:\\Temp\\s 1\\HERO.vok.json"),
            "cmd /c notepad \"C:\\Temp\\s 1\\HERO.vok.json\"");
}

// Encoding goes byte by byte: the two bytes C3 A9 become "%C3%A9", and "%" itself becomes "%25". A
// drive path gets a slash in front and forward slashes, but keeps its colon.
TEST(EditorDocument, FileUrisArePercentEncoded) {
  EXPECT_EQ(fileUri("/usr/share/sheetfix-pathtime/character.schema.json"),
            "file:///usr/share/sheetfix-pathtime/character.schema.json");
  EXPECT_EQ(fileUri("/opt/my dir/\"x\"%\xc3\xa9"), "file:///opt/my%20dir/%22x%22%25%C3%A9");
  EXPECT_EQ(fileUri("C:\\Program Files\\s\\character.schema.json"),
            "file:///C:/Program%20Files/s/character.schema.json");
}

TEST(EditorDocument, TheSchemaComesFirstOnlyWhenThereIsOne) {
  const std::string printed = "{\n  \"version\": 91094\n}\n";
  EXPECT_EQ(textToEdit(printed, std::nullopt), printed);
  EXPECT_EQ(textToEdit(printed, "file:///s.json"),
            "{\n  \"$schema\": \"file:///s.json\",\n  \"version\": 91094\n}\n");
}

// A mark counts only at the very start and only when complete: "\xEF\xBB" is two bytes of content,
// so that text is not emptied.
TEST(EditorDocument, AByteOrderMarkAndBlanksAloneAreAnEmptiedDocument) {
  EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBF{}"), "{}");
  EXPECT_EQ(withoutByteOrderMark("{}\xEF\xBB\xBF"), "{}\xEF\xBB\xBF");
  for (const char* text : {"", "\n", " \r\n\t", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n"}) {
    EXPECT_TRUE(isEmptied(text)) << text;
  }
  for (const char* text : {"{}", "\xEF\xBB\xBF x", "\xEF\xBB"}) EXPECT_FALSE(isEmptied(text));
}

// What applying the user's changes to the record gives, as --print shows it.
std::string appliedJson(const CharacterRecord& record, const std::string& edited,
                        std::vector<std::string>* problems = nullptr) {
  // Uses the same schema address as the test's own original; another one would itself look like a
  // change by the user.
  const std::string original = textToEdit(recordJson(record), "file:///s.json");
  CharacterRecord result = record;
  const std::vector<std::string> found = applyRecordJson(userChanges(original, edited), result);
  if (problems != nullptr) *problems = found;
  return recordJson(result);
}

// Str stands in the text twice, by name and as scalars[0]. Changing one place to 18 is enough,
// since the untouched 8 in the other is no change and so does not contradict it.
TEST(UserChanges, WhatTheUserChangedIsAppliedWhicheverOfTheTwoPlaces) {
  fixture::Character tam;
  tam.scalarBytes[fixture::kStrAt] = fixture::le16(8);
  tam.scalarBytes[fixture::kTimeAt] = fixture::leSingle(1.5f);
  const CharacterRecord record = readCharacter(fixture::build(tam).bytes);
  const std::string original = textToEdit(recordJson(record), "file:///s.json");
  // Each call starts from the untouched original and replaces the first match. The check on `at`
  // keeps a pattern that no longer fits from going unnoticed.
  const auto replaced = [&original](std::string_view from, std::string_view to) {
    std::string text = original;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Set directly in the record and compared as printed JSON, so both places must show the new
  // value.
  CharacterRecord str18 = record;
  str18.Str = 18;
  CharacterRecord time2 = record;
  time2.Time = 2.5f;
  struct Case {
    std::string what;
    std::string edited;
    const CharacterRecord* expected;
  };
  const Case cases[] = {
      {"the name alone", replaced("\"Str\": 8,", "\"Str\": 18,"), &str18},
      {"the block's entry alone", replaced("\"scalars\": [\n    8,", "\"scalars\": [\n    18,"),
       &str18},
      {"both, alike",
       replaced("\"Str\": 8,", "\"Str\": 18,").replace(original.find("[\n    8,"), 8, "[\n    18,"),
       &str18},
      {"a single, by name", replaced("\"Time\": 1.5,", "\"Time\": 2.5,"), &time2},
      {"nothing", original, &record},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    EXPECT_EQ(appliedJson(record, c.edited, &problems), recordJson(*c.expected)) << c.what;
    EXPECT_EQ(problems, std::vector<std::string>{}) << c.what;
  }
  // Both changed, differently: a problem, as --apply says it.
  std::string both = replaced("\"Str\": 8,", "\"Str\": 18,");
  // Searched for in `both`, whose length the first edit has changed. The 8 is the pattern's
  // length: bracket, line break, four blanks, digit and comma.
  both.replace(both.find("[\n    8,"), 8, "[\n    19,");
  std::vector<std::string> problems;
  appliedJson(record, both, &problems);
  EXPECT_EQ(problems, std::vector<std::string>{"Str: 18 disagrees with scalars[0]: 19"});
  // A text that is no JSON goes to --apply as it is, for its words.
  appliedJson(record, "{\"Str\": 18,", &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("parse error"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace sheetfix
