/*
 * Turns console screens into SVG text, reads that text back and checks the shapes, glyphs and
 * colours it finds against the character grid. parse builds a flat list of elements in document
 * order, in which a parent is an index into the same list. rects, rectAt and glyphAt then query
 * that list by class, by the centre of a cell and by the x list of a text run. Rows and columns
 * count from 1 while SVG coordinates start at 0, so cell positions are reduced by 1 before they
 * are scaled. Attributes are read with at(), so a missing one throws and fails the test instead of
 * passing as an empty value.
 */
#include "tools/screen_svg.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen/screen.hpp"

namespace tools {
namespace {

// Just enough XML reading for these checks: elements with their attributes,
// their own text, and their parent, with every tag checked to be closed in
// order.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // the text directly inside, entities left as written
  // Index into Document::elements, or -1 for an element with nothing open around it.
  int parent = -1;
};

// The query methods return pointers into elements, so the document must outlive them and must not
// grow while they are in use. problem has a text only when wellFormed is false.
struct Document {
  std::vector<Element> elements;
  bool wellFormed = true;
  std::string problem;

  std::vector<const Element*> all(std::string_view name) const {
    std::vector<const Element*> found;
    for (const Element& element : elements) {
      if (element.name == name) found.push_back(&element);
    }
    return found;
  }
  // Keeps document order, which the tiling and block tests rely on. Each rect in the document
  // needs a class attribute, whatever class is asked for, because at() throws on the first one
  // without it.
  std::vector<const Element*> rects(std::string_view cls) const {
    std::vector<const Element*> found;
    for (const Element* rect : all("rect")) {
      if (rect->attributes.at("class") == cls) found.push_back(rect);
    }
    return found;
  }
};

// Keeps a stack of the elements still open, as indices because push_back may move the elements in
// memory. For example, <a><b/>x</a> gives a with parent -1 and text "x", then b with parent 0. A
// tag is taken to run up to the next '>', so attribute values must have that character escaped.
Document parse(const std::string& svg) {
  Document document;
  std::vector<int> open;
  const std::regex attribute(R"re(([\w:-]+)="([^"]*)")re");
  std::size_t position = 0;
  while (position < svg.size()) {
    const std::size_t lt = svg.find('<', position);
    // Text before the next tag goes to the innermost open element, so pieces on both sides of a
    // child are joined into one string. Text outside the root is dropped.
    if (!open.empty()) {
      document.elements[static_cast<std::size_t>(open.back())].text +=
          svg.substr(position, (lt == std::string::npos ? svg.size() : lt) - position);
    }
    if (lt == std::string::npos) break;
    const std::size_t gt = svg.find('>', lt);
    if (gt == std::string::npos) {
      document.wellFormed = false;
      document.problem = "unclosed tag";
      return document;
    }
    const std::string tag = svg.substr(lt + 1, gt - lt - 1);
    position = gt + 1;
    if (tag.starts_with('/')) {
      const std::string name = tag.substr(1);
      // A closing tag must name the innermost open element, which is what rejects overlapping tags
      // such as <a><b></a></b>.
      if (open.empty() || document.elements[static_cast<std::size_t>(open.back())].name != name) {
        document.wellFormed = false;
        document.problem = "stray </" + name + ">";
        return document;
      }
      open.pop_back();
      continue;
    }
    const bool selfClosing = tag.ends_with('/');
    Element element;
    // The name ends at the first space or slash, so both "rect x=..." and "b/" are cut correctly.
    // A tag with neither is taken whole, because substr accepts npos as its length.
    element.name = tag.substr(0, tag.find_first_of(" /"));
    element.parent = open.empty() ? -1 : open.back();
    for (std::sregex_iterator it(tag.begin(), tag.end(), attribute), end; it != end; ++it) {
      element.attributes[(*it)[1].str()] = (*it)[2].str();
    }
    document.elements.push_back(element);
    // A self-closing element is never put on the stack, so it can receive neither text nor
    // children.
    if (!selfClosing) open.push_back(static_cast<int>(document.elements.size()) - 1);
  }
  if (!open.empty()) {
    document.wellFormed = false;
    document.problem =
        "<" + document.elements[static_cast<std::size_t>(open.back())].name + "> never closed";
  }
  return document;
}

// Throws when the attribute is missing or does not start with a number. stoi stops at the first
// character that is not a digit, so a fraction would be dropped without notice.
int number(const Element& element, const std::string& name) {
  return std::stoi(element.attributes.at(name));
}

// The rect of `cls` that covers the point at the centre of a cell.
const Element* rectAt(const Document& document, std::string_view cls, int row, int column) {
  // The centre lies well away from the cell's edges, so a neighbouring run that merely touches the
  // cell cannot match. Column 5 gives 4 * kCellWidth + kCellWidth / 2.
  const int x = (column - 1) * kCellWidth + kCellWidth / 2;
  const int y = (row - 1) * kCellHeight + kCellHeight / 2;
  for (const Element* rect : document.rects(cls)) {
    const int left = number(*rect, "x");
    const int top = number(*rect, "y");
    // The right and bottom edges are excluded: a rect with x of 4 cells and a width of 2 cells
    // covers columns 5 and 6, not 7.
    if (x >= left && x < left + number(*rect, "width") && y >= top &&
        y < top + number(*rect, "height")) {
      return rect;
    }
  }
  return nullptr;
}

struct Glyph {
  std::string text;  // as written in the SVG (escaped)
  std::string fill;
  bool blinking = false;
};

// The glyph that a tspan places at a cell, found through the x lists.
std::optional<Glyph> glyphAt(const Document& document, int row, int column) {
  const int wantX = (column - 1) * kCellWidth;
  // The baseline lies three quarters of the way down the cell and has to equal the y of the text
  // element exactly. The product is taken before the division, since 3 / 4 alone would be 0 in
  // integers.
  const int wantBaseline = (row - 1) * kCellHeight + kCellHeight * 3 / 4;
  for (std::size_t i = 0; i < document.elements.size(); ++i) {
    const Element& span = document.elements[i];
    // The parent check comes before the index is used below, where -1 would become a huge unsigned
    // value.
    if (span.name != "tspan" || span.parent < 0) continue;
    const Element& text = document.elements[static_cast<std::size_t>(span.parent)];
    if (text.name != "text" || number(text, "y") != wantBaseline) continue;
    // Split the run's text into glyphs: an entity is one glyph, a UTF-8
    // sequence is one glyph.
    std::vector<std::string> glyphs;
    const std::string& s = span.text;
    for (std::size_t p = 0; p < s.size();) {
      std::size_t length = 1;
      if (s[p] == '&') {
        length = s.find(';', p) - p + 1;
      } else {
        const auto lead = static_cast<unsigned char>(s[p]);
        // The lead byte tells the length of the sequence: U+263A starts with 0xE2 and takes 3
        // bytes, U+00B7 starts with 0xC2 and takes 2.
        length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      }
      glyphs.push_back(s.substr(p, length));
      p += length;
    }
    std::vector<int> xs;
    std::istringstream list(span.attributes.at("x"));
    // Reading stops at the first thing that is not an integer, so the list has to be separated by
    // whitespace. A comma would shorten it and show up as a count mismatch below.
    for (int x = 0; list >> x;) xs.push_back(x);
    // xs[k] and glyphs[k] are paired by index, so the counts must agree. ADD_FAILURE is used
    // because the ASSERT macros return without a value and cannot stand in a function that returns
    // one.
    if (xs.size() != glyphs.size()) {
      ADD_FAILURE() << "x list of " << xs.size() << " for " << glyphs.size() << " glyphs";
      return std::nullopt;
    }
    bool blinking = false;
    // Children are appended after their parent, so the search can start right behind the span.
    for (std::size_t j = i + 1; j < document.elements.size(); ++j) {
      if (document.elements[j].parent == static_cast<int>(i) &&
          document.elements[j].name == "animate") {
        blinking = true;
      }
    }
    for (std::size_t k = 0; k < xs.size(); ++k) {
      if (xs[k] == wantX) return Glyph{glyphs[k], span.attributes.at("fill"), blinking};
    }
  }
  return std::nullopt;
}

// The colour is set before the text because characters take the colour current when they are
// written. A foreground of 16 or more asks for blinking, as in 30 for blinking 14.
void write(console::Screen& screen, int row, int column, int foreground, int background,
           std::string_view text) {
  screen.setColor(foreground, background);
  screen.moveCursor(row, column);
  screen.writeChars(text);
}

TEST(ScreenSvgTest, DocumentIsWellFormedAndSizedToTheScreen) {
  console::Screen screen;
  write(screen, 1, 1, 14, 1, "Hello");
  const std::string svg = screenToSvg(screen);
  const Document document = parse(svg);
  ASSERT_TRUE(document.wellFormed) << document.problem;
  ASSERT_FALSE(document.elements.empty());
  // parse appends an element when its tag opens, so the root is the first one.
  const Element& root = document.elements.front();
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.attributes.at("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(number(root, "width"), 80 * kCellWidth);
  EXPECT_EQ(number(root, "height"), 25 * kCellHeight);
  EXPECT_EQ(root.attributes.at("viewBox"),
            "0 0 " + std::to_string(80 * kCellWidth) + " " + std::to_string(25 * kCellHeight));
}

TEST(ScreenSvgTest, BackgroundRunsTileEachRowExactlyOnce) {
  console::Screen screen;
  screen.setColor(7, 1);
  screen.clearScreen();
  write(screen, 3, 5, 14, 4, "AB");     // a red run inside a blue row
  write(screen, 25, 79, 0, 7, "xy");    // a run that ends the last row
  write(screen, 10, 1, 15, 2, "left");  // one that starts a row
  const Document document = parse(screenToSvg(screen));
  ASSERT_TRUE(document.wellFormed) << document.problem;

  std::map<int, std::vector<const Element*>> byRow;
  for (const Element* rect : document.rects("bg")) {
    EXPECT_EQ(number(*rect, "y") % kCellHeight, 0);
    EXPECT_EQ(number(*rect, "height"), kCellHeight);
    byRow[number(*rect, "y") / kCellHeight + 1].push_back(rect);
  }
  // Must come before the byRow[...] lookups below, since operator[] would quietly add an empty
  // entry for a missing row.
  ASSERT_EQ(byRow.size(), 25u);
  for (auto& [row, rects] : byRow) {
    SCOPED_TRACE(row);
    int nextX = 0;
    // Each rect has to begin where the one before it ended, and the last has to end at the right
    // edge. A gap, an overlap or a missing tail therefore fails.
    for (const Element* rect : rects) {  // written left to right
      EXPECT_EQ(number(*rect, "x"), nextX);
      nextX += number(*rect, "width");
    }
    EXPECT_EQ(nextX, 80 * kCellWidth);
  }
  EXPECT_EQ(byRow[1].size(), 1u);  // a plain row is one rectangle
  // Row 3 splits into columns 1-4 blue, 5-6 red and 7-80 blue. Rows 10 and 25 have their run at an
  // edge, which leaves two pieces.
  EXPECT_EQ(byRow[3].size(), 3u);
  EXPECT_EQ(byRow[10].size(), 2u);
  EXPECT_EQ(byRow[25].size(), 2u);

  struct Case {
    int row, column;
    std::string fill;
  };
  // The cells are mostly picked in pairs on both sides of a run's border, so a run that is off by
  // one column shows the wrong fill.
  const Case cases[] = {{3, 4, "#0000AA"},  {3, 5, "#AA0000"},   {3, 6, "#AA0000"},
                        {3, 7, "#0000AA"},  {25, 78, "#0000AA"}, {25, 80, "#AAAAAA"},
                        {10, 4, "#00AA00"}, {10, 5, "#0000AA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    const Element* rect = rectAt(document, "bg", c.row, c.column);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->attributes.at("fill"), c.fill);
  }
}

TEST(ScreenSvgTest, EachColourNumberShowsTheColourOfItsMeaning) {
  struct Case {
    int number;
    std::string_view rgb;
  };
  const Case cases[] = {{0, "#000000"},  {1, "#0000AA"},  {2, "#00AA00"},  {3, "#00AAAA"},
                        {4, "#AA0000"},  {5, "#AA00AA"},  {6, "#AA5500"},  {7, "#AAAAAA"},
                        {8, "#555555"},  {9, "#5555FF"},  {10, "#55FF55"}, {11, "#55FFFF"},
                        {12, "#FF5555"}, {13, "#FF55FF"}, {14, "#FFFF55"}, {15, "#FFFFFF"}};
  console::Screen screen;
  // Letters go to columns 1, 3, 5 up to 31, so no two of them touch. Numbers 0 to 7 put a letter
  // on its own colour, which must still be written as a glyph. Number 12 gets background 12 % 8 =
  // 4.
  for (const Case& c : cases) write(screen, 2, 1 + 2 * c.number, c.number, c.number % 8, "X");
  const Document document = parse(screenToSvg(screen));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(paletteColor(c.number), c.rgb);
    const std::optional<Glyph> glyph = glyphAt(document, 2, 1 + 2 * c.number);
    ASSERT_TRUE(glyph.has_value());
    EXPECT_EQ(glyph->fill, c.rgb);
    const Element* background = rectAt(document, "bg", 2, 1 + 2 * c.number);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->attributes.at("fill"), paletteColor(c.number % 8));
  }
}

TEST(ScreenSvgTest, GlyphsLandInTheirCellsWithTheirForeground) {
  console::Screen screen;
  screen.setColor(11, 1);
  screen.clearScreen();
  write(screen, 1, 10, 11, 1, "Str: 12");
  // "Str: 12" fills columns 10 to 16, so this run starts in the very next cell and only the colour
  // separates the two.
  write(screen, 1, 17, 14, 1, "Dex");  // another colour right after
  write(screen, 12, 53, 2, 1, "1. Military Genius");
  const Document document = parse(screenToSvg(screen));

  struct Case {
    int row, column;
    std::string text, fill;
  };
  const Case cases[] = {{1, 10, "S", "#55FFFF"},  {1, 13, ":", "#55FFFF"}, {1, 16, "2", "#55FFFF"},
                        {1, 17, "D", "#FFFF55"},  {1, 19, "x", "#FFFF55"}, {12, 53, "1", "#00AA00"},
                        {12, 56, "M", "#00AA00"}, {12, 70, "s", "#00AA00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    const std::optional<Glyph> glyph = glyphAt(document, c.row, c.column);
    ASSERT_TRUE(glyph.has_value());
    EXPECT_EQ(glyph->text, c.text);
    EXPECT_EQ(glyph->fill, c.fill);
    EXPECT_FALSE(glyph->blinking);
  }
  // The blank between "Str:" and "12" is part of the run, not a glyph of its own.
  EXPECT_EQ(glyphAt(document, 1, 14)->text, " ");
  // Blanks outside the written text, beside it or in an empty row, must not produce glyphs.
  EXPECT_FALSE(glyphAt(document, 1, 9).has_value());
  EXPECT_FALSE(glyphAt(document, 5, 1).has_value());
}

TEST(ScreenSvgTest, MarkupCharactersAreEscaped) {
  console::Screen screen;
  write(screen, 4, 1, 7, 0, "a<b & \"c\" 'd'>");
  const std::string svg = screenToSvg(screen);
  const Document document = parse(svg);
  ASSERT_TRUE(document.wellFormed) << document.problem;
  struct Case {
    int column;
    std::string written;
  };
  // Columns count characters of the string, not bytes of the escaped form: '<' is the second
  // character and '>' the fourteenth. The "b" at column 3 shows that a long entity does not shift
  // what follows it.
  const Case cases[] = {{2, "&lt;"},    {5, "&amp;"}, {7, "&quot;"}, {9, "&quot;"},
                        {11, "&apos;"}, {14, "&gt;"}, {3, "b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const std::optional<Glyph> glyph = glyphAt(document, 4, c.column);
    ASSERT_TRUE(glyph.has_value());
    EXPECT_EQ(glyph->text, c.written);
  }
  EXPECT_EQ(svg.find("a<b"), std::string::npos);
  EXPECT_EQ(xmlEscape("<&>\"'x"), "&lt;&amp;&gt;&quot;&apos;x");
}

TEST(ScreenSvgTest, CodePageGlyphsAreWrittenAsUtf8) {
  console::Screen screen;
  screen.moveCursor(6, 1);
  // Each writeChar moves the cursor on by one cell, so the codes land in columns 1 to 4, in the
  // order of the expected list. Code 1 has to appear as a picture character and not act as a
  // control code.
  for (std::uint8_t code :
       {std::uint8_t{250}, std::uint8_t{1}, std::uint8_t{176}, std::uint8_t{227}}) {
    screen.writeChar(code);
  }
  const Document document = parse(screenToSvg(screen));
  const std::string expected[] = {"\u00B7", "\u263A", "\u2591", "\u03C0"};
  for (int column = 1; column <= 4; ++column) {
    SCOPED_TRACE(column);
    const std::optional<Glyph> glyph = glyphAt(document, 6, column);
    ASSERT_TRUE(glyph.has_value());
    EXPECT_EQ(glyph->text, expected[column - 1]);
  }
}

TEST(ScreenSvgTest, BlockGlyphsAreFilledRectanglesOfTheirCell) {
  console::Screen screen;
  screen.setColor(8, 0);
  screen.moveCursor(2, 2);
  for (int i = 0; i < 3; ++i) screen.writeChar(219);  // a wall of three cells
  screen.setColor(14, 0);
  screen.writeChar(219);  // another colour: a new rect
  // Only the cursor moves here, so the half blocks keep colour 14.
  screen.moveCursor(4, 1);
  for (std::uint8_t code :
       {std::uint8_t{220}, std::uint8_t{221}, std::uint8_t{222}, std::uint8_t{223}}) {
    screen.writeChar(code);
  }
  const Document document = parse(screenToSvg(screen));
  struct Case {
    int x, y, width, height;
    std::string fill;
  };
  const int w = kCellWidth, h = kCellHeight;
  // Listed in document order, row by row and left to right, because blocks are compared by index.
  // The three cells of colour 8 start at column 2 and must merge into one rect at x = w with width
  // 3 * w.
  const Case cases[] = {
      {1 * w, 1 * h, 3 * w, h, "#555555"},         {4 * w, 1 * h, w, h, "#FFFF55"},
      {0, 3 * h + h / 2, w, h / 2, "#FFFF55"},      // lower half
      {1 * w, 3 * h, w / 2, h, "#FFFF55"},          // left half
      {2 * w + w / 2, 3 * h, w / 2, h, "#FFFF55"},  // right half
      {3 * w, 3 * h, w, h / 2, "#FFFF55"},          // upper half
  };
  const std::vector<const Element*> blocks = document.rects("fg");
  // Stops the test on a wrong count, so that the loop below cannot index past the end of cases.
  ASSERT_EQ(blocks.size(), std::size(cases));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(number(*blocks[i], "x"), cases[i].x);
    EXPECT_EQ(number(*blocks[i], "y"), cases[i].y);
    EXPECT_EQ(number(*blocks[i], "width"), cases[i].width);
    EXPECT_EQ(number(*blocks[i], "height"), cases[i].height);
    EXPECT_EQ(blocks[i]->attributes.at("fill"), cases[i].fill);
  }
  EXPECT_FALSE(glyphAt(document, 2, 2).has_value());  // not drawn twice as text
}

TEST(ScreenSvgTest, BlinkingTextBlinksAndPlainTextDoesNot) {
  console::Screen screen;
  screen.setColor(14, 1);
  screen.clearScreen();
  // 30 is 14 + 16: the 16 makes the text blink, and the fill must still be that of colour 14.
  write(screen, 8, 10, 30, 1, "Incorrect version");
  write(screen, 9, 10, 14, 1, "steady");
  const Document document = parse(screenToSvg(screen));
  ASSERT_TRUE(document.wellFormed) << document.problem;
  const std::optional<Glyph> blinking = glyphAt(document, 8, 10);
  ASSERT_TRUE(blinking.has_value());
  EXPECT_TRUE(blinking->blinking);
  EXPECT_EQ(blinking->fill, "#FFFF55");
  const std::optional<Glyph> steady = glyphAt(document, 9, 10);
  ASSERT_TRUE(steady.has_value());
  EXPECT_FALSE(steady->blinking);
  // The blink bit does not brighten the background.
  EXPECT_EQ(rectAt(document, "bg", 8, 10)->attributes.at("fill"), "#0000AA");
}

TEST(ScreenSvgTest, CursorIsAnUnderlineInItsCell) {
  struct Case {
    int row, column;
  };
  // Includes the first and last cell of the screen, where a cursor placed one cell off would fall
  // outside the picture.
  for (const Case c : {Case{1, 1}, Case{23, 1}, Case{8, 10}, Case{25, 80}}) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    console::Screen screen;
    screen.setColor(13, 1);
    screen.moveCursor(c.row, c.column);
    const Document document = parse(screenToSvg(screen));
    const std::vector<const Element*> cursors = document.rects("cursor");
    ASSERT_EQ(cursors.size(), 1u);
    const Element& cursor = *cursors.front();
    EXPECT_EQ(number(cursor, "x"), (c.column - 1) * kCellWidth);
    EXPECT_EQ(number(cursor, "width"), kCellWidth);
    // In the bottom part of its own cell.
    EXPECT_GT(number(cursor, "y"), (c.row - 1) * kCellHeight + kCellHeight / 2);
    // For row 25 this limit is the picture's height, so the underline may touch the bottom edge
    // but not cross it.
    EXPECT_LE(number(cursor, "y") + number(cursor, "height"), c.row * kCellHeight);
    // With false as the second argument the same screen must be drawn without any cursor rect.
    EXPECT_TRUE(parse(screenToSvg(screen, false)).rects("cursor").empty());
  }
}

}  // namespace
}  // namespace tools
