#include "console/cli.hpp"

#include <cerrno>
#include <csignal>
#include <deque>

#include "console/errors.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "console/cp437.hpp"
#endif

#ifndef SPT_VERSION
#error "the build defines SPT_VERSION from the project's version"
#endif

namespace console {
namespace {

constexpr std::string_view kPackage = "sheetfix-pathtime";
constexpr std::string_view kCopyright = "Copyright (C) 2026 The sheetfix and pathtime authors";
constexpr std::string_view kLicence = "License MIT: <https://opensource.org/licenses/MIT>";

// Built by appending: GCC 12 at -O3 reports a false -Wrestrict for a
// literal prepended to a temporary string.
std::string quotedOption(std::string_view dashes, std::string_view name) {
  std::string quoted;
  quoted.reserve(dashes.size() + name.size() + 2);
  quoted.append(1, '\'').append(dashes).append(name).append(1, '\'');
  return quoted;
}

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

}  // namespace

std::string_view programVersion() { return SPT_VERSION; }

ParsedCommandLine parseCommandLine(std::span<const std::string_view> arguments,
                                   std::span<const OptionRule> rules) {
  return Parser(arguments, rules).run();
}

#ifdef _WIN32
namespace {

// An argument as the programs hold names on Windows: code page 437 codes,
// as typing it gives, so a name given and a name typed open the same file;
// '?' for what the code page lacks.
std::string cp437Argument(const wchar_t* wide) {
  std::string text;
  for (const wchar_t* p = wide; *p != L'\0'; ++p) {
    char32_t c = static_cast<char16_t>(*p);
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(p[1]) - 0xDC00u);
      ++p;
    }
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (const std::optional<std::uint8_t> code = unicodeToCp437(c)) {
      text += static_cast<char>(*code);
    } else {
      text += '?';
    }
  }
  return text;
}

}  // namespace
#endif

std::vector<std::string_view> argumentsOf(int argc, char** argv) {
  std::vector<std::string_view> arguments;
#ifdef _WIN32
  // Text-mode streams would turn every "\n" of --print, --help and the
  // refusals into "\r\n" in a pipe; the screen's frames are LF already.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The ANSI argv has already lost what the ANSI code page lacks (and holds
  // the rest in that code page, not 437): read the wide command line.
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count); wide != nullptr) {
    // Kept for the program's life, the views point into them (a deque
    // moves no element when it grows, so a second call spoils no view).
    static std::deque<std::string> held;
    for (int i = 1; i < count; ++i) {
      held.push_back(cp437Argument(wide[i]));
      arguments.emplace_back(held.back());
    }
    LocalFree(wide);
    return arguments;
  }
#endif
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::string quoteArgument(std::string_view argument) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted;
  quoted.reserve(argument.size() + 2);
  quoted += '\'';
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      quoted += c;
    } else {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    }
  }
  quoted += '\'';
  return quoted;
}

namespace {

// Bytes that need no quoting in a shell word.
bool plainInShell(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') ||
         std::string_view("%+,-./:=@_^~#").find(static_cast<char>(byte)) != std::string_view::npos;
}

// The length of the well-formed UTF-8 character at the start of `text`
// (0: none there).
std::size_t utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned smallest = 0;
  unsigned value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, smallest = 0x80, value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, smallest = 0x800, value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, smallest = 0x10000, value = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

std::string escapedByte(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  std::string octal = "\\";
  octal += static_cast<char>('0' + (byte >> 6));
  octal += static_cast<char>('0' + ((byte >> 3) & 7));
  octal += static_cast<char>('0' + (byte & 7));
  return octal;
}

}  // namespace

std::string quoteFileName(std::string_view name) {
  if (name.empty()) return "''";
  bool plain = true;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const auto byte = static_cast<unsigned char>(name[k]);
    if (byte >= 0x80) {
      const std::size_t length = utf8Length(name.substr(k));
      if (length == 0) plain = false;
      k += length == 0 ? 0 : length - 1;
    } else if (!plainInShell(byte)) {
      plain = false;
    }
  }
  // A leading '~' or '#' means something to a shell too.
  if (plain && name[0] != '~' && name[0] != '#') return std::string(name);

  std::string quoted;
  bool inQuotes = false;   // within '...'
  bool inEscapes = false;  // within $'...'
  const auto closeEscapes = [&] {
    if (inEscapes) quoted += '\'';
    inEscapes = false;
  };
  for (std::size_t k = 0; k < name.size();) {
    const auto byte = static_cast<unsigned char>(name[k]);
    const std::size_t length = byte >= 0x80 ? utf8Length(name.substr(k)) : 1;
    const bool control = byte < 0x20 || byte == 0x7F || length == 0;
    if (control) {
      if (inQuotes) quoted += '\'';
      inQuotes = false;
      if (!inEscapes) quoted += "$'";
      inEscapes = true;
      quoted += escapedByte(byte);
      ++k;
      continue;
    }
    closeEscapes();
    if (byte == '\'') {
      if (inQuotes) quoted += '\'';
      inQuotes = false;
      quoted += "\\'";
    } else {
      if (!inQuotes) quoted += '\'';
      inQuotes = true;
      quoted.append(name.substr(k, length));
    }
    k += length;
  }
  closeEscapes();
  if (inQuotes) quoted += '\'';
  return quoted;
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

std::string versionText(std::string_view programName, std::string_view version) {
  return std::string(programName) + " (" + std::string(kPackage) + ") " + std::string(version) +
         "\n" + std::string(kCopyright) + "\n" + std::string(kLicence) + "\n";
}

int printVersion(std::string_view programName, std::string_view version, std::FILE* out,
                 std::FILE* err) {
  return writeOrComplain(programName, versionText(programName, version), out, err);
}

std::string outputFailureNote(int err) {
  std::string note = "cannot write to standard output";
  if (err != 0) note += ": " + systemReason(err);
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
