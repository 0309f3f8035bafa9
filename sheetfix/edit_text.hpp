// The pure half of `sheetfix --edit`: which editor, how it is started, the
// text the user edits, and what of the edited text is applied.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheetfix/command_line.hpp"

namespace sheetfix {

// $VISUAL, else $EDITOR (an empty one counts as unset), else "editor" when
// `onPath` finds it (Debian's alternative), else `fallback` ("vi"; on
// Windows "notepad").
std::string chooseEditor(const Environment& environment,
                         const std::function<bool(std::string_view)>& onPath,
                         std::string_view fallback);

// The arguments that run `editor` (a shell command with its own arguments,
// such as "code --wait") on `file`: /bin/sh -c '<editor> "$@"' <editor>
// <file>, so the file's name is never read by the shell.
std::vector<std::string> posixEditorArguments(std::string_view editor, std::string_view file);

// The command line that runs it through Command Prompt: cmd /c <editor>
// "<file>" (a Windows name holds no double quote).
std::string windowsEditorCommandLine(std::string_view editor, std::string_view file);

// A file: URI of an absolute path, bytes outside the unreserved set and
// '/' percent-encoded; a Windows path (C:\x) becomes file:///C:/x.
std::string fileUri(std::string_view path);

// --print's document `printed`, with "$schema" naming `schemaUri` as its
// first member when there is one.
std::string textToEdit(const std::string& printed, const std::optional<std::string>& schemaUri);

// The text without a UTF-8 byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

// True when nothing but JSON blanks (and a byte-order mark) is left.
bool isEmptied(std::string_view text);

#ifdef SPT_HAVE_JSON
// The document to apply for `edited`, the user's version of `original`
// (textToEdit's): the members the user changed or added, in --print's
// layout. Each named scalar stands twice in the document, under its name
// and in "scalars"; a change to one of them alone is so applied, and only
// two changes that disagree are a problem. A text that is no JSON object
// is applied as it is, so --apply's checks say what is wrong with it.
std::string userChanges(std::string_view original, std::string_view edited);
#endif

}  // namespace sheetfix
