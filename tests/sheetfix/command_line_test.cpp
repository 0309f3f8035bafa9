/*
 * Checks how readCommandLine turns a list of arguments and the environment into a Command: what to
 * do, on which name, with which backup policy, or the words of a refusal. The tests are tables
 * whose rows go through read(), which answers environment lookups from a map, so the variables of
 * the real process play no part. shown() then labels a failed row with the arguments it had. Rows
 * are independent of each other, as each call of read() starts from its own arguments and
 * variables.
 */
#include "sheetfix/command_line.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sheetfix {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

// The lookup holds `variables` by reference, so it is good only while the call runs; a defaulted
// `{}` or a braced list lives no longer than the calling expression.
Command read(std::vector<std::string_view> arguments, const Variables& variables = {}) {
  return readCommandLine(arguments,
                         [&variables](std::string_view name) -> std::optional<std::string> {
                           // The transparent std::less<> of Variables lets find() take the
                           // string_view as it is, without building a std::string first.
                           const auto found = variables.find(name);
                           // An unset variable is nullopt and one set to nothing is "", so the
                           // rows with an empty value test something other than the rows without
                           // the variable.
                           if (found == variables.end()) return std::nullopt;
                           return found->second;
                         });
}

// The brackets keep empty and blank arguments visible in a message: {"--", "-x"} shows as
// "[--][-x]", {""} as "[]", and no arguments at all as nothing.
std::string shown(const std::vector<std::string_view>& arguments) {
  std::string text;
  for (std::string_view argument : arguments) text += "[" + std::string(argument) + "]";
  return text;
}

// Only one ".vok" in lower case comes off the end: "HERO.vok.vok" leaves "HERO.vok", and
// "HERO.VOK" stays whole. Nothing else is tidied, so " HERO " keeps its blanks and "dir/" stays in
// front. After "--" a word with a leading dash is a name, and without it an option may still
// follow the name.
TEST(SheetfixCommandLine, NameIsAsTypedAtThePromptWithOneVokDropped) {
  struct Case {
    std::vector<std::string_view> arguments;
    // nullopt stands for no NAME at all, while "" is a NAME that was given and is empty, or became
    // so when ".vok" lost its ending.
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"HERO"}, "HERO"},
      {{"HERO.vok"}, "HERO"},
      {{"HERO.vok.vok"}, "HERO.vok"},
      {{"HERO.VOK"}, "HERO.VOK"},
      {{"dir/HERO.vok"}, "dir/HERO"},
      {{".vok"}, ""},
      {{""}, ""},
      {{" HERO "}, " HERO "},
      {{"--", "-HERO.vok"}, "-HERO"},
      {{"HERO", "-b"}, "HERO"},
  };
  for (const Case& c : cases) {
    const Command command = read(c.arguments);
    // The refusal is printed too, so a row that was refused against expectation says why.
    EXPECT_EQ(command.action, CommandAction::Edit) << shown(c.arguments) << command.refusal;
    EXPECT_EQ(command.name, c.name) << shown(c.arguments);
  }
}

