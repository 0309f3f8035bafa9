/*
 * Picks the editor, builds the command that starts it, and turns the printed document into the
 * text the user edits and back. The functions touch no file and start no process: the environment
 * and the path lookup come in as arguments, and the rest work on strings. On the way out
 * textToEdit adds the "$schema" line; on the way back isEmptied tells whether content is left, and
 * userChanges cuts the text down to the members that differ.
 */
#include "sheetfix/edit_text.hpp"

#ifdef SPT_HAVE_JSON
#include "sheetfix/json/json_value.hpp"
#endif

namespace sheetfix {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// JSON's own blanks.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string chooseEditor(const Environment& environment,
                         const std::function<bool(std::string_view)>& onPath,
                         std::string_view fallback) {
  for (const std::string_view name : {"VISUAL", "EDITOR"}) {
    if (std::optional<std::string> value = environment(name); value && !value->empty()) {
      return *value;
    }
  }
  if (onPath("editor")) return "editor";
  return std::string(fallback);
}

std::vector<std::string> posixEditorArguments(std::string_view editor, std::string_view file) {
  // After the script, sh takes the next argument as $0 and the rest as "$@". The editor text fills
  // $0; without it the file would land there and "$@" would be empty.
  return {"/bin/sh", "-c", std::string(editor) + " \"$@\"", std::string(editor), std::string(file)};
}

std::string windowsEditorCommandLine(std::string_view editor, std::string_view file) {
  return "cmd /c " + std::string(editor) + " \"" + std::string(file) + "\"";
}

std::string fileUri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (drive) uri += '/';
  for (std::size_t k = 0; k < path.size(); ++k) {
    const auto c = static_cast<unsigned char>(path[k]);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~' || c == '/';
    if (drive && c == '\\') {
      uri += '/';
    } else if (unreserved || (drive && k == 1)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // The unsigned byte keeps both indexes within 0 to 15, also above 0x7F.
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string textToEdit(const std::string& printed, const std::optional<std::string>& schemaUri) {
  if (!schemaUri || !printed.starts_with("{\n")) return printed;
  std::string text = "{\n  \"$schema\": \"";
  // A file: URI has no quote, backslash or control character left.
  text += *schemaUri;
  text += "\",\n";
  // Position 2 skips the "{\n" already written above.
  text.append(printed, 2);
  return text;
}

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

bool isEmptied(std::string_view text) {
  for (const char c : withoutByteOrderMark(text)) {
    if (!isBlank(c)) return false;
  }
  return true;
}

#ifdef SPT_HAVE_JSON
std::string userChanges(std::string_view original, std::string_view edited) {
  std::string error;
  const std::optional<JsonValue> before = parseJsonValue(original, error);
  const std::optional<JsonValue> after = parseJsonValue(edited, error);
  // --apply says what is wrong with it.
  if (!before || !after || after->kind != JsonValue::Kind::Object) return std::string(edited);
  JsonValue changed;
  changed.kind = JsonValue::Kind::Object;
  // Only the edited text's keys are walked, so a member the user deleted yields no change. An
  // untouched "$schema" equals the original's and drops out too.
  for (std::size_t k = 0; k < after->keys.size(); ++k) {
    const JsonValue* old = before->member(after->keys[k]);
    if (old != nullptr && *old == after->items[k]) continue;
    changed.keys.push_back(after->keys[k]);
    changed.items.push_back(after->items[k]);
  }
  return documentJson(changed);
}
#endif

}  // namespace sheetfix
