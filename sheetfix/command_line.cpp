#include "sheetfix/command_line.hpp"

#include <array>
#include <cstdlib>

#include "console/cli.hpp"

namespace sheetfix {
namespace {

constexpr std::string_view kNameSuffix = ".vok";

constexpr std::array<console::OptionRule, 6> kOptions{{
    {"backup", 'b', console::OptionArgument::Optional},
    {"suffix", 0, console::OptionArgument::Required},
    {"print", 0, console::OptionArgument::None},
    {"apply", 0, console::OptionArgument::Required},
    {"help", 0, console::OptionArgument::None},
    {"version", 0, console::OptionArgument::None},
}};

Command refused(std::string refusal) {
  Command command;
  command.action = CommandAction::Refuse;
  command.refusal = std::move(refusal);
  return command;
}

// The complaint about a control word, in the form the backup options of
// other tools use.
std::string invalidControl(std::string_view word, std::string_view context, bool ambiguous) {
  return std::string(ambiguous ? "ambiguous" : "invalid") + " argument " +
         console::quoteArgument(word) + " for '" + std::string(context) +
         "'\n"
         "Valid arguments are:\n"
         "  - 'none', 'off'\n"
         "  - 'simple', 'never'\n"
         "  - 'existing', 'nil'\n"
         "  - 'numbered', 't'";
}

}  // namespace

std::optional<std::string> processEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Command readCommandLine(std::span<const std::string_view> arguments,
                        const Environment& environment) {
  const console::ParsedCommandLine line = console::parseCommandLine(arguments, kOptions);
  Command command;
  bool backup = false;
  std::optional<std::string_view> control;  // the last --backup=CONTROL
  std::optional<std::string_view> suffix;
  bool print = false;
  for (const console::ParsedOption& option : line.options) {
    if (option.longName == "help") {
      command.action = CommandAction::Help;
      return command;
    }
    if (option.longName == "version") {
      command.action = CommandAction::Version;
      return command;
    }
    if (option.longName == "backup") {
      backup = true;
      // A bare -b or --backup keeps the control an earlier --backup=CONTROL
      // chose, as cp's option order has it.
      if (option.value) control = option.value;
    } else if (option.longName == "suffix") {
      backup = true;
      suffix = option.value;
    } else if (option.longName == "print") {
      print = true;
    } else if (option.longName == "apply") {
      command.document = std::string(*option.value);
    }
  }
  if (!line.refusal.empty()) return refused(line.refusal);
  if (print && command.document)
    return refused("options '--print' and '--apply' exclude each other");
  if (print) command.action = CommandAction::Print;
  if (command.document) command.action = CommandAction::Apply;

  if (line.operands.size() > 1) {
    return refused("extra operand " + console::quoteArgument(line.operands[1]));
  }
  if (!line.operands.empty()) {
    std::string_view name = line.operands.front();
    if (name.ends_with(kNameSuffix)) name.remove_suffix(kNameSuffix.size());
    command.name = std::string(name);
  } else if (command.action == CommandAction::Print) {
    return refused("option '--print' needs a NAME");
  } else if (command.action == CommandAction::Apply) {
    return refused("option '--apply' needs a NAME");
  }

  if (backup) {
    // An empty CONTROL, like an unset or empty $VERSION_CONTROL, means the
    // default.
    std::optional<std::string> word;
    std::string_view context = "--backup";
    if (control && !control->empty()) {
      word = std::string(*control);
    } else if (std::optional<std::string> fromEnvironment = environment("VERSION_CONTROL");
               fromEnvironment && !fromEnvironment->empty()) {
      word = std::move(fromEnvironment);
      context = "$VERSION_CONTROL";
    }
    command.backup.control = BackupControl::Existing;
    if (word) {
      const ControlWord parsed = parseBackupControl(*word);
      if (!parsed.control) return refused(invalidControl(*word, context, parsed.ambiguous));
      command.backup.control = *parsed.control;
    }
    std::optional<std::string> chosen;
    if (suffix) {
      chosen = std::string(*suffix);
    } else {
      chosen = environment("SIMPLE_BACKUP_SUFFIX");
    }
    command.backup.suffix =
        chosen && !chosen->empty() && chosen->find('/') == std::string::npos ? *chosen : "~";
  }
  return command;
}

}  // namespace sheetfix
