#include "pathtime/platform.hpp"

namespace pathtime {

std::string_view usageExamples() {
  return "  pathtime.exe --stats\n"
         "  pathtime.exe --json --repeat=1000 > times.json\n"
         "  pathtime.exe --repeat=1000 --compare=times.json   faster than then?\n"
         "  pathtime.exe --json > run.json   its \"seed\" is this run's, say 45296.27\n"
         "  pathtime.exe --seed=45296.27     that run's dungeon and searches again\n"
         "  pathtime.exe > screen.txt        the final screen as text\n";
}

// The manual page comes as text beside the program.
std::string_view manualPageName() { return "pathtime.txt"; }

}  // namespace pathtime
