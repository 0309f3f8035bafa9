// The hand-written scanner against glibc's getopt_long, the reference for
// GNU options: the same options, operands and refusal, in glibc's own words,
// on many generated command lines.
#include <getopt.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "console/cli.hpp"

namespace console {
namespace {

constexpr OptionRule kRules[] = {
    {"backup", 'b', OptionArgument::Optional}, {"suffix", 'S', OptionArgument::Required},
    {"help", 0, OptionArgument::None},         {"version", 0, OptionArgument::None},
    {"verbose", 'v', OptionArgument::None},    {"print", 'p', OptionArgument::Required},
};
constexpr int kLongValue = 256;

// The parse as one line: options, operands, then what was refused.
std::string shown(const ParsedCommandLine& line) {
  std::string text;
  for (const ParsedOption& option : line.options) {
    text += std::string(option.longName) + (option.value ? "=" + std::string(*option.value) : "");
    text += " ";
  }
  for (const std::string_view operand : line.operands) text += "[" + std::string(operand) + "] ";
  return text + "! " + line.refusal;
}

// glibc's parse of `arguments`, in the same form, with the refusal it
// writes on standard error itself (caught in `complaint`).
std::string glibcParse(std::vector<std::string> arguments, std::FILE* complaint) {
  std::string shorts = "-";  // operands in place, as the programs take them
  std::vector<option> longs;
  for (const OptionRule& rule : kRules) {
    if (rule.shortName != 0) {
      shorts += rule.shortName;
      if (rule.argument == OptionArgument::Required) shorts += ':';
    }
    const int argument = rule.argument == OptionArgument::None       ? no_argument
                         : rule.argument == OptionArgument::Required ? required_argument
                                                                     : optional_argument;
    longs.push_back(
        {rule.longName.data(), argument, nullptr, kLongValue + static_cast<int>(longs.size())});
  }
  longs.push_back({nullptr, 0, nullptr, 0});
  std::vector<char*> argv{const_cast<char*>("demo")};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  const int count = static_cast<int>(argv.size());
  argv.push_back(nullptr);

  std::rewind(complaint);
  EXPECT_EQ(ftruncate(fileno(complaint), 0), 0);
  std::fflush(stderr);
  const int savedError = dup(2);
  dup2(fileno(complaint), 2);
  opterr = 1;
  optind = 0;
  ParsedCommandLine line;
  std::string values;  // owns what the views show
  int got = 0;
  while ((got = getopt_long(count, argv.data(), shorts.c_str(), longs.data(), nullptr)) != -1) {
    if (got == '?') break;
    if (got == 1) {
      line.operands.emplace_back(optarg);
      continue;
    }
    const OptionRule* rule = nullptr;
    for (const OptionRule& r : kRules) {
      if (got >= kLongValue ? &r - kRules == got - kLongValue : r.shortName == got) rule = &r;
    }
    line.options.push_back(
        {rule->longName, optarg ? std::optional<std::string_view>(optarg) : std::nullopt});
  }
  if (got == -1) {
    for (int k = optind; k < count; ++k)
      line.operands.emplace_back(argv[static_cast<std::size_t>(k)]);
  }
  std::fflush(stderr);
  dup2(savedError, 2);
  close(savedError);
  std::rewind(complaint);
  char buffer[512];
  std::string words;
  for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, complaint)) > 0;) {
    words.append(buffer, read);
  }
  if (words.starts_with("demo: ")) words.erase(0, 6);
  while (!words.empty() && words.back() == '\n') words.pop_back();
  // The one wording kept apart from glibc's: an ambiguous abbreviation is
  // quoted without the "=value" after it.
  static const std::regex ambiguousWithValue("^(option '--[^'=]*)=[^']*(' is ambiguous)");
  line.refusal = std::regex_replace(words, ambiguousWithValue, "$1$2");
  return shown(line);
}

TEST(ParseCommandLineAgainstGlibcTest, GivesGetoptLongsResultOnGeneratedCommandLines) {
#ifndef __GLIBC__
  GTEST_SKIP() << "glibc's getopt_long is the reference";
#endif
  // Pieces that glue into options, abbreviations, groups, values and
  // operands; printable ASCII only, since a refusal quotes other bytes.
  const char* const pieces[] = {
      "-",         "--",        "-b",     "-S",      "-v",   "-p",    "-x",       "b",
      "S",         "v",         "=",      "x",       "--b",  "--ba",  "--backup", "--s",
      "--suffix",  "--h",       "--help", "--v",     "--ve", "--ver", "--vers",   "--verb",
      "--version", "--verbose", "--p",    "--print", "=x",   ":",     "?",        ""};
  std::FILE* complaint = std::tmpfile();
  ASSERT_NE(complaint, nullptr);
  std::mt19937 random(19);
  for (int n = 0; n < 20000; ++n) {
    std::vector<std::string> arguments(random() % 5);
    for (std::string& argument : arguments) {
      for (auto parts = 1 + random() % 3; parts > 0; --parts) {
        argument += pieces[random() % std::size(pieces)];
      }
    }
    // glibc takes an empty name ("--=x") for an abbreviation of every
    // option; here it is an unknown one (cli_test has the case).
    if (std::any_of(arguments.begin(), arguments.end(),
                    [](const std::string& argument) { return argument.starts_with("--="); })) {
      continue;
    }
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::string line;
    for (const std::string& argument : arguments) line += "[" + argument + "]";
    ASSERT_EQ(shown(parseCommandLine(views, kRules)), glibcParse(arguments, complaint)) << line;
  }
  std::fclose(complaint);
}

}  // namespace
}  // namespace console
