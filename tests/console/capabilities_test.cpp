#include "console/capabilities.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include "virtual_terminal.hpp"

namespace console {
namespace {

// The entries this system ships are read as the profiles the renderer's
// tests use; a machine without the database skips.
TEST(CapabilitiesTest, TerminalDatabaseEntriesGiveTheirProfiles) {
  for (const auto& profile : test_support::namedProfiles()) {
    if (std::string(profile.name) == "NO_COLOR") continue;
    SCOPED_TRACE(profile.name);
    const auto found = readTerminalDatabase(profile.name);
    if (!found) GTEST_SKIP() << "no terminal database entry for " << profile.name;
    EXPECT_EQ(*found, profile.capabilities);
  }
}

TEST(CapabilitiesTest, NoColourSetAndNotEmptyDropsColoursOnly) {
  const Capabilities builtIn = Capabilities::builtIn();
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
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("capabilities_test_" + std::to_string(getpid()));
  for (const char* letter : {"z", "7a"}) {
    std::filesystem::create_directories(folder / letter);
    std::ofstream(folder / letter / "zz-damaged", std::ios::binary)
        << "\x1a\x01 not a compiled entry";
  }
  const char* old = getenv("TERMINFO");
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
  for (const char* term : {"no-such-terminal-anywhere", "zz-damaged", "../../etc/passwd", ""}) {
    SCOPED_TRACE(term);
    EXPECT_FALSE(readTerminalDatabase(term).has_value());
    EXPECT_EQ(detectCapabilities(term, nullptr), Capabilities::builtIn());
  }
  if (old != nullptr) {
    setenv("TERMINFO", saved.c_str(), 1);
  } else {
    unsetenv("TERMINFO");
  }
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace console
