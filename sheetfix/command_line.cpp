/*
 * Turns the program's arguments into a single Command that says what to do, on which NAME and with
 * which backup. The parsed options are first gathered into OptionValues, then checked against each
 * other and the operands, and last the backup policy is settled from options and environment. The
 * first problem met ends the work with a Refuse command carrying its text. The environment comes
 * in as a function, so the caller decides where variables are looked up.
 */
#include "sheetfix/command_line.hpp"

#include <array>
#include <cstdlib>
#include <utility>

#include "console/cli.hpp"
#include "sheetfix/record/character_file.hpp"

namespace sheetfix {
namespace {

// The long names are matched again as text in readOptions; an option added here without a branch
// there would be accepted and ignored.
constexpr std::array<console::OptionRule, 9> kOptions{{
    {"backup", 'b', console::OptionArgument::Optional},
    {"suffix", 0, console::OptionArgument::Required},
    {"print", 0, console::OptionArgument::None},
    {"apply", 0, console::OptionArgument::Required},
    {"set", 0, console::OptionArgument::Required},
    {"edit", 0, console::OptionArgument::None},
    {"dry-run", 0, console::OptionArgument::None},
    {"help", 0, console::OptionArgument::None},
    {"version", 0, console::OptionArgument::None},
}};

Command refused(std::string refusal) {
  Command command;
  command.action = CommandAction::Refuse;
  command.refusal = std::move(refusal);
  return command;
}

// What the options say, before the operands and the environment are
// looked at.
struct OptionValues {
  // Help or Version, as the first of --help and --version asks: the rest
  // is then not looked at.
  std::optional<CommandAction> information;
  bool backup = false;                      // -b, --backup or --suffix
  std::optional<std::string_view> control;  // the last --backup=CONTROL
  std::optional<std::string_view> suffix;   // the last --suffix
  bool print = false;
  std::optional<std::string_view> document;   // the last --apply
  std::vector<std::string_view> assignments;  // every --set
  bool edit = false;
  bool dryRun = false;
};

// Later options override earlier ones, except that --set values pile up in the order given.
OptionValues readOptions(std::span<const console::ParsedOption> options) {
  OptionValues values;
  for (const console::ParsedOption& option : options) {
    if (option.longName == "help" || option.longName == "version") {
      values.information = option.longName == "help" ? CommandAction::Help : CommandAction::Version;
      return values;
    }
    if (option.longName == "backup") {
      values.backup = true;
      // A bare -b or --backup keeps the control an earlier --backup=CONTROL
      // chose, as cp's option order has it.
      if (option.value) values.control = option.value;
    } else if (option.longName == "suffix") {
      // A suffix alone also asks for a backup; its kind then comes from the environment or the
      // default.
      values.backup = true;
      values.suffix = option.value;
    } else if (option.longName == "print") {
      values.print = true;
    } else if (option.longName == "apply") {
      values.document = option.value;
    } else if (option.longName == "set") {
      // The dereference relies on kOptions marking --set as Required, so that a parsed --set has a
      // value.
      values.assignments.push_back(*option.value);
    } else if (option.longName == "edit") {
      values.edit = true;
    } else if (option.longName == "dry-run") {
      values.dryRun = true;
    }
  }
  return values;
}

// The first pair of the options given that exclude each other, as
// "options '--print' and '--apply' exclude each other".
std::optional<std::string> excluded(const OptionValues& values) {
  // The order matters: "print" must stay at index 0, which the test below uses to tell it apart,
  // and "dry-run" must stay last so that it is always the second of a pair.
  const std::pair<std::string_view, bool> given[] = {
      {"print", values.print},
      {"apply", values.document.has_value()},
      {"set", !values.assignments.empty()},
      {"edit", values.edit},
      {"dry-run", values.dryRun},
  };
  for (std::size_t first = 0; first < std::size(given); ++first) {
    for (std::size_t second = first + 1; second < std::size(given); ++second) {
      // --dry-run goes with everything but --print.
      const bool compatible = given[second].first == "dry-run" && first != 0;
      // With --set and --dry-run, first is 2 and the pair is allowed; with --print and --dry-run,
      // first is 0 and it is refused.
      if (given[first].second && given[second].second && !compatible) {
        return "options '--" + std::string(given[first].first) + "' and '--" +
               std::string(given[second].first) + "' exclude each other";
      }
    }
  }
  return std::nullopt;
}

// The action and NAME; the refusal's text where they do not fit together.
std::optional<std::string> readActionAndName(const OptionValues& values,
                                             std::span<const std::string_view> operands,
                                             Command& command) {
  if (std::optional<std::string> refusal = excluded(values)) return refusal;
  // Names the option that chose the action, for the message about a missing NAME. It stays empty
  // when none was given, and then NAME may be left out.
  std::string_view option;
  if (values.print) {
    command.action = CommandAction::Print;
    option = "print";
  } else if (values.document) {
    command.action = CommandAction::Apply;
    command.document = std::string(*values.document);
    option = "apply";
  } else if (!values.assignments.empty()) {
    command.action = CommandAction::Set;
    option = "set";
  } else if (values.edit) {
    command.action = CommandAction::EditText;
    option = "edit";
  } else if (values.dryRun) {
    // Reached only when --dry-run stands alone: the action is a plain save, and the dryRun flag
    // set below marks it as a trial.
    command.action = CommandAction::Save;
    option = "dry-run";
  }
  command.dryRun = values.dryRun;
  for (const std::string_view assignment : values.assignments) {
    // Only the presence of "=" is checked here, so "Dex" is refused while "Dex=" passes; the path
    // and value are not examined.
    if (assignment.find('=') == std::string_view::npos) {
      return "invalid argument " + console::quoteArgument(assignment) +
             " for '--set': expected PATH=VALUE, such as Dex=25 or 'Name=\"Conan\"'";
    }
    command.assignments.emplace_back(assignment);
  }
  if (operands.size() > 1) return "extra operand " + console::quoteArgument(operands[1]);
  if (!operands.empty()) {
    // NAME may be typed with or without the file suffix; the command holds it without.
    command.name = std::string(nameOfOperand(operands.front()));
  } else if (!option.empty()) {
    return "option '--" + std::string(option) + "' needs a NAME";
  }
  return std::nullopt;
}

}  // namespace

// Settles the control first and the suffix second. A word on the command line goes before
// $VERSION_CONTROL, and a word that cannot be understood is refused, not replaced by the default.
BackupChoice chooseBackup(std::optional<std::string_view> control,
                          std::optional<std::string_view> suffix, const Environment& environment) {
  BackupChoice choice;
  // An empty CONTROL, like an unset or empty $VERSION_CONTROL, means the
  // default.
  std::optional<std::string> word;
  // Tells the refusal where the bad word came from.
  std::string_view context = "--backup";
  if (control && !control->empty()) {
    word = std::string(*control);
  } else if (std::optional<std::string> fromEnvironment = environment("VERSION_CONTROL");
             fromEnvironment && !fromEnvironment->empty()) {
    word = std::move(fromEnvironment);
    context = "$VERSION_CONTROL";
  }
  choice.policy.control = BackupControl::Existing;
  if (word) {
    const ControlWord parsed = parseBackupControl(*word);
    if (!parsed.control) {
      choice.refusal = controlWordComplaint(*word, context, parsed.ambiguous);
      return choice;
    }
    choice.policy.control = *parsed.control;
  }
  // Unlike an empty control, an empty --suffix does not fall back to the environment: it counts as
  // given, and simpleBackupSuffix turns it into "~".
  const std::optional<std::string> chosen =
      suffix ? std::optional<std::string>(*suffix) : environment("SIMPLE_BACKUP_SUFFIX");
  // The view returned may point into the temporary string made by value_or, so it has to be copied
  // into the policy within this same statement.
  choice.policy.suffix = simpleBackupSuffix(chosen.value_or(""));
  return choice;
}

std::optional<std::string> processEnvironment(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise. The value is copied
  // below because a later change to the environment may invalidate the pointer.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Command readCommandLine(std::span<const std::string_view> arguments,
                        const Environment& environment) {
  const console::ParsedCommandLine line = console::parseCommandLine(arguments, kOptions);
  const OptionValues values = readOptions(line.options);
  Command command;
  // Tested before the parser's refusal, so a request for help or the version that was parsed is
  // answered even when the line also has an error.
  if (values.information) {
    command.action = *values.information;
    return command;
  }
  if (!line.refusal.empty()) return refused(line.refusal);
  if (std::optional<std::string> refusal = readActionAndName(values, line.operands, command)) {
    return refused(std::move(*refusal));
  }
  // Without -b, --backup or --suffix the environment is not consulted, so setting $VERSION_CONTROL
  // does not by itself turn backups on.
  if (values.backup) {
    BackupChoice backup = chooseBackup(values.control, values.suffix, environment);
    if (!backup.refusal.empty()) return refused(std::move(backup.refusal));
    command.backup = std::move(backup.policy);
  }
  return command;
}

}  // namespace sheetfix
