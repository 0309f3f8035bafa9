#include "console/cli.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace console {
namespace {

constexpr std::string_view kUsage = "Usage: demo [--help | --version]\n\nDoes a thing.\n";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[256];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Outcome runWith(std::vector<std::string> arguments, std::string_view usage = kUsage) {
  arguments.insert(arguments.begin(), "demo");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  File out(std::tmpfile());
  File err(std::tmpfile());
  EXPECT_NE(out, nullptr);
  EXPECT_NE(err, nullptr);
  Outcome run;
  run.status = handleArguments(static_cast<int>(arguments.size()), argv.data(), "demo", "4.5.6",
                               usage, out.get(), err.get());
  run.out = contents(out.get());
  run.err = contents(err.get());
  return run;
}

TEST(HandleArgumentsTest, EachCommandLineGivesItsStatusAndOutput) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<int> status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{}, std::nullopt, "", ""},
      {{"--help"}, 0, std::string(kUsage), ""},
      {{"--version"}, 0, "demo 4.5.6\n", ""},
      {{"x"}, 2, "", "demo: unknown argument 'x' (try --help)\n"},
      {{"-h"}, 2, "", "demo: unknown argument '-h' (try --help)\n"},
      {{"--HELP"}, 2, "", "demo: unknown argument '--HELP' (try --help)\n"},
      {{"--help="}, 2, "", "demo: unknown argument '--help=' (try --help)\n"},
      {{"--versions"}, 2, "", "demo: unknown argument '--versions' (try --help)\n"},
      {{"--"}, 2, "", "demo: unknown argument '--' (try --help)\n"},
      {{""}, 2, "", "demo: unknown argument '' (try --help)\n"},
      {{"HERO"}, 2, "", "demo: unknown argument 'HERO' (try --help)\n"},
      {{"x", "--help"}, 2, "", "demo: unknown argument 'x' (try --help)\n"},
      {{"--help", "x"}, 2, "", "demo: unexpected argument 'x' after --help (try --help)\n"},
      {{"--version", "--help"},
       2,
       "",
       "demo: unexpected argument '--help' after --version (try --help)\n"},
      {{"--help", "--help"}, 2, "", "demo: unexpected argument '--help' after --help (try --help)\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    const Outcome run = runWith(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(HandleArgumentsTest, HelpEndsTheUsageWithExactlyOneLineEnd) {
  struct Case {
    std::string usage;
    std::string printed;
  };
  const Case cases[] = {
      {"Usage: demo", "Usage: demo\n"},
      {"Usage: demo\n", "Usage: demo\n"},
      {"a\n\nb\n", "a\n\nb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usage);
    const Outcome run = runWith({"--help"}, c.usage);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.printed);
    EXPECT_EQ(run.err, "");
  }
}

TEST(HandleArgumentsTest, ControlCharactersInARefusedArgumentAreShownAsHex) {
  struct Case {
    std::string argument;
    std::string shown;
  };
  const Case cases[] = {
      {"\x1b[2J", "'\\x1B[2J'"},
      {"a\nb", "'a\\x0Ab'"},
      {"tab\there", "'tab\\x09here'"},
      {"back\\slash", "'back\\x5Cslash'"},
      {"\xc3\xa9t\xc3\xa9", "'\\xC3\\xA9t\\xC3\\xA9'"},
      {"\x7f", "'\\x7F'"},
      {"plain ~text", "'plain ~text'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(quoteArgument(c.argument), c.shown);
    const Outcome run = runWith({c.argument});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "demo: unknown argument " + c.shown + " (try --help)\n");
    // One line only: the complaint itself holds no raw line end.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
  }
}

TEST(HandleArgumentsTest, UnwritableOutputTurnsHelpAndVersionIntoAFailure) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    File full(std::fopen("/dev/full", "w"));
    if (!full) GTEST_SKIP() << "no /dev/full here";
    File err(std::tmpfile());
    std::string text = argument;
    char* argv[] = {const_cast<char*>("demo"), text.data(), nullptr};
    const std::optional<int> status =
        handleArguments(2, argv, "demo", "4.5.6", kUsage, full.get(), err.get());
    EXPECT_EQ(status, 2);
    const std::string complaint = contents(err.get());
    EXPECT_EQ(complaint.rfind("demo: cannot write to standard output", 0), 0u) << complaint;
  }
}

TEST(ProgramVersionTest, IsTheProjectVersionOfTheBuild) {
  std::ifstream lists(std::string(SPT_SOURCE_DIR) + "/CMakeLists.txt");
  ASSERT_TRUE(lists) << "cannot read the root CMakeLists.txt";
  std::stringstream text;
  text << lists.rdbuf();
  const std::string all = text.str();
  std::smatch match;
  const std::regex projectVersion(R"(project\([^)]*VERSION\s+([0-9][0-9.]*))");
  ASSERT_TRUE(std::regex_search(all, match, projectVersion));
  EXPECT_EQ(programVersion(), match[1].str());
}

}  // namespace
}  // namespace console
