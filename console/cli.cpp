#include "console/cli.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include "console/errors.hpp"

#ifndef SPT_VERSION
#define SPT_VERSION "unknown"
#endif

namespace console {

std::string_view programVersion() { return SPT_VERSION; }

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

ArgumentDecision decideArguments(std::span<const std::string_view> arguments,
                                 std::string_view programName) {
  const std::string name(programName);
  if (arguments.empty()) return {};
  const std::string_view first = arguments.front();
  const bool known = first == "--help" || first == "--version";
  if (!known) {
    return {ArgumentAction::Refuse,
            name + ": unknown argument " + quoteArgument(first) + " (try --help)"};
  }
  if (arguments.size() > 1) {
    return {ArgumentAction::Refuse, name + ": unexpected argument " +
                                        quoteArgument(arguments[1]) + " after " +
                                        std::string(first) + " (try --help)"};
  }
  return {first == "--help" ? ArgumentAction::Help : ArgumentAction::Version, {}};
}

namespace {

// Writes the whole text and flushes; false when the stream refused it.
bool writeAll(std::FILE* stream, std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    return false;
  }
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

}  // namespace

std::optional<int> handleArguments(int argc, char** argv, std::string_view programName,
                                   std::string_view version, std::string_view usage,
                                   std::FILE* out, std::FILE* err) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const ArgumentDecision decision = decideArguments(arguments, programName);

  std::string text;
  switch (decision.action) {
    case ArgumentAction::Run:
      return std::nullopt;
    case ArgumentAction::Refuse:
      writeAll(err, decision.message + "\n");
      return kExitFatal;
    case ArgumentAction::Help:
      text = std::string(usage);
      if (!text.empty() && text.back() != '\n') text += '\n';
      break;
    case ArgumentAction::Version:
      text = std::string(programName) + " " + std::string(version) + "\n";
      break;
  }
  errno = 0;
  if (!writeAll(out, text)) {
    // A --help into a full disk must not claim success.
    const int cause = errno;
    writeAll(err, std::string(programName) + ": cannot write to standard output" +
                      (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string()) +
                      "\n");
    return kExitFatal;
  }
  return kExitNormal;
}

}  // namespace console
