/*
 * Runs the two programs on scripted input in memory and turns a screen of each into an SVG
 * picture. One run reads no lines and yields the console's final screen; the other edits a
 * character file written beforehand and yields the screen at its last wait for input. An
 * unexpected exit status throws, so a failed run gives no picture.
 */
#include "tools/screenshots.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "pathtime/main_flow.hpp"
#include "sheetfix/main_flow.hpp"
#include "sheetfix/record/character_file.hpp"
#include "tools/screen_svg.hpp"

namespace tools {
namespace {

// Keeps a copy of the screen each time the program waits for a line.
class ScreenKeeper : public console::Output {
 public:
  void show(const console::Screen& screen, console::Moment moment) override {
    // Stores a copy, so that what the program draws later does not alter the kept screens.
    if (moment == console::Moment::LineWait) lineWaits.push_back(screen);
  }
  void bell() override {}

  std::vector<console::Screen> lineWaits;
};

sheetfix::CharacterRecord sampleCharacter() {
  sheetfix::CharacterRecord record;
  record.version = sheetfix::kVersion;
  record.Name = "John Smith";
  record.Time = 812.0f;
  record.Str = 14;
  record.Dex = 12;
  record.Con = 16;
  record.RR = 9;
  record.MR = 11;
  record.Int = 13;
  record.Hitmax = 40;
  record.Hits = 33;
  record.Experience = 12500;
  record.Pmut = 3;
  record.Mmut = 7;
  return record;
}

// Runs in `folder` and comes back, however the body ends.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() {
    // The overload with an error code does not throw, which matters in a destructor that may run
    // while another exception is passing.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace

console::Screen pathtimeScreen() {
  console::Console console("PATHTIME",
                           std::make_unique<console::LineScript>(std::vector<std::string>{}),
                           std::make_unique<ScreenKeeper>());
  // 43200 seconds is 12 hours, so noon. The clock must be set before run().
  console.setClock([] { return 43200.0f; });
  const int status = console.run([](console::Console& c) { pathtime::RunPathTime(c); });
  if (status != console::kExitNormal) {
    throw std::runtime_error("pathtime ended with status " + std::to_string(status));
  }
  return console.screen();
}

console::Screen sheetfixScreen(const std::filesystem::path& folder) {
  const std::vector<std::uint8_t> bytes = sheetfix::writeCharacter(sampleCharacter());
  {
    std::ofstream file(folder / "HERO.vok", std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write the sample character file");
  }
  auto keeper = std::make_unique<ScreenKeeper>();
  // Moving the unique_ptr leaves the object where it is, so this reference still reaches the
  // keeper once the console owns it.
  ScreenKeeper& screens = *keeper;
  console::Console console(
      "SHEETFIX",
      std::make_unique<console::LineScript>(std::vector<std::string>{"HERO", "dex 25", "pmut 11"}),
      std::move(keeper));
  int status = 0;
  {
    // The inner scope restores the current directory before the result is checked.
    InFolder inFolder(folder);
    status = console.run([](console::Console& c) { sheetfix::runEditor(c); });
  }
  // Waits: the name prompt, the sheet as loaded, after 'dex 25', after
  // 'pmut 11'; then the end of input saves.
  if (status != console::kExitNormal || screens.lineWaits.size() != 4) {
    throw std::runtime_error("sheetfix ended with status " + std::to_string(status) + " after " +
                             std::to_string(screens.lineWaits.size()) + " line waits");
  }
  return screens.lineWaits.back();
}

std::vector<Picture> documentationPictures() {
  // mkdtemp replaces the X's in place, so it needs a writable string, and `folder` can only be
  // built from it afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "screenshots.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  const std::filesystem::path folder(pattern);
  std::vector<Picture> pictures;
  try {
    pictures.push_back({"sheetfix.svg", screenToSvg(sheetfixScreen(folder))});
    pictures.push_back({"pathtime.svg", screenToSvg(pathtimeScreen())});
  } catch (...) {
    // Removes the folder on failure too, then passes the same exception on.
    std::filesystem::remove_all(folder);
    throw;
  }
  std::filesystem::remove_all(folder);
  return pictures;
}

}  // namespace tools
