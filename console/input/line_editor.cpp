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

}  // namespace

EditResult LineEditor::apply(const Key& key) {
  // Keys that move the cursor or remove text end insert mode; typing keeps it.
  switch (key.kind) {
    case KeyKind::Character:
      return type(*this, static_cast<char>(key.code)) ? EditResult::Continue : EditResult::Bell;

    case KeyKind::Tab:
      do {
        if (!type(*this, kBlank)) return EditResult::Bell;
      } while (cursor % kTabWidth != 0);
      return EditResult::Continue;

    case KeyKind::Backspace:
      if (cursor > 0) {
        --cursor;
        text.erase(cursor, 1);
      } else if (!text.empty()) {
        text.erase(0, 1);
      }
      insertMode = false;
      return EditResult::Continue;

    case KeyKind::Delete:
      // Removes one character but neither moves the cursor nor clears the
      // line, so insert mode stays as it was.
      if (cursor < text.size()) text.erase(cursor, 1);
      return EditResult::Continue;

    case KeyKind::Left:
      if (cursor > 0) --cursor;
      insertMode = false;
      return EditResult::Continue;

    case KeyKind::Right:
      if (cursor < text.size()) ++cursor;
      insertMode = false;
      return EditResult::Continue;

    case KeyKind::Home:
      cursor = 0;
      insertMode = false;
      return EditResult::Continue;

    case KeyKind::End:
      cursor = text.size();
      insertMode = false;
      return EditResult::Continue;

    case KeyKind::CtrlLeft:
      while (cursor > 0 && !isWordChar(text[cursor - 1])) --cursor;
      while (cursor > 0 && isWordChar(text[cursor - 1])) --cursor;
      insertMode = false;
      return EditResult::Continue;

    case KeyKind::CtrlRight:
      while (cursor < text.size() && isWordChar(text[cursor])) ++cursor;
      while (cursor < text.size() && !isWordChar(text[cursor])) ++cursor;
      insertMode = false;
      return EditResult::Continue;

    case KeyKind::Insert: insertMode = !insertMode; return EditResult::Continue;

    case KeyKind::CtrlEnd:
      text.erase(cursor);
      insertMode = false;
      return EditResult::Continue;

    case KeyKind::Escape:
      text.clear();
      cursor = 0;
      insertMode = false;
      return EditResult::Continue;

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
