#include "console/input/line_editor.hpp"

namespace console {
namespace {

constexpr char kBlank = ' ';
constexpr std::size_t kTabWidth = 8;

bool isWordChar(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// Writes one character as typed; false when the line is full.
bool type(LineEditor& editor, char ch) {
  std::string& text = editor.text;
  if (editor.insertMode || editor.cursor == text.size()) {
    if (text.size() >= LineEditor::kMaxLength) return false;
    text.insert(editor.cursor, 1, ch);
  } else {
    text[editor.cursor] = ch;
  }
  ++editor.cursor;
  return true;
}

// Tab writes blanks as if typed, up to the next multiple of kTabWidth.
EditResult typeTab(LineEditor& editor) {
  do {
    if (!type(editor, kBlank)) return EditResult::Bell;
  } while (editor.cursor % kTabWidth != 0);
  return EditResult::Continue;
}

// The cursor keys. Each ends insert mode, as do the keys that remove text
// (all but Delete); typing keeps it.
void moveLeft(LineEditor& e) {
  if (e.cursor > 0) --e.cursor;
  e.insertMode = false;
}

void moveRight(LineEditor& e) {
  if (e.cursor < e.text.size()) ++e.cursor;
  e.insertMode = false;
}

void moveTo(LineEditor& e, std::size_t position) {
  e.cursor = position;
  e.insertMode = false;
}

void wordLeft(LineEditor& e) {
  while (e.cursor > 0 && !isWordChar(e.text[e.cursor - 1])) --e.cursor;
  while (e.cursor > 0 && isWordChar(e.text[e.cursor - 1])) --e.cursor;
  e.insertMode = false;
}

void wordRight(LineEditor& e) {
  while (e.cursor < e.text.size() && isWordChar(e.text[e.cursor])) ++e.cursor;
  while (e.cursor < e.text.size() && !isWordChar(e.text[e.cursor])) ++e.cursor;
  e.insertMode = false;
}

void backspace(LineEditor& e) {
  if (e.cursor > 0) {
    --e.cursor;
    e.text.erase(e.cursor, 1);
  } else if (!e.text.empty()) {
    // Nothing is left of the first position: Backspace takes the character
    // under the cursor instead, so held down from anywhere it still empties
    // the whole line.
    e.text.erase(0, 1);
  }
  e.insertMode = false;
}

// Removes one character but neither moves the cursor nor clears the line,
// so insert mode stays as it was.
void deleteUnder(LineEditor& e) {
  if (e.cursor < e.text.size()) e.text.erase(e.cursor, 1);
}

void deleteToEnd(LineEditor& e) {
  e.text.erase(e.cursor);
  e.insertMode = false;
}

void clearLine(LineEditor& e) {
  e.text.clear();
  e.cursor = 0;
  e.insertMode = false;
}

}  // namespace

EditResult LineEditor::apply(const Key& key) {
  switch (key.kind) {
    case KeyKind::Character:
      return type(*this, static_cast<char>(key.code)) ? EditResult::Continue : EditResult::Bell;
    case KeyKind::Tab: return typeTab(*this);

    case KeyKind::Left: moveLeft(*this); return EditResult::Continue;
    case KeyKind::Right: moveRight(*this); return EditResult::Continue;
    case KeyKind::Home: moveTo(*this, 0); return EditResult::Continue;
    case KeyKind::End: moveTo(*this, text.size()); return EditResult::Continue;
    case KeyKind::CtrlLeft: wordLeft(*this); return EditResult::Continue;
    case KeyKind::CtrlRight: wordRight(*this); return EditResult::Continue;

    case KeyKind::Backspace: backspace(*this); return EditResult::Continue;
    case KeyKind::Delete: deleteUnder(*this); return EditResult::Continue;
    case KeyKind::CtrlEnd: deleteToEnd(*this); return EditResult::Continue;
    case KeyKind::Escape: clearLine(*this); return EditResult::Continue;

    case KeyKind::Insert: insertMode = !insertMode; return EditResult::Continue;
    case KeyKind::Enter: return EditResult::Done;
    case KeyKind::Unmappable: return EditResult::Bell;

    case KeyKind::CtrlC:
    case KeyKind::Suspend:
      // Not editing keys: the key reader acts on them before a line sees them.
      return EditResult::Continue;
  }
  return EditResult::Continue;
}

}  // namespace console
