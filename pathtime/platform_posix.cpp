#include "pathtime/platform.hpp"

namespace pathtime {

std::string_view usageExamples() {
  return "  pathtime --stats\n"
         "  pathtime --json --repeat=1000 | jq .stats\n"
         "  pathtime --json | jq .seed        the seed of this run, say 45296.27\n"
         "  pathtime --seed=45296.27          that run's dungeon and searches again\n"
         "  pathtime --json --repeat=200 > a.json\n"
         "  pathtime --repeat=200 --compare=a.json   faster or slower than then?\n"
         "  pathtime | tail -n 2              the final screen's last lines as text\n";
}

std::string_view manualPageName() { return "pathtime(1)"; }

}  // namespace pathtime