// A backup is made only if -b, --backup or --suffix asks for one. Its control is then the last
// CONTROL given, else $VERSION_CONTROL, else Existing. With VERSION_CONTROL=numbered,
// "--backup=simple --backup" is Simple, because the bare option adds no CONTROL and so does not
// bring the variable back in. A shortened word counts if it can mean one thing only: "ne" starts
// just "never", so it gives Simple.
TEST(SheetfixCommandLine, BackupOptionsGiveThePolicyWithTheEnvironmentAsDefault) {
  struct Case {
    std::vector<std::string_view> arguments;
    Variables variables;
    BackupControl control;
    // Checked even where control is None: "--backup=none --suffix=.b" still yields ".b", whereas
    // the first row, having no option, yields "~" although the environment offers ".b".
    std::string suffix;
  };
  // Shared by several rows: one that ends in Simple proves that the option beat the environment,
  // one that ends in Numbered that the variable was used.
  const Variables numbered = {{"VERSION_CONTROL", "numbered"}};
  const Case cases[] = {
      // No option: no backup, whatever the environment says.
      {{"HERO"},
       {{"VERSION_CONTROL", "simple"}, {"SIMPLE_BACKUP_SUFFIX", ".b"}},
       BackupControl::None,
       "~"},
      {{"-b", "HERO"}, {}, BackupControl::Existing, "~"},
      {{"--backup", "HERO"}, {}, BackupControl::Existing, "~"},
      {{"--backup=", "HERO"}, {}, BackupControl::Existing, "~"},
      {{"--backup=simple", "HERO"}, {}, BackupControl::Simple, "~"},
      {{"--backup=never", "HERO"}, {}, BackupControl::Simple, "~"},
      {{"--backup=t", "HERO"}, {}, BackupControl::Numbered, "~"},
      {{"--backup=nil", "HERO"}, {}, BackupControl::Existing, "~"},
      {{"--backup=off", "HERO"}, {}, BackupControl::None, "~"},
      // An unambiguous start of a word, as the word.
      {{"--backup=num", "HERO"}, {}, BackupControl::Numbered, "~"},
      {{"--backup=ne", "HERO"}, {}, BackupControl::Simple, "~"},
      {{"-b", "HERO"}, {{"VERSION_CONTROL", "numb"}}, BackupControl::Numbered, "~"},
      {{"-b", "HERO"}, {{"VERSION_CONTROL", "ni"}}, BackupControl::Existing, "~"},
      {{"--backup=none", "--suffix=.b", "HERO"}, {}, BackupControl::None, ".b"},
      // The last CONTROL given counts.
      {{"--backup=simple", "--backup=numbered", "HERO"}, {}, BackupControl::Numbered, "~"},
      // A bare -b or --backup after one keeps it, as cp has it.
      {{"--backup=numbered", "-b", "HERO"}, {}, BackupControl::Numbered, "~"},
      {{"--backup=simple", "--backup", "HERO"}, numbered, BackupControl::Simple, "~"},
      {{"-b", "HERO"}, numbered, BackupControl::Numbered, "~"},
      {{"--backup=", "HERO"}, numbered, BackupControl::Numbered, "~"},
      {{"--backup=simple", "HERO"}, numbered, BackupControl::Simple, "~"},
      {{"-b", "HERO"}, {{"VERSION_CONTROL", ""}}, BackupControl::Existing, "~"},
      // A suffix implies a backup; its default comes from the environment.
      {{"--suffix=.old", "HERO"}, {}, BackupControl::Existing, ".old"},
      {{"--suffix", ".old", "HERO"}, numbered, BackupControl::Numbered, ".old"},
      {{"-b", "HERO"}, {{"SIMPLE_BACKUP_SUFFIX", ".bak"}}, BackupControl::Existing, ".bak"},
      {{"--suffix=.x", "HERO"}, {{"SIMPLE_BACKUP_SUFFIX", ".bak"}}, BackupControl::Existing, ".x"},
      // An empty suffix, or one that would name another folder, is "~".
      {{"--suffix=", "HERO"}, {}, BackupControl::Existing, "~"},
      {{"--suffix=/tmp/x", "HERO"}, {}, BackupControl::Existing, "~"},
      {{"-b", "HERO"}, {{"SIMPLE_BACKUP_SUFFIX", "a/b"}}, BackupControl::Existing, "~"},
      {{"-b", "HERO"}, {{"SIMPLE_BACKUP_SUFFIX", ""}}, BackupControl::Existing, "~"},
      // Without a NAME too: the name is then asked for.
      {{"-b"}, {}, BackupControl::Existing, "~"},
  };
  for (const Case& c : cases) {
    const Command command = read(c.arguments, c.variables);
    // A refused row has no policy worth comparing, so the test stops here instead of adding
    // misleading failures about control and suffix.
    ASSERT_EQ(command.action, CommandAction::Edit) << shown(c.arguments) << command.refusal;
    EXPECT_EQ(command.backup.control, c.control) << shown(c.arguments);
    EXPECT_EQ(command.backup.suffix, c.suffix) << shown(c.arguments);
  }
}

// --print may stand before or after the name, and a start such as "--pr" is enough. The name
// follows the same rules as for editing, "--" included, and a backup option beside --print is
// accepted without changing the action.
TEST(SheetfixCommandLine, PrintTakesTheNameAsTheEditorDoes) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string name;
  };
  const Case cases[] = {
      {{"--print", "HERO"}, "HERO"},       {{"--print", "HERO.vok"}, "HERO"},
      {{"HERO", "--print"}, "HERO"},       {{"--pr", "HERO"}, "HERO"},
      {{"--print", "-b", "HERO"}, "HERO"}, {{"--print", "--", "-x.vok"}, "-x"},
  };
  for (const Case& c : cases) {
    const Command command = read(c.arguments);
    EXPECT_EQ(command.action, CommandAction::Print) << shown(c.arguments) << command.refusal;
    EXPECT_EQ(command.name, c.name) << shown(c.arguments);
  }
}

