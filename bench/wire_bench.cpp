// Bytes on the wire: both programs run in a real 80 x 25 pseudo-terminal
// under each TERM, and the bytes they send are counted per step:
//   startup  start-up through the name prompt (sheetfix, nothing typed yet)
//   sheet    the sheet drawn over the prompt (after "HERO" and Enter; the
//            echo of the name is not counted)
//   str12    one "str 12" round (after its Enter; the echo is not counted)
//   error    an unknown stat typed: the line cleared and the message shown
//   whole    pathtime from start to exit
// Bytes repeat from run to run for sheetfix; pathtime's busy frames depend
// on timing, so its figure varies by a few bytes.
//
// Ceilings (a run over one is reported as an error):
//   xterm-256color: startup 100, sheet 1170, str12 31, error 36, whole 2150
//   tmux-256color:  startup 2193, sheet 1170, str12 31, error 43, whole 3150
//   vt100:          startup 60, sheet 967, str12 17, error 36, whole 2150
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pseudo_terminal.hpp"

namespace {

struct Ceilings {
  std::size_t startup;
  std::size_t sheet;
  std::size_t str12;
  std::size_t error;
  std::size_t whole;
};

std::optional<Ceilings> ceilingsFor(const std::string& term) {
  if (term == "xterm-256color") return Ceilings{100, 1170, 31, 36, 2150};
  if (term == "tmux-256color") return Ceilings{2193, 1170, 31, 43, 3150};
  if (term == "vt100") return Ceilings{60, 967, 17, 36, 2150};
  return std::nullopt;
}

// One program on its own pseudo-terminal, its output counted.
class PseudoTerminalRun {
 public:
  PseudoTerminalRun(const std::string& program, const std::string& term,
                    const std::string& directory) {
    test_support::Launch launch(program);
    launch.folder = directory;
    launch.unset = {"NO_COLOR"};
    launch.set = {{"TERM", term}, {"LC_ALL", "C.UTF-8"}};
    started_ = terminal_.start(launch);
  }

  bool started() const { return started_; }

  // Bytes read until the program sits in its wait for a key with nothing
  // more to send; nullopt if it ended or hung instead.
  std::optional<std::size_t> untilWaiting() {
    std::size_t total = 0;
    int quiet = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const long n = terminal_.drain(50);
      if (n < 0) return std::nullopt;
      total += static_cast<std::size_t>(n);
      quiet = n == 0 ? quiet + 1 : 0;
      if (quiet == 0) continue;
      const Place place = where();
      // Where the kernel does not say, half a second of silence stands in.
      if (place == Place::Waiting || (place == Place::Unknown && quiet >= 10)) {
        const long rest = terminal_.drain(0);
        if (rest < 0) return std::nullopt;
        if (rest == 0) return total;
        total += static_cast<std::size_t>(rest);
        quiet = 0;
      }
    }
    return std::nullopt;
  }

  // Bytes read until the terminal closes, and the exit status.
  std::optional<std::size_t> untilExit(int& status) {
    const std::size_t before = terminal_.output().size();
    if (!terminal_.readToEnd(20000)) return std::nullopt;  // hung
    status = terminal_.reap().value_or(-1);
    return terminal_.output().size() - before;
  }

  void type(const std::string& keys) {
    // One key at a time, as typed, each followed by its echo.
    for (char key : keys) {
      if (!terminal_.type(std::string_view(&key, 1))) return;
      untilWaiting();
    }
  }

  void press(char key) { terminal_.type(std::string_view(&key, 1)); }

 private:
  enum class Place { Waiting, Busy, Unknown };

  // Whether the program sits in its wait for input, by the kernel's word.
  Place where() const {
    std::ifstream wchan("/proc/" + std::to_string(terminal_.child()) + "/wchan");
    std::string name;
    wchan >> name;
    if (name.empty() || name == "0") return Place::Unknown;
    const bool waiting =
        name.find("poll") != std::string::npos || name.find("select") != std::string::npos ||
        name.find("tty_read") != std::string::npos || name.find("wait_woken") != std::string::npos;
    return waiting ? Place::Waiting : Place::Busy;
  }

