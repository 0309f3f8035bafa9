// A rollback copy that does not fit its file is set aside under a name of
// its own, never over another file: where the system cannot say whether
// that name is taken, the run stops and says why, and what is there stays.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_harness.hpp"
#include "tests/sheetfix/temp_folder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::readBytes;
using test_support::writeBytes;

bool straceWorks() {
  int status = -1;
  e2e::runShell("strace -o /dev/null true 2>/dev/null", &status);
  return status == 0;
}

TEST(SetAside, ANameThatCannotBeLookedAtIsNeverTakenOver) {
  if (!straceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  test_support::TempFolder folder;
  const std::string examples = std::string(SPT_SOURCE_DIR) + "/examples/";
  const std::string run = "cd '" + folder.path() + "' && ";
  const std::string apply = e2e::binPath("sheetfix") + " --apply doc.json HERO";
  const std::string aside = folder / ".HERO.vok.rollback-not-applied";
  const Bytes older(40, 'a');
  // An in-place save killed as it writes the file leaves its rollback
  // copy; then another character takes the file's place.
  const auto arrange = [&] {
    e2e::runShell("rm -f '" + folder.path() + "'/* '" + folder.path() + "'/.[!.]*");
    writeBytes(folder / "HERO.vok", readBytes(examples + "HERO.vok"));
    ASSERT_EQ(::link((folder / "HERO.vok").c_str(), (folder / "LINK.vok").c_str()), 0);
    writeBytes(folder / "doc.json", Bytes{'{', '"', 'D', 'e', 'x', '"', ':', '3', '0', '}'});
    e2e::runShell(
        run + "strace -o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=SIGKILL:when=2 " +
        apply + " 2>/dev/null");
    ASSERT_TRUE(test_support::exists(folder / ".HERO.vok.rollback"));
    ::unlink((folder / "HERO.vok").c_str());
    ::unlink((folder / "LINK.vok").c_str());
    writeBytes(folder / "HERO.vok", readBytes(examples + "VETERAN.vok"));
    writeBytes(aside, older);
  };
  arrange();
  e2e::runShell(run + "strace -s 4096 -o '" + (folder / "..trace") + "' -e trace=newfstatat " +
                apply + " 2>/dev/null");
  std::istringstream trace(e2e::readWholeFile(folder / "..trace"));
  std::vector<int> looks;  // the calls that look at the set-aside name
  int number = 0;
  for (std::string line; std::getline(trace, line);) {
    if (!line.starts_with("newfstatat(")) continue;
    ++number;
    if (line.find("rollback-not-applied\"") != std::string::npos) looks.push_back(number);
  }
  ASSERT_FALSE(looks.empty());
  for (const int look : looks) {
    SCOPED_TRACE("newfstatat #" + std::to_string(look));
    arrange();
    int status = -1;
    const std::string err = e2e::runShell(
        run + "strace -o /dev/null -e trace=newfstatat -e inject=newfstatat:error=EIO:when=" +
            std::to_string(look) + " " + apply + " 2>&1 >/dev/null",
        &status);
    EXPECT_EQ(readBytes(aside), older);
    if (status != 0) {
      EXPECT_NE(err.find(std::strerror(EIO)), std::string::npos) << err;
    }
  }
}

}  // namespace