// The document is the next argument or the text after "=", and a lone "-" is taken as a document,
// not as an option. That argument is used up before names are looked for, so in "HERO --ap -" the
// name is HERO. When --apply is repeated the last document counts: "a" then "b" leaves "b".
TEST(SheetfixCommandLine, ApplyTakesItsDocumentTheNameAndTheBackupOptions) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string document;
    std::string name;
    BackupControl control;
  };
  const Case cases[] = {
      {{"--apply", "edit.json", "HERO"}, "edit.json", "HERO", BackupControl::None},
      {{"--apply=-", "HERO.vok"}, "-", "HERO", BackupControl::None},
      {{"HERO", "--ap", "-"}, "-", "HERO", BackupControl::None},
      {{"-b", "--apply", "e.json", "--", "-x"}, "e.json", "-x", BackupControl::Existing},
      {{"--apply", "a", "--backup=numbered", "--apply", "b", "H"},
       "b",
       "H",
       BackupControl::Numbered},
  };
  for (const Case& c : cases) {
    const Command command = read(c.arguments);
    EXPECT_EQ(command.action, CommandAction::Apply) << shown(c.arguments) << command.refusal;
    EXPECT_EQ(command.document, c.document) << shown(c.arguments);
    EXPECT_EQ(command.name, c.name) << shown(c.arguments);
    EXPECT_EQ(command.backup.control, c.control) << shown(c.arguments);
  }
}

// Repeated --set options add up in the order typed, unlike --apply, where the last one wins. Only
// the first "=" after the option's name separates its value, so '--set=Name="A=B"' hands over
// 'Name="A=B"' with its quotes and its second "=" intact. --dry-run alone makes the action Save;
// beside another action it only sets dryRun.
TEST(SheetfixCommandLine, SetAndDryRunTakeTheirArgumentsAndGoTogether) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandAction action;
    std::vector<std::string> assignments;
    bool dryRun;
  };
  const Case cases[] = {
      {{"--set", "Dex=25", "H.vok"}, CommandAction::Set, {"Dex=25"}, false},
      {{"--set=Name=\"A=B\"", "--set", "Str=1", "H"},
       CommandAction::Set,
       {"Name=\"A=B\"", "Str=1"},
       false},
      {{"-b", "--set", "Dex=25", "--dry-run", "H"}, CommandAction::Set, {"Dex=25"}, true},
      {{"--dry-run", "H"}, CommandAction::Save, {}, true},
      {{"--dry", "H"}, CommandAction::Save, {}, true},
      {{"--apply=-", "--dry-run", "H"}, CommandAction::Apply, {}, true},
      {{"--edit", "H"}, CommandAction::EditText, {}, false},
      {{"H", "--dry-run", "--edit", "-b"}, CommandAction::EditText, {}, true},
  };
  for (const Case& c : cases) {
    const Command command = read(c.arguments);
    EXPECT_EQ(command.action, c.action) << shown(c.arguments) << command.refusal;
    EXPECT_EQ(command.assignments, c.assignments) << shown(c.arguments);
    EXPECT_EQ(command.dryRun, c.dryRun) << shown(c.arguments);
    // The name is the same for the whole table; the first row types "H.vok" and so also covers the
    // dropped ending.
    EXPECT_EQ(command.name, "H") << shown(c.arguments);
  }
  // The table does not look at the backup policy, so this shows that -b takes effect beside --set.
  EXPECT_EQ(read({"-b", "--set=Dex=1", "H"}).backup.control, BackupControl::Existing);
}

// Arguments are taken from left to right, and the first --help or --version ends the matter. An
// unknown option before it is refused on the spot, but a second name or a bad CONTROL is not: "A B
// --help" and "--backup=bogus --help" still give help. After "--" the word "--help" is a plain
// name, hence Edit.
TEST(SheetfixCommandLine, HelpAndVersionActWhenTheyComeBeforeAnyRefusal) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandAction action;
  };
  const Case cases[] = {
      {{"--help"}, CommandAction::Help},
      {{"--version"}, CommandAction::Version},
      {{"--vers"}, CommandAction::Version},
      {{"HERO", "--help"}, CommandAction::Help},
      {{"A", "B", "--help"}, CommandAction::Help},
      {{"--backup=bogus", "--help"}, CommandAction::Help},
      {{"--version", "--help"}, CommandAction::Version},
      {{"--help", "--bogus"}, CommandAction::Help},
      {{"--bogus", "--help"}, CommandAction::Refuse},
      {{"--", "--help"}, CommandAction::Edit},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.arguments).action, c.action) << shown(c.arguments);
}

