// The character file's load and save against a plain copy of the same
// bytes, and what one edit round sends to the terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "console/screen/renderer.hpp"
#include "sheetfix/editor/stat_commands.hpp"
#include "sheetfix/record/character_file.hpp"
#include "sheetfix/storage/save.hpp"

namespace {

using sheetfix::CharacterRecord;

// Every list at its largest count, every string `nameLength` bytes.
std::vector<std::uint8_t> largeFile(std::size_t nameLength) {
  CharacterRecord r;
  const auto text = [nameLength](char fill) { return std::string(nameLength, fill); };
  r.Name = text('N');
  r.trailerText = text('T');
  r.list1Count = sheetfix::kList1Capacity;
  r.list2Count = sheetfix::kList2Capacity;
  r.list3Count = sheetfix::kList3Capacity;
  r.list4Count = sheetfix::kList4Capacity;
  r.list5Count = sheetfix::kList5Capacity;
  for (int k = 0; k < sheetfix::kList1Capacity; ++k) r.list1Names.push_back(text('a'));
  for (int k = 0; k < sheetfix::kList2Capacity; ++k) r.list2Names.push_back(text('b'));
  for (int k = 0; k < sheetfix::kList3Capacity; ++k) r.list3Names.push_back(text('c'));
  for (int k = 0; k < sheetfix::kList4Capacity; ++k) r.list4Names.push_back(text('d'));
  r.list1Values.resize(sheetfix::kList1Capacity);
  r.list2Values.resize(sheetfix::kList2Capacity);
  r.list3Values.resize(sheetfix::kList3Capacity);
  r.list4Values.resize(sheetfix::kList4Capacity);
  r.list5Values.resize(sheetfix::kList5Capacity);
  for (std::size_t k = 0; k < r.gridA.size(); ++k) r.gridA[k] = static_cast<std::int16_t>(k);
  return sheetfix::writeCharacter(r);
}

// The argument is the length of every string: 16 (a typical name), 255 (the
// longest line the editor takes) and 4096.
void BM_LoadAndSaveLargeFile(benchmark::State& state) {
  const std::vector<std::uint8_t> file = largeFile(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const CharacterRecord record = sheetfix::readCharacter(file);
    std::vector<std::uint8_t> saved = sheetfix::writeCharacter(record);
    benchmark::DoNotOptimize(saved.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadAndSaveLargeFile)->Arg(16)->Arg(255)->Arg(4096);

// The yardstick: a copy of the same bytes into a new vector.
void BM_CopyLargeFile(benchmark::State& state) {
  const std::vector<std::uint8_t> file = largeFile(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(file);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_CopyLargeFile)->Arg(16)->Arg(255)->Arg(4096);

// The same two on a real file: the editor's load (read, parse) and save
// (serialise, temporary file, fsync, rename) against a plain durable copy of
// the file (read it, write it to another file, fsync).
class FileBench {
 public:
  explicit FileBench(std::size_t nameLength) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sheetfix-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    const std::vector<std::uint8_t> bytes = largeFile(nameLength);
    source = (folder_ / "BIG.vok").string();
    copy = (folder_ / "COPY.vok").string();
    writeWhole(source, bytes);
    size = bytes.size();
  }
  ~FileBench() { std::filesystem::remove_all(folder_); }

  static void writeWhole(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0) {
      std::abort();
    }
  }

  std::string source;
  std::string copy;
  std::size_t size = 0;

 private:
  std::filesystem::path folder_;
};

void BM_LoadAndSaveFileOnDisk(benchmark::State& state) {
  FileBench bench(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    sheetfix::LoadedCharacter loaded;
    if (sheetfix::loadCharacterFile(bench.source, loaded) != sheetfix::LoadResult::Loaded ||
        sheetfix::saveCharacterFile(loaded).outcome != sheetfix::SaveOutcome::Replaced) {
      std::abort();
    }
  }
  state.counters["file_bytes"] = static_cast<double>(bench.size);
}
BENCHMARK(BM_LoadAndSaveFileOnDisk)->Arg(16)->Arg(255)->Arg(4096)->UseRealTime();

void BM_CopyFileOnDisk(benchmark::State& state) {
  FileBench bench(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::ifstream in(bench.source, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    FileBench::writeWhole(bench.copy, bytes);
  }
  state.counters["file_bytes"] = static_cast<double>(bench.size);
}
BENCHMARK(BM_CopyFileOnDisk)->Arg(16)->Arg(255)->Arg(4096)->UseRealTime();

// Peak memory of a save whose file holds 100 MB past its layout: a child
// process loads the file as the editor does and saves it, and its peak
// resident size is the figure. The load reads no more than the layout and
// the save streams the kept tail from the old file, so the peak stays near
// the idle child's, whatever the tail.
void BM_SaveWithLargeTailPeakMemory(benchmark::State& state) {
  constexpr std::size_t kTail = std::size_t{100} << 20;
  FileBench bench(16);
  {
    std::vector<std::uint8_t> bytes = largeFile(16);
    bytes.resize(bytes.size() + kTail, 0x5A);
    FileBench::writeWhole(bench.source, bytes);
  }
  double peakMegabytes = 0;
  double idleMegabytes = 0;
  const auto childPeak = [](const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
      body();
      ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      std::abort();
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  };
  for (auto _ : state) {
    idleMegabytes = childPeak([] {});
    peakMegabytes = childPeak([&] {
      sheetfix::LoadedCharacter loaded;
      if (sheetfix::loadCharacterFile(bench.source, loaded) != sheetfix::LoadResult::Loaded ||
          sheetfix::saveCharacterFile(loaded).outcome != sheetfix::SaveOutcome::Replaced) {
        std::abort();
      }
    });
  }
  state.counters["tail_mb"] = static_cast<double>(kTail >> 20);
  state.counters["peak_rss_mb"] = peakMegabytes;
  state.counters["idle_child_rss_mb"] = idleMegabytes;
}
BENCHMARK(BM_SaveWithLargeTailPeakMemory)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Renders the screen at every line wait, as the terminal does, and keeps
// the bytes of each render.
class RenderingOutput : public console::Output {
 public:
  void show(const console::Screen& screen, console::Moment moment) override {
    if (moment != console::Moment::LineWait) return;
    std::string bytes;
    renderer_.render(screen, console::TerminalSize{}, bytes);
    renders.push_back(bytes.size());
    console::Renderer fresh;
    std::string full;
    fresh.render(screen, console::TerminalSize{}, full);
    fullRedraws.push_back(full.size());
  }
  void bell() override {}

  std::vector<std::size_t> renders;
  std::vector<std::size_t> fullRedraws;

 private:
  console::Renderer renderer_;
};

// The sheet and prompt drawn and sent, one command applied, the sheet and
// prompt drawn again: edit_round_bytes is what the second frame sends.
void BM_EditRound(benchmark::State& state) {
  std::size_t round = 0;
  std::size_t full = 0;
  for (auto _ : state) {
    auto output = std::make_unique<RenderingOutput>();
    RenderingOutput* log = output.get();
    console::Console console(
        "SHEETFIX", std::make_unique<console::LineScript>(std::vector<std::string>{"dex 25", ""}),
        std::move(output));
    CharacterRecord record;
    record.Name = "Hero";
    record.Dex = 10;
    record.Pmut = 3;
    record.Mmut = 4;
    console.run([&](console::Console& c) { sheetfix::editStats(c, record); });
    round = log->renders.at(1);
    full = log->fullRedraws.at(1);
  }
  state.counters["edit_round_bytes"] = static_cast<double>(round);
  state.counters["full_redraw_bytes"] = static_cast<double>(full);
}
BENCHMARK(BM_EditRound);

}  // namespace
