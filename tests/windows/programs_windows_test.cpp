// Both programs run as Windows processes with piped standard input and
// output (under wine in CI): lines in, plain text frames out.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef SPT_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

#include "sheetfix/record/character_file.hpp"
#include "tests/windows/windows_folder.hpp"

namespace {

using windows_test::Bytes;
using windows_test::Folder;
using windows_test::readBytes;

struct ProgramRun {
  DWORD status = 0;
  std::string output;
};

// Runs `program` in `folder` with `input` on its standard input and
// `arguments` after its name, and waits (at most a minute) for it to end.
ProgramRun runProgram(const std::string& program, const std::string& input,
                      const std::filesystem::path& folder, const std::wstring& arguments = L"") {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead = nullptr;
  HANDLE inWrite = nullptr;
  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) ||
      !CreatePipe(&outRead, &outWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = outWrite;
  PROCESS_INFORMATION process{};
  const std::filesystem::path exe = std::filesystem::path(SPT_BIN_DIR) / (program + ".exe");
  std::wstring commandLine = L"\"" + exe.wstring() + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, folder.c_str(), &startup, &process)) {
    throw std::runtime_error("cannot start " + exe.string());
  }
  CloseHandle(inRead);
  CloseHandle(outWrite);
  DWORD written = 0;
  WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  CloseHandle(inWrite);

  ProgramRun run;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
    run.output.append(buffer, got);
  CloseHandle(outRead);
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << program << " did not end";
  }
  GetExitCodeProcess(process.hProcess, &run.status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return run;
}

TEST(WindowsProgramsTest, PipedSheetfixEditsASampleByteExactlyAndLeavesNothingBeside) {
  Folder folder;
  const std::filesystem::path sample =
      std::filesystem::path(SPT_SOURCE_DIR) / "examples" / "HERO.vok";
  std::filesystem::copy_file(sample, folder / "HERO.vok");
  const Bytes old = readBytes(sample);

  // What the edit must give, from the record code itself.
  sheetfix::CharacterRecord record = sheetfix::readCharacter(old);
  record.Str = 17;
  record.Name = "Tamsin";
  record.clearedOnSave = 0;
  const Bytes expected = sheetfix::overwrittenContent(sheetfix::writeCharacter(record), old);

  // CR LF line ends as a Windows program would send them.
  const ProgramRun run =
      runProgram("sheetfix", "HERO\r\nstr 17\r\nname Tamsin\r\n\r\n", folder.path());
  EXPECT_EQ(run.status, 0u) << run.output;
  EXPECT_NE(run.output.find("Enter filename to alter (.vok assumed):"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Saving HERO.vok"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "escape sequences in a text frame";
  EXPECT_EQ(readBytes(folder / "HERO.vok"), expected);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"HERO.vok"});
}

