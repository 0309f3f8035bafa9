// A test program for the Win32 console layer, run in a real console (under
// wine inside tmux in CI). It reads the console's cells back with
// ReadConsoleOutputW and compares them with the screen model:
//
//   consoleprobe cells REPORT
//     draws every character code in many colours through runOnTerminal;
//     then the window must show the model's cells (bit 7 of the attribute,
//     blink, left off), the cursor must be visible at the model's cursor,
//     and the console input mode must be the one found at start.
//
// REPORT gets "PASS" or the differences; the exit status says the same.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/text/cp437.hpp"
#include "console/screen/screen.hpp"
#include "console/platform/platform.hpp"

namespace {

using console::Screen;

HANDLE consoleOutput() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE consoleInput() {
  return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

wchar_t glyphOf(std::uint8_t code) {
  const std::string_view utf8 = console::cp437Utf8(code);
  wchar_t wide[2] = {L' ', 0};
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide, 2);
  return wide[0];
}

// The differences between the console's window and the model, at most a
// few; empty when they agree.
std::string compareWindow(HANDLE out, const Screen& model, bool checkCursor) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return "no screen buffer information\n";
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(console::kRows * console::kColumns));
  SMALL_RECT region{info.srWindow.Left, info.srWindow.Top,
                    static_cast<SHORT>(info.srWindow.Left + console::kColumns - 1),
                    static_cast<SHORT>(info.srWindow.Top + console::kRows - 1)};
  if (!ReadConsoleOutputW(out, cells.data(), COORD{console::kColumns, console::kRows}, COORD{0, 0},
                          &region)) {
    return "ReadConsoleOutputW failed\n";
  }
  std::ostringstream differences;
  int shown = 0;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const CHAR_INFO& cell =
          cells[static_cast<std::size_t>((row - 1) * console::kColumns + column - 1)];
      const console::Cell wanted = model.at(row, column);
      const wchar_t glyph = glyphOf(wanted.code);
      const WORD attribute = static_cast<WORD>(wanted.attribute & 0x7F);
      if ((cell.Char.UnicodeChar != glyph || (cell.Attributes & 0xFF) != attribute) &&
          shown++ < 8) {
        differences << "row " << row << " column " << column << ": U+" << std::hex
                    << static_cast<unsigned>(cell.Char.UnicodeChar) << "/"
                    << (cell.Attributes & 0xFF) << " instead of U+" << static_cast<unsigned>(glyph)
                    << "/" << attribute << std::dec << "\n";
      }
    }
  }
  if (shown > 8) differences << shown << " cells differ in all\n";
  if (checkCursor) {
    const COORD at = info.dwCursorPosition;
    if (at.X - info.srWindow.Left != model.cursorColumn() - 1 ||
        at.Y - info.srWindow.Top != model.cursorRow() - 1) {
      differences << "cursor at row " << at.Y - info.srWindow.Top + 1 << " column "
                  << at.X - info.srWindow.Left + 1 << " instead of row " << model.cursorRow()
                  << " column " << model.cursorColumn() << "\n";
    }
    CONSOLE_CURSOR_INFO cursor{};
    if (GetConsoleCursorInfo(out, &cursor) && !cursor.bVisible)
      differences << "cursor hidden at the end\n";
  }
  return differences.str();
}

int report(const char* path, const std::string& differences) {
  std::ofstream(path) << (differences.empty() ? std::string("PASS\n") : differences);
  return differences.empty() ? 0 : 1;
}

int probeCells(const char* reportPath) {
  const HANDLE in = consoleInput();
  DWORD modeBefore = 0;
  GetConsoleMode(in, &modeBefore);
  std::optional<Screen> drawn;
  const int status = console::runOnTerminal("consoleprobe", [&drawn](console::Console& c) {
    c.setColor(14, 1);
    c.clearScreen();
    // Every code, each in another colour; blinking ones among them.
    for (int code = 0; code < 256; ++code) {
      c.setColor(code % 32, (code / 32) % 8);
      c.moveCursor(2 + code / 64, 1 + code % 64);
      c.printChar(static_cast<std::uint8_t>(code));
    }
    c.setColor(30, 1);
    c.moveCursor(8, 10);
    c.printText("Incorrect version");
    c.setColor(10, 1);
    c.moveCursor(25, 1);
    c.printText("bottom row");
    c.moveCursor(12, 34);
    drawn = c.screen();
  });
  std::string differences;
  if (status != 0)
    differences += "runOnTerminal ended with status " + std::to_string(status) + "\n";
  if (!drawn) return report(reportPath, "nothing drawn\n");
  differences += compareWindow(consoleOutput(), *drawn, true);
  DWORD modeAfter = 0;
  GetConsoleMode(in, &modeAfter);
  if (modeAfter != modeBefore) {
    differences += "input mode " + std::to_string(modeAfter) + " after, " +
                   std::to_string(modeBefore) + " before\n";
  }
  return report(reportPath, differences);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "cells") return probeCells(argv[2]);
  std::fprintf(stderr, "usage: consoleprobe cells REPORT\n");
  return 2;
}