// Texts are compared whole, so a changed word, quote or line break fails here. Two options that
// exclude each other are named in a fixed order, not as typed: "--dry-run --print" is reported as
// '--print' and '--dry-run'.
TEST(SheetfixCommandLine, RefusalsSayWhatWasWrong) {
  // Ends the refusals of an invalid and of an ambiguous CONTROL alike. Words on one line mean the
  // same policy; "n" is ambiguous because it starts "none", "never", "nil" and "numbered", which
  // do not.
  const std::string validControls =
      "Valid arguments are:\n"
      "  - 'none', 'off'\n"
      "  - 'simple', 'never'\n"
      "  - 'existing', 'nil'\n"
      "  - 'numbered', 't'";
  struct Case {
    std::vector<std::string_view> arguments;
    Variables variables;
    std::string refusal;
  };
  // A group of short options is refused at its first unknown letter, so "-HERO" complains of 'H'.
  // CONTROL words are case-sensitive, as 'NONE' shows, and a bad one is blamed on the option or on
  // the variable it came from.
  const Case cases[] = {
      {{"--bogus"}, {}, "unrecognized option '--bogus'"},
      {{"-x", "HERO"}, {}, "invalid option -- 'x'"},
      {{"-HERO"}, {}, "invalid option -- 'H'"},
      {{"A", "B"}, {}, "extra operand 'B'"},
      {{"--", "A", "--help"}, {}, "extra operand '--help'"},
      {{"--suffix"}, {}, "option '--suffix' requires an argument"},
      {{"--help=1"}, {}, "option '--help' doesn't allow an argument"},
      {{"--print"}, {}, "option '--print' needs a NAME"},
      {{"--print", "A", "B"}, {}, "extra operand 'B'"},
      {{"--apply", "-"}, {}, "option '--apply' needs a NAME"},
      {{"--apply"}, {}, "option '--apply' requires an argument"},
      {{"--print", "--apply=-", "A"}, {}, "options '--print' and '--apply' exclude each other"},
      {{"--set=Dex=1", "--apply=-", "A"}, {}, "options '--apply' and '--set' exclude each other"},
      {{"--dry-run", "--print", "A"}, {}, "options '--print' and '--dry-run' exclude each other"},
      {{"--set=Dex=1"}, {}, "option '--set' needs a NAME"},
      {{"--edit"}, {}, "option '--edit' needs a NAME"},
      {{"--edit", "--print", "A"}, {}, "options '--print' and '--edit' exclude each other"},
      {{"--edit", "--set=Dex=1", "A"}, {}, "options '--set' and '--edit' exclude each other"},
      {{"--apply=-", "--edit", "A"}, {}, "options '--apply' and '--edit' exclude each other"},
      {{"--dry-run"}, {}, "option '--dry-run' needs a NAME"},
      {{"--set", "Dex", "A"},
       {},
       "invalid argument 'Dex' for '--set': expected PATH=VALUE, such as Dex=25 or "
       "'Name=\"Conan\"'"},
      {{"--s=1", "A"}, {}, "option '--s' is ambiguous; possibilities: '--suffix' '--set'"},
      {{"--backup=bogus", "HERO"}, {}, "invalid argument 'bogus' for '--backup'\n" + validControls},
      {{"--backup=NONE"}, {}, "invalid argument 'NONE' for '--backup'\n" + validControls},
      {{"-b", "HERO"},
       {{"VERSION_CONTROL", "sometimes"}},
       "invalid argument 'sometimes' for '$VERSION_CONTROL'\n" + validControls},
      {{"--backup=n", "HERO"}, {}, "ambiguous argument 'n' for '--backup'\n" + validControls},
      {{"-b", "HERO"},
       {{"VERSION_CONTROL", "n"}},
       "ambiguous argument 'n' for '$VERSION_CONTROL'\n" + validControls},
  };
  for (const Case& c : cases) {
    const Command command = read(c.arguments, c.variables);
    EXPECT_EQ(command.action, CommandAction::Refuse) << shown(c.arguments);
    EXPECT_EQ(command.refusal, c.refusal) << shown(c.arguments);
  }
  // An unused $VERSION_CONTROL is never looked at, so a bad one is no refusal.
  EXPECT_EQ(read({"HERO"}, {{"VERSION_CONTROL", "sometimes"}}).action, CommandAction::Edit);
  // Here a backup is asked for, but its CONTROL comes with the option, so the variable is again
  // not needed. The missing NAME is no refusal either.
  EXPECT_EQ(read({"--backup=simple"}, {{"VERSION_CONTROL", "sometimes"}}).action,
            CommandAction::Edit);
}

}  // namespace
}  // namespace sheetfix
