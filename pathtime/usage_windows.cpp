#include "pathtime/usage.hpp"

namespace pathtime {

// Command Prompt and PowerShell have neither jq nor tail, and the manual
// page comes as pathtime.txt beside the program.
constinit const PlatformUsage kPlatformUsage{
    "  pathtime.exe --stats\n"
    "  pathtime.exe --json --repeat=1000 > times.json\n"
    "  pathtime.exe --json > run.json   its \"seed\" is this run's, say 45296.27\n"
    "  pathtime.exe --seed=45296.27     that run's dungeon and searches again\n"
    "  pathtime.exe > screen.txt        the final screen as text\n",
    "pathtime.txt",
};

}  // namespace pathtime
