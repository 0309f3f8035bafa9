/*
 * Puts together the --help text and holds the table of exit statuses. The description joins fixed
 * text with the editor's own keyword table; usage() then hands it to console::helpText with the
 * examples, the exit statuses and the manual page's name. exitStatuses() gives out the same table
 * that usage() words, so the two cannot drift apart.
 */
#include "sheetfix/usage.hpp"

#include <string>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "sheetfix/editor/stat_commands.hpp"
#include "sheetfix/platform.hpp"

namespace sheetfix {
namespace {

// What --help says before the editor's keywords.
constexpr std::string_view kDescription =
    "Usage: sheetfix [OPTION]... [NAME]\n"
    "Edit the name, time and statistics of the character file NAME.vok.\n"
    "\n"
    "  -b, --backup[=CONTROL]  keep the file as it was before the save replaces it\n"
    "      --suffix=SUFFIX     the simple backup's suffix (implies --backup)\n"
    "      --print             write NAME's whole record as JSON and exit; no file\n"
    "                          is written, created or deleted\n"
    "      --apply=FILE        set the fields the JSON document FILE ('-': standard\n"
    "                          input) names in NAME and save, with no screen;\n"
    "                          each problem is a line naming its JSON path, and\n"
    "                          then nothing is written\n"
    "      --set=PATH=VALUE    set one field, as --apply would: PATH as --dry-run\n"
    "                          prints it (Dex, list1Values[2][5]), VALUE in JSON\n"
    "                          (25, '\"Conan\"'); repeatable\n"
    "      --edit              open NAME's whole record, as --print writes it, in\n"
    "                          $VISUAL, $EDITOR, editor or vi, and apply what was\n"
    "                          changed when the editor ends; text not applied is\n"
    "                          kept, and its path said on standard error\n"
    "      --dry-run           with --apply, --set or --edit, or alone (a plain\n"
    "                          save): list each value the save would change\n"
    "                          ('Str: 8 -> 18'), and write nothing\n"
    "      --help              show this text and exit\n"
    "      --version           show the version and exit\n"
    "\n"
    "NAME is the file's name, byte for byte (\".vok\" is appended; one trailing\n"
    "\".vok\" on NAME is dropped first). Without NAME, sheetfix asks for it.\n"
    "A NAME beginning with '-' follows '--'.\n"
    "\n"
    "CONTROL, else $VERSION_CONTROL, else 'existing': none/off (no backup),\n"
    "numbered/t (NAME.vok.~1~, ...), existing/nil (numbered if numbered\n"
    "backups exist, else simple), simple/never (NAME.vok~). SUFFIX, else\n"
    "$SIMPLE_BACKUP_SUFFIX, else '~'.\n"
    "\n"
    "The character sheet takes one command per line: a stat keyword, a space\n"
    "and a value, such as 'dex 25', 'pmut 11' or 'name John Smith'. An empty\n"
    "line saves the file.\n"
    "Keywords (4 characters suffice, any case):\n";
// After the editor's keywords, a line of them.
constexpr std::string_view kNumbers =
    "Numbers: 12.5  -3  2e1  '1 2' (=12)  &h1F  &o17  &17 (octal)\n";

// The description with the editor's keywords in their order.
std::string description() {
  std::string text(kDescription);
  // The loop adds a blank before each keyword, so with this one the line starts with two: keywords
  // "a" and "b" would give "  a b".
  text += ' ';
  // The names come from the table the editor defines, so a keyword added there shows up here
  // without a change to this text.
  for (const StatKeyword& stat : statKeywords) text.append(" ").append(stat.keyword);
  text += '\n';
  // Goes after the line end added above, since kNumbers is a line of its own and brings its own
  // line end.
  return text += kNumbers;
}

// Between the examples and the manual page.
constexpr console::ExitStatusMeaning kExitStatuses[] = {
    {console::kExitNormal, "saved (or printed)"},
    {console::kExitRefused,
     "\"Doesn't exist\", \"Incorrect version\", a refused --apply document or a file "
     "changed since it was loaded (not saved)"},
    {console::kExitFatal, "fatal error or bad argument"},
    {console::kExitHangup, "terminal gone (nothing saved)"},
    {console::kExitBreak, "Ctrl+C"},
    {console::kExitTerminated, "SIGTERM (nothing saved)"},
};

}  // namespace

// The span refers to the constant array itself, which lives for the whole run, so callers may keep
// it.
std::span<const console::ExitStatusMeaning> exitStatuses() { return kExitStatuses; }

std::string_view usage() {
  // Built on the first call only, then reused. It has to be static because the function returns a
  // view into it: the characters of a plain local would be gone on return. The text must not be
  // changed later either, or views already given out would dangle.
  static const std::string text = console::helpText(
      description(), usageExamples(), console::exitStatusText(kExitStatuses), manualPageName());
  return text;
}

}  // namespace sheetfix
