/*
 * Draws a text screen as SVG in layers: backgrounds for all rows, then block glyphs, then text,
 * then the cursor. SVG paints later elements over earlier ones, so this order keeps glyphs visible
 * on their backgrounds. Each layer walks a row from column 1, joins neighbouring cells that look
 * alike into one element and appends it to a shared string. Rows and columns count from 1, so
 * positions subtract 1 before scaling by the cell size.
 */
#include "tools/screen_svg.hpp"

#include <array>
#include <cstdint>

#include "console/text/cp437.hpp"

namespace tools {
namespace {

constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// Visible from afar; the same cycle as a text-mode blink (about 1 s).
constexpr std::string_view kBlink =
    "<animate attributeName=\"visibility\" values=\"visible;hidden\" dur=\"1s\" "
    "calcMode=\"discrete\" repeatCount=\"indefinite\"/>";

int foregroundOf(std::uint8_t attribute) { return attribute & 15; }
// Three bits only, since the top bit means blinking. Attribute 0x9E is foreground 14 on background
// 1, blinking.
int backgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 7; }
bool blinks(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

bool isBlank(std::uint8_t code) { return code == 0 || code == 32 || code == 255; }

// The part of the cell a block glyph fills, in cell units (x, y, w, h) of
// halves; nullopt-like {0,0,0,0} for any other glyph.
struct Block {
  int x, y, width, height;  // in half cells
};
Block blockOf(std::uint8_t code) {
  switch (code) {
    case 219: return {0, 0, 2, 2};  // full block
    case 220: return {0, 1, 2, 1};  // lower half
    case 221: return {0, 0, 1, 2};  // left half
    case 222: return {1, 0, 1, 2};  // right half
    case 223: return {0, 0, 2, 1};  // upper half
    default: return {0, 0, 0, 0};
  }
}
// Every block has a width of 1 or 2, so a width of 0 marks any other glyph.
bool isBlock(std::uint8_t code) { return blockOf(code).width != 0; }

// `cls` and `fill` go into the markup unescaped, so they must be plain attribute text such as a
// class word or a palette colour.
void appendRect(std::string& svg, std::string_view cls, int x, int y, int width, int height,
                std::string_view fill, bool blinking) {
  svg += "<rect class=\"";
  svg += cls;
  svg += "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"";
  svg += fill;
  if (blinking) {
    svg += "\">";
    svg += kBlink;
    svg += "</rect>\n";
  } else {
    svg += "\"/>\n";
  }
}

void appendBackgrounds(std::string& svg, const console::Screen& screen, int row) {
  const int y = (row - 1) * kCellHeight;
  int start = 1;
  while (start <= console::kColumns) {
    // `end` stops at the last cell with this background and the next run starts right after it, so
    // the rectangles cover each column exactly once.
    const int background = backgroundOf(screen.at(row, start).attribute);
    int end = start;
    while (end < console::kColumns &&
           backgroundOf(screen.at(row, end + 1).attribute) == background) {
      ++end;
    }
    appendRect(svg, "bg", (start - 1) * kCellWidth, y, (end - start + 1) * kCellWidth, kCellHeight,
               kPalette[static_cast<std::size_t>(background)], false);
    start = end + 1;
  }
}

void appendBlocks(std::string& svg, const console::Screen& screen, int row) {
  const int y = (row - 1) * kCellHeight;
  for (int column = 1; column <= console::kColumns;) {
    const console::Cell& cell = screen.at(row, column);
    if (!isBlock(cell.code)) {
      ++column;
      continue;
    }
    // Neighbouring full-height blocks of one colour make one rectangle.
    int end = column;
    const Block block = blockOf(cell.code);
    // Only glyphs as wide as the cell (219, 220, 223) can join without a gap; a left or right half
    // stays alone. The cells must be equal, so a change of colour or blink ends the run.
    if (block.width == 2) {
      while (end < console::kColumns && screen.at(row, end + 1) == cell) ++end;
    }
    const int halfWidth = kCellWidth / 2;
    const int halfHeight = kCellHeight / 2;
    // Full blocks in columns 3 to 5 give x = 20 and width 2 * 5 + 2 * 10 = 30. A right half in
    // column 3 gives x = 25 and width 5.
    appendRect(svg, "fg", (column - 1) * kCellWidth + block.x * halfWidth, y + block.y * halfHeight,
               block.width * halfWidth + (end - column) * kCellWidth, block.height * halfHeight,
               kPalette[static_cast<std::size_t>(foregroundOf(cell.attribute))],
               blinks(cell.attribute));
    column = end + 1;
  }
}

// A glyph that the text runs draw: neither blank nor a block.
bool isTextGlyph(std::uint8_t code) { return !isBlank(code) && !isBlock(code); }

// Foreground and blink, the key of a text run.
int textKey(std::uint8_t attribute) { return attribute & 0x8F; }

void appendText(std::string& svg, const console::Screen& screen, int row) {
  std::string spans;
  int column = 1;
  while (column <= console::kColumns) {
    if (!isTextGlyph(screen.at(row, column).code)) {
      ++column;
      continue;
    }
    const int key = textKey(screen.at(row, column).attribute);
    // The run goes on over blanks and blocks, as long as every glyph in it
    // has the same key; it ends at its last glyph.
    int last = column;
    for (int next = column + 1; next <= console::kColumns; ++next) {
      const console::Cell& cell = screen.at(row, next);
      if (!isTextGlyph(cell.code)) continue;
      // `last` still points at the previous glyph with the right key, so blanks before the
      // differing glyph stay outside the run.
      if (textKey(cell.attribute) != key) break;
      last = next;
    }
    std::string xs;
    std::string glyphs;
    // Each cell adds one x value and one character, so the two stay in step. 'A' in column 2 and
    // 'B' in column 4 give x="10 20 30" and "A B". Blocks become spaces here, as appendBlocks has
    // drawn them.
    for (int c = column; c <= last; ++c) {
      if (!xs.empty()) xs += ' ';
      xs += std::to_string((c - 1) * kCellWidth);
      const std::uint8_t code = screen.at(row, c).code;
      glyphs += isTextGlyph(code) ? xmlEscape(console::cp437Utf8(code)) : std::string(" ");
    }
    spans += "<tspan x=\"" + xs + "\" fill=\"";
    spans += kPalette[static_cast<std::size_t>(key & 15)];
    spans += "\">";
    if ((key & 0x80) != 0) spans += kBlink;
    spans += glyphs + "</tspan>";
    column = last + 1;
  }
  // A row without text glyphs gets no text element at all.
  if (spans.empty()) return;
  // The baseline sits 3/4 down the cell, leaving room for descenders.
  svg += "<text y=\"" + std::to_string((row - 1) * kCellHeight + kCellHeight * 3 / 4) +
         "\" xml:space=\"preserve\">" + spans + "</text>\n";
}

}  // namespace

std::string_view paletteColor(int index) { return kPalette[static_cast<std::size_t>(index & 15)]; }

std::string xmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Works byte by byte, which suits UTF-8: bytes of multi-byte characters never equal these five.
  // Text that is already escaped would be escaped again, '&lt;' becoming '&amp;lt;'.
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string screenToSvg(const console::Screen& screen, bool showCursor) {
  const int width = console::kColumns * kCellWidth;
  const int height = console::kRows * kCellHeight;
  std::string svg;
  svg.reserve(64 * 1024);
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) +
         "\" font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\" font-size=\"16\">\n";
  for (int row = 1; row <= console::kRows; ++row) appendBackgrounds(svg, screen, row);
  for (int row = 1; row <= console::kRows; ++row) appendBlocks(svg, screen, row);
  for (int row = 1; row <= console::kRows; ++row) appendText(svg, screen, row);
  if (showCursor) {
    const int row = screen.cursorRow();
    const int column = screen.cursorColumn();
    // For row 1 this is y = 17 with height 2, which leaves one unit free below the line.
    appendRect(svg, "cursor", (column - 1) * kCellWidth, row * kCellHeight - 3, kCellWidth, 2,
               kPalette[static_cast<std::size_t>(foregroundOf(screen.at(row, column).attribute))],
               false);
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tools
