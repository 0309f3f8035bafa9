/*
 * Puts together the text of --help from a fixed description, the platform's examples and manual
 * page name, and a table of exit statuses. The description is the same on each platform; what
 * differs comes from usageExamples and manualPageName, so this code needs no platform checks. An
 * option's wording here is plain text, not derived from the option table or from kMaxRepetitions,
 * so a changed option or limit has to be changed here as well.
 */
#include "pathtime/usage.hpp"

#include <string>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "pathtime/platform.hpp"

namespace pathtime {
namespace {

// What --help says before its examples.
constexpr std::string_view kDescription =
    "Usage: pathtime [OPTION]...\n"
    "Time 30 flood-fill path searches over a random dungeon.\n"
    "\n"
    "      --seed=SECONDS  seed from SECONDS, a clock reading from 0 to below\n"
    "                        86400 (such as 43200.5 or 4.32e4), not from the\n"
    "                        clock: the same SECONDS gives the same dungeon and\n"
    "                        searches\n"
    "      --repeat=N      run the 30 searches N times (1 to 100000) on the same\n"
    "                        dungeon; the line gives the average of them all\n"
    "      --warmup=N      run them N times (0 to 100000) first and leave those\n"
    "                        times out\n"
    "      --stats         time each search alone on a fine clock and show min,\n"
    "                        median, mean, max and sd on row 23\n"
    "      --compare=FILE  compare the times with those of FILE, an earlier\n"
    "                        --json document: the ratio with its 95% interval,\n"
    "                        the p-value and faster, slower or no difference\n"
    "      --json          no screen: the seed, the dungeon, every search with\n"
    "                        its time in nanoseconds, and their statistics as one\n"
    "                        JSON document on standard output\n"
    "      --help          show this text and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Build one random dungeon, draw it, time 30 path searches that write\n"
    "their step counts (1-9, then : ; < = > ? @ A B C D for 10-20) over the\n"
    "picture, and print the average time of one search:\n"
    "  Time to do one path-search:0.000\n"
    "The clock steps in hundredths of a second and a search takes tens of\n"
    "microseconds, so the line reads 0.000 on today's machines; --stats and\n"
    "--json time each search on a monotonic clock in nanoseconds. It reads no\n"
    "keys and writes no files.\n";

// Between the examples and the manual page.
constexpr console::ExitStatusMeaning kExitStatuses[] = {
    {console::kExitNormal, "done"},          {console::kExitFatal, "fatal error or bad argument"},
    {console::kExitHangup, "terminal gone"}, {console::kExitBreak, "Ctrl+C"},
    {console::kExitTerminated, "SIGTERM"},
};

}  // namespace

// Gives out the same table that usage() turns into text, so the two agree on each status. The
// array has static storage, and the span stays valid for the whole run.
std::span<const console::ExitStatusMeaning> exitStatuses() { return kExitStatuses; }

std::string_view usage() {
  // Built on the first call and kept, because the function returns a view: a local string would be
  // gone by the time the caller read it. Later calls return the same text without building it
  // again.
  static const std::string text = console::helpText(
      kDescription, usageExamples(), console::exitStatusText(kExitStatuses), manualPageName());
  return text;
}

}  // namespace pathtime