  test_support::PseudoTerminal terminal_;
  bool started_ = false;
};

std::string binary(const char* name) { return std::string(SPT_BIN_DIR) + "/" + name; }

void reportOver(benchmark::State& state, const char* figure, std::size_t bytes, std::size_t ceiling,
                std::string& errors) {
  state.counters[figure] = static_cast<double>(bytes);
  if (bytes > ceiling) {
    errors += std::string(errors.empty() ? "" : ", ") + figure + " " + std::to_string(bytes) +
              " > " + std::to_string(ceiling);
  }
}

void BM_SheetfixBytes(benchmark::State& state, const char* term) {
  const std::string program = binary("sheetfix");
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError("sheetfix is not built");
    return;
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("wire_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::filesystem::path(SPT_SOURCE_DIR) / "examples" / "HERO.vok",
                             folder / "HERO.vok",
                             std::filesystem::copy_options::overwrite_existing);
  std::size_t startup = 0;
  std::size_t sheet = 0;
  std::size_t str12 = 0;
  std::size_t error = 0;
  bool ok = true;
  for (auto _ : state) {
    PseudoTerminalRun run(program, term, folder.string());
    if (!run.started()) {
      ok = false;
      break;
    }
    const auto first = run.untilWaiting();
    run.type("HERO");
    run.press('\r');
    const auto second = run.untilWaiting();
    run.type("str 12");
    run.press('\r');
    const auto third = run.untilWaiting();
    run.type("bogus 1");
    run.press('\r');
    const auto fourth = run.untilWaiting();
    run.press('\r');
    int status = 0;
    run.untilExit(status);
    if (!first || !second || !third || !fourth) {
      ok = false;
      break;
    }
    startup = *first;
    sheet = *second;
    str12 = *third;
    error = *fourth;
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    state.SkipWithError("sheetfix did not reach its prompts in a pseudo-terminal");
    return;
  }
  std::string errors;
  const Ceilings none{SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
  const Ceilings ceilings = ceilingsFor(term).value_or(none);
  reportOver(state, "startup", startup, ceilings.startup, errors);
  reportOver(state, "sheet", sheet, ceilings.sheet, errors);
  reportOver(state, "str12", str12, ceilings.str12, errors);
  reportOver(state, "error", error, ceilings.error, errors);
  if (!errors.empty()) state.SkipWithError(("over the ceiling: " + errors).c_str());
}

void BM_PathtimeBytes(benchmark::State& state, const char* term) {
  const std::string program = binary("pathtime");
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError("pathtime is not built");
    return;
  }
  std::size_t whole = 0;
  for (auto _ : state) {
    PseudoTerminalRun run(program, term, std::filesystem::temp_directory_path().string());
    int status = 0;
    const auto bytes = run.started() ? run.untilExit(status) : std::nullopt;
    if (!bytes || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("pathtime did not run to its end in a pseudo-terminal");
      return;
    }
    whole = *bytes;
  }
  std::string errors;
  const auto ceilings = ceilingsFor(term);
  reportOver(state, "whole", whole, ceilings ? ceilings->whole : SIZE_MAX, errors);
  if (!errors.empty()) state.SkipWithError(("over the ceiling: " + errors).c_str());
}

#define WIRE_BENCHMARKS(name, term)                                                              \
  BENCHMARK_CAPTURE(BM_SheetfixBytes, name, term)->Iterations(1)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_PathtimeBytes, name, term)->Iterations(1)->Unit(benchmark::kMillisecond)

WIRE_BENCHMARKS(xterm_256color, "xterm-256color");
WIRE_BENCHMARKS(xterm, "xterm");
WIRE_BENCHMARKS(tmux_256color, "tmux-256color");
WIRE_BENCHMARKS(linux_console, "linux");
WIRE_BENCHMARKS(vt100, "vt100");
WIRE_BENCHMARKS(cons25, "cons25");
WIRE_BENCHMARKS(ansi, "ansi");
WIRE_BENCHMARKS(vt52, "vt52");
WIRE_BENCHMARKS(dumb, "dumb");

}  // namespace
