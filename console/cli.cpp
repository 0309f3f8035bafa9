#include "console/cli.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "console/core/errors.hpp"
#include "console/core/quoting.hpp"

#if !defined(SPT_PACKAGE) || !defined(SPT_VERSION) || !defined(SPT_COPYRIGHT)
#error "the build defines SPT_PACKAGE, SPT_VERSION and SPT_COPYRIGHT from the project's settings"
#endif

namespace console {
namespace {

constexpr std::string_view kPackage = SPT_PACKAGE;
constexpr std::string_view kCopyright = "Copyright (C) " SPT_COPYRIGHT;
constexpr std::string_view kLicence = "License MIT: <https://opensource.org/licenses/MIT>";

// Built by appending: GCC 12 at -O3 reports a false -Wrestrict for a
// literal prepended to a temporary string.
std::string quotedOption(std::string_view dashes, std::string_view name) {
  std::string quoted;
  quoted.reserve(dashes.size() + name.size() + 2);
  quoted.append(1, '\'').append(dashes).append(name).append(1, '\'');
  return quoted;
}

// Scanned by hand, not by getopt_long: MinGW-w64's getopt_long differs
// from glibc's ("-b-p" is "-b -p" there, a refusal in glibc); silenced,
// neither tells an ambiguous abbreviation from an unknown name nor lists
// the possibilities, so the matching would be written twice; and both keep
// their place in globals over a char* array. The result is glibc's (a test
// compares the two on generated command lines) but for two refusals: an
// ambiguous abbreviation is quoted without its "=value", and "--=x" is an
// unknown option, not an abbreviation of every one.
class Parser {
 public:
  Parser(std::span<const std::string_view> arguments, std::span<const OptionRule> rules)
      : arguments_(arguments), rules_(rules) {}

  ParsedCommandLine run() {
    for (next_ = 0; next_ < arguments_.size() && result_.refusal.empty();) {
      const std::string_view argument = arguments_[next_++];
      if (argument == "--") {
        while (next_ < arguments_.size()) result_.operands.push_back(arguments_[next_++]);
      } else if (argument.starts_with("--")) {
        longOption(argument.substr(2));
      } else if (argument.size() > 1 && argument.front() == '-') {
        shortOptions(argument.substr(1));
      } else {
        // GNU order: an operand does not end the options ("-" is one too).
        result_.operands.push_back(argument);
      }
    }
    return std::move(result_);
  }

 private:
  void longOption(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = text.substr(equals + 1);

    const OptionRule* found = nullptr;
    std::vector<const OptionRule*> candidates;
    for (const OptionRule& rule : rules_) {
      if (rule.longName == name) {
        found = &rule;
        break;
      }
      if (!name.empty() && rule.longName.starts_with(name)) candidates.push_back(&rule);
    }
    if (found == nullptr && candidates.size() == 1) found = candidates.front();
    if (found == nullptr) {
      // Quoted as written, "=value" and all, as getopt does.
      const std::string shown = quoteArgument("--" + std::string(candidates.empty() ? text : name));
      if (candidates.empty()) {
        result_.refusal = "unrecognized option " + shown;
      } else {
        result_.refusal = "option " + shown + " is ambiguous; possibilities:";
        for (const OptionRule* rule : candidates) {
          result_.refusal.append(1, ' ').append(quotedOption("--", rule->longName));
        }
      }
      return;
    }
    switch (found->argument) {
      case OptionArgument::None:
        if (value) {
          result_.refusal =
              "option " + quotedOption("--", found->longName) + " doesn't allow an argument";
          return;
        }
        break;
      case OptionArgument::Required:
        if (!value) {
          if (next_ == arguments_.size()) {
            result_.refusal =
                "option " + quotedOption("--", found->longName) + " requires an argument";
            return;
          }
          value = arguments_[next_++];
        }
        break;
      case OptionArgument::Optional: break;
    }
    result_.options.push_back({found->longName, value});
  }

  void shortOptions(std::string_view letters) {
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const char letter = letters[k];
      const OptionRule* found = nullptr;
      for (const OptionRule& rule : rules_) {
        if (rule.shortName != 0 && rule.shortName == letter) found = &rule;
      }
      if (found == nullptr) {
        result_.refusal = "invalid option -- " + quoteArgument(letters.substr(k, 1));
        return;
      }
      std::optional<std::string_view> value;
      // An optional argument is the long form's only ("--backup=simple"):
      // "-b" takes none, so "-bS x" is two options.
      if (found->argument == OptionArgument::Required && k + 1 < letters.size()) {
        // "-Sx": the rest of the group is the value.
        value = letters.substr(k + 1);
        k = letters.size();
      } else if (found->argument == OptionArgument::Required) {
        if (next_ == arguments_.size()) {
          result_.refusal =
              "option requires an argument -- " + quoteArgument(std::string_view(&letter, 1));
          return;
        }
        value = arguments_[next_++];
      }
      result_.options.push_back({found->longName, value});
    }
  }