// The console closed past the save's commit point (closeprobe sends the
// close just before the save dismisses what waited for it): the file is
// saved, the run says so and ends with status 0, as a hangup there does on
// POSIX.
TEST(WindowsProgramsTest, ConsoleClosedPastTheCommitPointSaysTheFileWasSaved) {
  Folder folder;
  const std::filesystem::path sample =
      std::filesystem::path(SPT_SOURCE_DIR) / "examples" / "HERO.vok";
  std::filesystem::copy_file(sample, folder / "HERO.vok");
  const Bytes old = readBytes(sample);
  sheetfix::CharacterRecord record = sheetfix::readCharacter(old);
  record.Str = 17;
  record.clearedOnSave = 0;
  const Bytes expected = sheetfix::overwrittenContent(sheetfix::writeCharacter(record), old);

  const ProgramRun run = runProgram("closeprobe", "HERO\r\nstr 17\r\n\r\n", folder.path());
  EXPECT_EQ(run.status, 0u) << run.output;
  EXPECT_NE(run.output.find("Saving HERO.vok"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("sheetfix: HERO.vok: saved; the end (SIGTERM) came while saving and "
                            "waited for it\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(readBytes(folder / "HERO.vok"), expected);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"HERO.vok"});
}

TEST(WindowsProgramsTest, PipedSheetfixRefusesAMissingFileAndLeavesNothing) {
  Folder folder;
  const ProgramRun run = runProgram("sheetfix", "NOBODY\n", folder.path());
  EXPECT_NE(run.output.find("Doesn't exist"), std::string::npos) << run.output;
  EXPECT_TRUE(folder.entries().empty());
}

// Text printed straight to a pipe keeps its LF line ends, as the text
// frames do: a text-mode stream would make each one CR LF.
TEST(WindowsProgramsTest, PrintedTextHoldsNoCarriageReturn) {
  struct Case {
    const char* program;
    const wchar_t* arguments;
    const char* expected;  // a part of the text, so an empty run cannot pass
  };
  static const Case kCases[] = {
      {"sheetfix", L"--print HERO", "\"Name\": \"Tam\""},
      {"sheetfix", L"--help", "Usage:"},
      {"sheetfix", L"--version", "sheetfix (sheetfix-pathtime)"},
      {"sheetfix", L"--bogus", "--help' for more information."},
      {"pathtime", L"--help", "Usage:"},
      {"pathtime", L"extra", "--help' for more information."},
  };
  Folder folder;
  std::filesystem::copy_file(std::filesystem::path(SPT_SOURCE_DIR) / "examples" / "HERO.vok",
                             folder / "HERO.vok");
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.program) + " " + std::filesystem::path(c.arguments).string());
    const ProgramRun run = runProgram(c.program, "", folder.path(), c.arguments);
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    EXPECT_NE(run.output.find('\n'), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\r'), std::string::npos) << run.output;
  }
}

// A name outside ASCII given as an argument opens the same file as typing
// it does, for the editor and for --print alike.
TEST(WindowsProgramsTest, NonAsciiNameArgumentOpensTheFile) {
  Folder folder;
  const std::filesystem::path sample =
      std::filesystem::path(SPT_SOURCE_DIR) / "examples" / "HERO.vok";
  const std::filesystem::path accented = folder.path() / L"H\u00E9RO.vok";
  std::filesystem::copy_file(sample, accented);
  std::filesystem::copy_file(sample, folder / "HERO.vok");

  const ProgramRun plain = runProgram("sheetfix", "", folder.path(), L"--print HERO");
  const ProgramRun printed = runProgram("sheetfix", "", folder.path(), L"--print H\u00E9RO");
  EXPECT_EQ(printed.status, 0u) << printed.output;
  EXPECT_EQ(printed.output, plain.output);

  const Bytes old = readBytes(sample);
  sheetfix::CharacterRecord record = sheetfix::readCharacter(old);
  record.Str = 17;
  record.clearedOnSave = 0;
  const Bytes expected = sheetfix::overwrittenContent(sheetfix::writeCharacter(record), old);
  const ProgramRun edit = runProgram("sheetfix", "str 17\r\n\r\n", folder.path(), L"H\u00E9RO");
  EXPECT_EQ(edit.status, 0u) << edit.output;
  EXPECT_EQ(edit.output.find("Doesn't exist"), std::string::npos) << edit.output;
  EXPECT_EQ(readBytes(accented), expected);
  EXPECT_EQ(readBytes(folder / "HERO.vok"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            2);
}

#ifdef SPT_HAVE_JSON
// The printed record given back to --apply on standard input leaves what a
// plain load and save leaves; a refused document leaves the file as it was.
TEST(WindowsProgramsTest, ApplyOfThePrintedRecordLeavesWhatAPlainSaveLeaves) {
  Folder folder;
  const std::filesystem::path sample =
      std::filesystem::path(SPT_SOURCE_DIR) / "examples" / "VETERAN.vok";
  std::filesystem::copy_file(sample, folder / "VETERAN.vok");
  std::filesystem::copy_file(sample, folder / "PLAIN.vok");
  ASSERT_EQ(runProgram("sheetfix", "\r\n", folder.path(), L"PLAIN").status, 0u);
  const ProgramRun printed = runProgram("sheetfix", "", folder.path(), L"--print VETERAN");
  ASSERT_EQ(printed.status, 0u) << printed.output;
  const ProgramRun applied =
      runProgram("sheetfix", printed.output, folder.path(), L"--apply - VETERAN");
  EXPECT_EQ(applied.status, 0u) << applied.output;
  EXPECT_EQ(applied.output, "");
  EXPECT_EQ(readBytes(folder / "VETERAN.vok"), readBytes(folder / "PLAIN.vok"));

  const Bytes before = readBytes(folder / "VETERAN.vok");
  const ProgramRun refused =
      runProgram("sheetfix", "{\"Dex\": 70000}", folder.path(), L"--apply - VETERAN");
  EXPECT_EQ(refused.status, 1u);
  EXPECT_NE(refused.output.find("Dex: 70000 is outside -32768..32767"), std::string::npos)
      << refused.output;
  EXPECT_EQ(readBytes(folder / "VETERAN.vok"), before);
}

// --edit with a batch file as the editor, run through Command Prompt.
TEST(WindowsProgramsTest, EditRunsABatchFileEditorAndAppliesWhatItChanged) {
  Folder folder;
  const std::filesystem::path sample =
      std::filesystem::path(SPT_SOURCE_DIR) / "examples" / "HERO.vok";
  std::filesystem::copy_file(sample, folder / "HERO.vok");
  std::filesystem::copy_file(sample, folder / "APPLIED.vok");
  ASSERT_EQ(runProgram("sheetfix", "{\"Str\": 18}", folder.path(), L"--apply - APPLIED").status,
            0u);
  struct Case {
    std::string batch;
    DWORD status;
    std::string output;
  };
  const Case cases[] = {
      {"@exit /b 0\r\n", 0, "sheetfix: HERO.vok: not changed; nothing written\n"},
      {"@echo {\"Str\": 18}>%1\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    const std::filesystem::path editor = folder / "ed.bat";
    std::filesystem::remove(editor);
    {
      std::FILE* out = _wfopen(editor.c_str(), L"wb");
      ASSERT_NE(out, nullptr);
      std::fwrite(c.batch.data(), 1, c.batch.size(), out);
      std::fclose(out);
    }
    SetEnvironmentVariableW(L"VISUAL", nullptr);
    SetEnvironmentVariableW(L"EDITOR", editor.c_str());
    const ProgramRun run = runProgram("sheetfix", "", folder.path(), L"--edit HERO");
    SetEnvironmentVariableW(L"EDITOR", nullptr);
    EXPECT_EQ(run.status, c.status) << c.batch << run.output;
    EXPECT_EQ(run.output, c.output) << c.batch;
  }
  EXPECT_EQ(readBytes(folder / "HERO.vok"), readBytes(folder / "APPLIED.vok"));
}
#endif

TEST(WindowsProgramsTest, PathtimePrintsItsTimingLine) {
  Folder folder;
  const ProgramRun run = runProgram("pathtime", "", folder.path());
  EXPECT_EQ(run.status, 0u) << run.output;
  EXPECT_NE(run.output.find("Time to do one path-search:"), std::string::npos) << run.output;
  // The dungeon's walls, as the code page 437 full block in UTF-8.
  EXPECT_NE(run.output.find("\xE2\x96\x88"), std::string::npos);
  EXPECT_TRUE(folder.entries().empty());
}

// The fine clock (QueryPerformanceCounter) and the document on a Windows
// pipe: every search timed, the statistics line at the end of the frame.
// `output` without the warning of many outliers that real times may give,
// on the screen (" 2 outliers in 30 searches ...") and on standard error,
// which the runs here share with standard output.
std::string WithoutOutlierWarnings(std::string output) {
  for (std::size_t at; (at = output.find(" outlier")) != std::string::npos;) {
    const std::size_t start = output.rfind('\n', at) + 1;
    const std::size_t end = output.find('\n', at);
    output.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  }
  return output;
}

TEST(WindowsProgramsTest, PathtimeTimesEachSearchForStatsAndJson) {
  Folder folder;
  const ProgramRun stats = runProgram("pathtime", "", folder.path(), L"--stats --seed=43200.5");
  EXPECT_EQ(stats.status, 0u) << stats.output;
  const std::string statsOutput = WithoutOutlierWarnings(stats.output);
  const std::size_t line = statsOutput.rfind("\n 30 searches: min ");
  ASSERT_NE(line, std::string::npos) << stats.output;
  EXPECT_NE(statsOutput.find(", sd ", line), std::string::npos) << stats.output;
  EXPECT_EQ(statsOutput.find('\n', line + 1), statsOutput.size() - 1) << stats.output;

  const ProgramRun json =
      runProgram("pathtime", "", folder.path(), L"--json --seed=43200.5 --repeat=2");
  EXPECT_EQ(json.status, 0u) << json.output;
  EXPECT_EQ(json.output.find('\r'), std::string::npos);
#ifdef SPT_HAVE_JSON
  const nlohmann::json document = nlohmann::json::parse(WithoutOutlierWarnings(json.output));
  EXPECT_EQ(document.at("seed").get<double>(), 43200.5);
  EXPECT_EQ(document.at("dungeon").size(), 21u);
  const auto& searches = document.at("searches");
  ASSERT_EQ(searches.size(), 60u);
  std::int64_t total = 0;
  for (const auto& search : searches) total += search.at("ns").get<std::int64_t>();
  EXPECT_GT(total, 0) << "the fine clock never moved";
  EXPECT_EQ(document.at("stats").at("searches").get<int>(), 60);

  // That document as a baseline under a name the ANSI code page need not
  // have: opened by its wide name, and given in the document as UTF-8.
  const std::filesystem::path baseline = folder.path() / L"Pr\u00FCfung.json";
  std::ofstream(baseline, std::ios::binary) << WithoutOutlierWarnings(json.output);
  const ProgramRun compared = runProgram("pathtime", "", folder.path(),
                                         L"--json --seed=43200.5 --compare=Pr\u00FCfung.json");
  std::filesystem::remove(baseline);
  EXPECT_EQ(compared.status, 0u) << compared.output;
  const nlohmann::json comparison =
      nlohmann::json::parse(WithoutOutlierWarnings(compared.output)).at("comparison");
  EXPECT_EQ(comparison.at("baseline").get<std::string>(), "Pr\u00FCfung.json");
  EXPECT_TRUE(comparison.at("same_work").get<bool>());
  EXPECT_EQ(comparison.at("baseline_searches").get<int>(), 60);
#else
  EXPECT_TRUE(json.output.starts_with("{\n  \"seed\": 43200.5,\n")) << json.output;
  EXPECT_TRUE(WithoutOutlierWarnings(json.output).ends_with("}\n")) << json.output;
#endif
  EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
