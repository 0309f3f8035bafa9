/*
 * Tests how a terminal's description becomes a Capabilities profile. Entries of the system's
 * database are compared with the profiles in test_support; a hand-made ANSI entry is then altered
 * case by case to see which fields of the profile follow; the last tests cover the colour setting,
 * the built-in profile and the fallback to it. Expansion goes through the terminal library where
 * there is one, and the tests that need it skip otherwise. The fallback test changes TERMINFO for
 * the process and puts it back at its end.
 */
#include "console/screen/capabilities.hpp"
#include "console/platform/terminfo.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "virtual_terminal.hpp"

namespace console {
namespace {

// The entries this system ships are read as the profiles the renderer's
// tests use; an entry the machine lacks is left out, and a machine without
// the database skips.
TEST(CapabilitiesTest, TerminalDatabaseEntriesGiveTheirProfiles) {
  // Counts the entries found, so that the test skips only when not one could be compared.
  int read = 0;
  for (const auto& profile : test_support::namedProfiles()) {
    // This profile stands for a setting and not for a terminal, so there is no entry to look up.
    if (std::string(profile.name) == "NO_COLOR") continue;
    SCOPED_TRACE(profile.name);
    const auto found = readTerminalDatabase(profile.name);
    if (!found) continue;
    ++read;
    EXPECT_EQ(*found, profile.capabilities);
  }
  if (read == 0) GTEST_SKIP() << "no terminal database";
}

// An entry that spells everything the ANSI way, as stored (with %
// parameters and delays).
TerminalEntry ansiEntry() {
  TerminalEntry entry;
  // %i adds one to the row and column, which count from 0: cup for row 2, column 9 gives ESC
  // [3;10H. A $<5> is a delay and no part of the text sent. setaf has three ranges: colour 3 gives
  // 33, colour 10 gives 92 (10 - 8 after the 9), and colour 200 gives 38;5;200.
  entry.strings = {
      {"cup", "\x1b[%i%p1%d;%p2%dH$<5>"},
      {"hpa", "\x1b[%i%p1%dG"},
      {"vpa", "\x1b[%i%p1%dd"},
      {"cuf", "\x1b[%p1%dC"},
      {"cub", "\x1b[%p1%dD"},
      {"cuu", "\x1b[%p1%dA"},
      {"cud", "\x1b[%p1%dB"},
      {"cuf1", "\x1b[C"},
      {"cub1", "\b"},
      {"cuu1", "\x1b[A"},
      {"cud1", "\n"},
      {"el", "\x1b[K$<3>"},
      {"ech", "\x1b[%p1%dX"},
      {"clear", "\x1b[H\x1b[2J"},
      {"setaf", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"},
      {"setab", "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"},
      {"bold", "\x1b[1m"},
      {"blink", "\x1b[5m$<2>"},
      {"sgr0", "\x1b(B\x1b[m"},
      {"rmam", "\x1b[?7l"},
      {"smam", "\x1b[?7h"},
      {"cnorm", "\x1b[?12l\x1b[?25h"},
      {"ich", "\x1b[%p1%d@"},
  };
  entry.flags = {"am", "xenl", "bce"};
  entry.numbers = {{"colors", 256}};
  return entry;
}

// Each capability compared with its ANSI form through the library's own
// expansion: where they agree the profile keeps the ANSI forms, where they
// differ it holds the entry's strings, each as tiparm gives it.
TEST(CapabilitiesTest, EntryStringsAreKeptWhereTheyDifferFromTheAnsiForm) {
  const auto expand = databaseExpander();
  if (!expand) GTEST_SKIP() << "no terminal database library";
  struct Case {
    const char* what;
    std::function<void(TerminalEntry&)> change;
    std::function<void(Capabilities&)> expected;  // from the ANSI profile
  };
  // Each case edits a fresh ANSI entry and, beside it, the ANSI profile, so a case lists only what
  // its change should bring about. A field left out of the second function is thereby expected to
  // stay as it was.
  const Case cases[] = {
      {"all ANSI", [](TerminalEntry&) {}, [](Capabilities&) {}},
      {"a column address of its own", [](TerminalEntry& e) { e.strings["hpa"] = "\x1b[%i%p1%d`"; },
       [](Capabilities& c) { c.own.columnAddress = test_support::numbered(80, "`"); }},
      {"cursor addressing by bytes",
       [](TerminalEntry& e) { e.strings["cup"] = "\x1bY%p1%' '%+%c%p2%' '%+%c"; },
       [](Capabilities& c) {
         // The entry adds a blank's code, 32, to row and column and sends each as one byte: row 0,
         // column 0 gives two blanks after ESC Y, and row 24, column 79 gives '8' and 'o'. The
         // table runs row by row, so the loops must nest this way.
         for (int row = 0; row < 25; ++row)
           for (int column = 0; column < 80; ++column)
             c.own.cursorAddress.push_back(std::string("\x1bY") + static_cast<char>(32 + row) +
                                           static_cast<char>(32 + column));
       }},
      {"a column address that gives nothing past column 40",
       [](TerminalEntry& e) { e.strings["hpa"] = "%?%p1%{40}%<%t\x1b[%i%p1%dG%;"; },
       [](Capabilities& c) { c.columnAddress = false; }},
      {"cursor addressing that gives nothing for the last rows",
       [](TerminalEntry& e) { e.strings["cup"] = "%?%p1%{20}%<%t\x1b[%i%p1%d;%p2%dH%;"; },
       [](Capabilities& c) { c.cursorAddressing = false; }},
      {"moves by count of its own, to the last column and row",
       [](TerminalEntry& e) {
         e.strings["cuf"] = "\x1b[%p1%da";
         e.strings["cuu"] = "\x1b[%p1%dk";
       },
       [](Capabilities& c) {
         // The longest moves on a screen of 80 by 25 are 79 columns and 24 rows.
         c.own.right = test_support::numbered(79, "a");
         c.own.up = test_support::numbered(24, "k");
       }},
      {"no row address", [](TerminalEntry& e) { e.strings.erase("vpa"); },
       [](Capabilities& c) { c.rowAddress = false; }},
      {"one-step moves only",
       [](TerminalEntry& e) {
         for (const char* name : {"cuf", "cub", "cuu", "cud"}) e.strings.erase(name);
         // Split in two because D is a hex digit: written together, the escape would swallow it.
         // The B below needs the same.
         e.strings["cub1"] =
             "\x1b"
             "D";
         e.strings["cud1"] =
             "\x1b"
             "B";
       },
       [](Capabilities& c) {
         // Without the moves by count, all four directions hold just their one-step string, even
         // right and up, whose strings the case left alone.
         c.own.right = {"\x1b[C"};
         c.own.left = {
             "\x1b"
             "D"};
         c.own.up = {"\x1b[A"};
         c.own.down = {
             "\x1b"
             "B"};
         // cub1 and cud1 are no longer the plain backspace and line feed.
         c.backspace = c.lineFeed = false;
       }},
      {"erasures of its own",
       [](TerminalEntry& e) {
         e.strings["el"] =
             "\x1b"
             "K";
         e.strings["clear"] = "\x1b[H\x1b[J$<50>";
         e.strings["ech"] = "\x1b[%p1%dx";
       },
       [](Capabilities& c) {
         c.own.eraseLine =
             "\x1b"
             "K";
         // The entry's $<50> delay is gone from the expected string.
         c.own.clear = "\x1b[H\x1b[J";
         c.own.eraseCharacters = test_support::numbered(80, "x");
       }},
      {"colours by number only",
       [](TerminalEntry& e) {
         // Colour 1 now comes out as 38;5;1 and not as 31, yet the expected profile is still the
         // ANSI one.
         e.strings["setaf"] = "\x1b[38;5;%p1%dm";
         e.strings["setab"] = "\x1b[48;5;%p1%dm";
       },
       [](Capabilities&) {}},
      {"text-mode colours, reset with font 10",
       [](TerminalEntry& e) {
         e.strings.erase("setaf");
         e.strings.erase("setab");
         e.strings["setf"] = "\x1b[3%p1%dm";
         e.strings["setb"] = "\x1b[4%p1%dm";
         e.strings["sgr0"] = "\x1b[0;10m";
         e.numbers["colors"] = 8;
       },
       [](Capabilities& c) {
         // Blue is 1 in text mode, 4 in SGR: the table goes by SGR number.
         c.colours = 8;
         c.partialResets = false;
         // The position is the SGR number and the value the text-mode one: place 1 (red) holds 4,
         // place 4 (blue) holds 1, while 0, 2, 5 and 7 are the same in both.
         for (int colour : {0, 4, 2, 6, 1, 5, 3, 7}) {
           c.own.foreground.push_back("\x1b[3" + std::to_string(colour) + "m");
           c.own.background.push_back("\x1b[4" + std::to_string(colour) + "m");
         }
         c.own.reset = "\x1b[0;10m";
         // Bold and blink are expected as strings here although the entry did not change them:
         // beside a reset of its own, the profile holds them too.
         c.own.bold = "\x1b[1m";
         c.own.blink = "\x1b[5m";
       }},
      {"no reset, so no attributes, own colours or not",
       [](TerminalEntry& e) {
         e.strings.erase("sgr0");
         e.strings["setaf"] = "\x1b[3%p1%d;1m";
       },
       [](Capabilities& c) {
         // Without a reset nothing switched on could be ended, so the differing setaf leaves no
         // table behind either.
         c.colours = 0;
         c.bold = c.blink = c.partialResets = false;
       }},
      {"auto-wrap that stays on and scrolls at the last cell",
       [](TerminalEntry& e) {
         e.strings.erase("rmam");
         e.flags.erase("xenl");
         e.strings["cnorm"] = "\x1b[=0C";
       },
       [](Capabilities& c) {
         // Only rmam was removed, but both strings are expected empty: switching wrap on is of no
         // use where it cannot be switched off.
         c.wrapOff = c.wrapOn = "";
         c.marginGlitch = false;
         c.cursorNormal = "\x1b[=0C";
         // The entry's ich, expanded for one character.
         c.insertCharacter = "\x1b[1@";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalEntry entry = ansiEntry();
    c.change(entry);
    Capabilities expected;
    c.expected(expected);
    EXPECT_EQ(capabilitiesFromEntry(entry, *expand), expected);
  }
  // The tables are tiparm's strings, value by value.
  TerminalEntry entry = ansiEntry();
  // Adds 40 to row and column, so the first cell gives "((", as '(' is code 40.
  entry.strings["cup"] = "\x1b=%p1%{40}%+%c%p2%{40}%+%c$<2>";
  const Capabilities found = capabilitiesFromEntry(entry, *expand);
  // An assertion that ends the test, as the lines below index into the table.
  ASSERT_EQ(found.own.cursorAddress.size(), 2000u);
  // Cell (2, 9) is at 2 * 80 + 9 = 169. The string expanded here lacks the $<2>, so the table must
  // lack it too.
  EXPECT_EQ(found.own.cursorAddress[2 * 80 + 9], (*expand)("\x1b=%p1%{40}%+%c%p2%{40}%+%c", 2, 9));
  EXPECT_EQ(found.own.cursorAddress[0], "\x1b=((");
}

TEST(CapabilitiesTest, NoColourSetAndNotEmptyDropsColoursOnly) {
  const Capabilities builtIn = Capabilities::builtIn();
  // A null and an empty second argument both leave the colours alone; "1" takes them away.
  EXPECT_EQ(detectCapabilities(nullptr, nullptr), builtIn);
  EXPECT_EQ(detectCapabilities(nullptr, ""), builtIn);
  const Capabilities plain = detectCapabilities(nullptr, "1");
  EXPECT_EQ(plain.colours, 0);
  EXPECT_EQ(plain, withoutColours(builtIn));
  EXPECT_TRUE(plain.blink);
  EXPECT_TRUE(plain.cursorAddressing);
}

TEST(CapabilitiesTest, BuiltInProfileIsConservative) {
  const Capabilities builtIn = Capabilities::builtIn();
  EXPECT_TRUE(builtIn.cursorAddressing);
  EXPECT_EQ(builtIn.colours, 8);
  EXPECT_TRUE(builtIn.bold);
  EXPECT_FALSE(builtIn.backColourErase);
  EXPECT_FALSE(builtIn.eraseCharacters);
  EXPECT_FALSE(builtIn.partialResets);
}

#if !defined(_WIN32)
// A TERM that names nothing, an empty one, or an entry that is damaged:
// the built-in profile, never a crash.
TEST(CapabilitiesTest, UnreadableEntriesFallBackToTheBuiltInProfile) {
  // The process id keeps runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("capabilities_test_" + std::to_string(getpid()));
  // Terminfo folders are named by an entry's first letter or by its hex code, 7a for z, depending
  // on the system's library; the damaged entry goes into both.
  for (const char* letter : {"z", "7a"}) {
    std::filesystem::create_directories(folder / letter);
    std::ofstream(folder / letter / "zz-damaged", std::ios::binary)
        << "\x1a\x01 not a compiled entry";
  }
  const char* old = getenv("TERMINFO");
  // Copied, since the setenv below may invalidate what getenv returned; afterwards old only tells
  // whether the variable was set.
  const std::string saved = old != nullptr ? old : "";
  setenv("TERMINFO", folder.c_str(), 1);
  // The folder is read: a good entry copied there under a new name is found.
  for (const char* system : {"/lib/terminfo/x/xterm", "/usr/share/terminfo/x/xterm"}) {
    if (!std::filesystem::exists(system)) continue;
    std::filesystem::copy_file(system, folder / "z" / "zz-copied");
    const auto copied = readTerminalDatabase("zz-copied");
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->colours, 8);
    break;
  }
  // In turn: no such entry, a damaged one, a path in place of a name, and an empty name.
  for (const char* term : {"no-such-terminal-anywhere", "zz-damaged", "../../etc/passwd", ""}) {
    SCOPED_TRACE(term);
    EXPECT_FALSE(readTerminalDatabase(term).has_value());
    EXPECT_EQ(detectCapabilities(term, nullptr), Capabilities::builtIn());
  }
  if (old != nullptr) {
    setenv("TERMINFO", saved.c_str(), 1);
  } else {
    // An empty TERMINFO is not the same as none, so one that was unset is removed.
    unsetenv("TERMINFO");
  }
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace console