  std::span<const std::string_view> arguments_;
  std::span<const OptionRule> rules_;
  std::size_t next_ = 0;
  ParsedCommandLine result_;
};

// Writes `text`; on failure the one wording on `err`. Returns the status.
int writeOrComplain(std::string_view programName, std::string_view text, std::FILE* out,
                    std::FILE* err) {
  if (const int cause = writeWhole(out, text); cause != 0) {
    // A --help into a full disk must not claim success.
    writeWhole(err, outputFailureLine(programName, cause) + "\n");
    return kExitFatal;
  }
  return kExitNormal;
}

std::string versionText(std::string_view programName, std::string_view version) {
  return std::string(programName) + " (" + std::string(kPackage) + ") " + std::string(version) +
         "\n" + std::string(kCopyright) + "\n" + std::string(kLicence) + "\n";
}

}  // namespace

std::string_view programVersion() { return SPT_VERSION; }

ParsedCommandLine parseCommandLine(std::span<const std::string_view> arguments,
                                   std::span<const OptionRule> rules) {
  return Parser(arguments, rules).run();
}

std::string signalName(int signal) {
  struct Named {
    int number;
    const char* name;
  };
  static constexpr Named kNames[] = {
#ifdef SIGHUP
      {SIGHUP, "SIGHUP"},
#endif
      {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"},
#ifdef SIGQUIT
      {SIGQUIT, "SIGQUIT"}, {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"},
      {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},
#endif
  };
  for (const Named& named : kNames) {
    if (named.number == signal) return named.name;
  }
  return "signal " + std::to_string(signal);
}

std::string exitStatusText(std::span<const ExitStatusMeaning> statuses) {
  constexpr std::size_t kWidth = 79;
  constexpr char kKeepTogether = '\x01';
  std::string words = "Exit status:";
  for (std::size_t k = 0; k < statuses.size(); ++k) {
    // A status stays on the line of its meaning's first word.
    words +=
        ' ' + std::to_string(statuses[k].status) + kKeepTogether + std::string(statuses[k].meaning);
    words += k + 1 < statuses.size() ? "," : ".";
  }
  // Greedy: each line takes as many whole words as fit.
  std::string text;
  std::size_t lineLength = 0;
  std::size_t at = 0;
  while (at < words.size()) {
    std::size_t end = words.find(' ', at);
    if (end == std::string::npos) end = words.size();
    const std::size_t length = end - at;
    if (lineLength > 0 && lineLength + 1 + length > kWidth) {
      text += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      text += ' ';
      ++lineLength;
    }
    text.append(words, at, length);
    lineLength += length;
    at = end + 1;
  }
  std::replace(text.begin(), text.end(), kKeepTogether, ' ');
  return text + '\n';
}

std::string helpText(std::string_view description, std::string_view examples,
                     std::string_view exitStatus, std::string_view manual) {
  std::string text(description);
  text += "\nExamples:\n";
  text += examples;
  text += '\n';
  text += exitStatus;
  text += "See ";
  text += manual;
  text += ".\n";
  return text;
}

int refuseArguments(std::string_view programName, std::string_view refusal, std::FILE* err) {
  const std::string name(programName);
  std::string text = name + ": " + std::string(refusal);
  if (text.back() != '\n') text += '\n';
  text += "Try '" + name + " --help' for more information.\n";
  writeWhole(err, text);
  return kExitFatal;
}

int printUsage(std::string_view programName, std::string_view usage, std::FILE* out,
               std::FILE* err) {
  std::string text(usage);
  if (text.empty() || text.back() != '\n') text += '\n';
  return writeOrComplain(programName, text, out, err);
}

int printVersion(std::string_view programName, std::string_view version, std::FILE* out,
                 std::FILE* err) {
  return writeOrComplain(programName, versionText(programName, version), out, err);
}

std::string outputFailureNote(int err) {
  return err != 0 ? outputFailureNote(systemReason(err)) : outputFailureNote(std::string_view());
}

std::string outputFailureNote(std::string_view reason) {
  std::string note = "cannot write to standard output";
  if (!reason.empty()) note.append(": ").append(reason);
  return note;
}

std::string inputFailureNote(int err) { return "cannot read standard input: " + systemReason(err); }

std::string outputFailureLine(std::string_view programName, int err) {
  return std::string(programName) + ": " + outputFailureNote(err);
}

int writeWhole(std::FILE* out, std::string_view text) {
  errno = 0;
  const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (written && std::fflush(out) == 0 && std::ferror(out) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace console
