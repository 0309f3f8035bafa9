/*
 * Lets the user change a record by typing lines such as "dex 25". editStats redraws the sheet,
 * reads a line and passes it to applyStatCommand, whose outcome becomes the message of the next
 * redraw. applyStatCommand splits the line, shortens the keyword to a key, finds it in
 * statKeywords and has store convert the value for the field's type. That table is computed from
 * the record's field table, and a static_assert checks it when compiling.
 */
#include "sheetfix/editor/stat_commands.hpp"

#include <optional>

#include "console/text/ascii.hpp"
#include "console/text/rounding.hpp"
#include "sheetfix/editor/character_sheet.hpp"
#include "sheetfix/editor/colors.hpp"
#include "sheetfix/editor/number_reader.hpp"

namespace sheetfix {

namespace {

// Each field with a keyword, at its place in the editor's order.
constexpr std::array<StatKeyword, fields::kKeywords> keywordTable() {
  std::array<StatKeyword, fields::kKeywords> table{};
  const auto place = [&table](const fields::Keyword& keyword) -> StatKeyword& {
    // Orders count from 1, so order 1 goes to index 0. An order past the table makes at() throw,
    // which stops compilation in the static_assert below.
    StatKeyword& stat = table.at(static_cast<std::size_t>(keyword.order - 1));
    stat.keyword = keyword.word;
    return stat;
  };
  fields::forEachField([&place]<class Field>(const Field& field) {
    if constexpr (std::is_same_v<Field, fields::TextField>) {
      // Order 0 marks a field without a keyword. `store` needs no setting here, as Text is its
      // default.
      if (field.keyword.order > 0) place(field.keyword).text = field.member;
    }
  });
  fields::forEachScalar([&place]<class Scalar>(const Scalar& scalar, std::size_t) {
    // Scalar types without a keyword member are passed over at compile time.
    if constexpr (requires { scalar.keyword; }) {
      if (scalar.keyword.order == 0) return;
      StatKeyword& stat = place(scalar.keyword);
      using Value = typename Scalar::Value;
      // A value type outside these three would leave each pointer null, which everyKeywordPlaced
      // rejects.
      if constexpr (std::is_same_v<Value, std::int16_t>) {
        stat.store = StatStore::Integer;
        stat.field = scalar.member;
      } else if constexpr (std::is_same_v<Value, std::int32_t>) {
        stat.store = StatStore::Long;
        stat.longField = scalar.member;
      } else if constexpr (std::is_same_v<Value, float>) {
        stat.store = StatStore::Single;
        stat.single = scalar.member;
      }
    }
  });
  return table;
}

// Every place of the order is taken, once.
constexpr bool everyKeywordPlaced(const std::array<StatKeyword, fields::kKeywords>& table) {
  // A gap in the order shows as an empty keyword. Two fields of different types at one place show
  // as two pointers set.
  for (const StatKeyword& stat : table) {
    const int set = (stat.text != nullptr) + (stat.field != nullptr) + (stat.longField != nullptr) +
                    (stat.single != nullptr);
    if (stat.keyword.empty() || set != 1) return false;
  }
  return true;
}
static_assert(everyKeywordPlaced(keywordTable()));

}  // namespace

const std::array<StatKeyword, fields::kKeywords> statKeywords = keywordTable();

namespace {

constexpr int kPromptColor = colors::kLightMagenta;
constexpr int kMessageRow = 14;
constexpr int kTextColumn = 10;
constexpr int kInputRow = 8;

// Only spaces are cut; tabs stay. Once `first` is found, the search from the end must succeed too.
std::string_view trimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void keepInRange(std::int16_t& value, std::int16_t highest) {
  if (value < 1) {
    value = 1;
  } else if (value > highest) {
    value = highest;
  }
}

CommandOutcome store(CharacterRecord& record, const StatKeyword& stat, const StatCommand& command) {
  if (stat.store == StatStore::Text) {
    record.*stat.text = command.valueText;
    return CommandOutcome::Applied;
  }
  // A missing value counts as 0, so "dex " stores 0. For Name, handled above, it stores an empty
  // text.
  const NumberReading reading =
      command.valueText.empty() ? NumberReading{} : readNumber(command.valueText);
  if (reading.tooLarge) return CommandOutcome::Overflow;
  switch (stat.store) {
    case StatStore::Single: record.*stat.single = reading.value; return CommandOutcome::Applied;
    case StatStore::Long:
      // The field is written only once rounding has given a result, so on Overflow it keeps its
      // old value. A number may pass readNumber and still fail here: 70000 is a fine single but
      // too large for a 16-bit field.
      if (const auto rounded = console::roundedLong(static_cast<double>(reading.value))) {
        record.*stat.longField = *rounded;
        return CommandOutcome::Applied;
      }
      return CommandOutcome::Overflow;
    case StatStore::Integer:
      if (const auto rounded = console::roundedInteger(static_cast<double>(reading.value))) {
        record.*stat.field = *rounded;
        return CommandOutcome::Applied;
      }
      return CommandOutcome::Overflow;
    case StatStore::Text: break;
  }
  return CommandOutcome::Applied;
}

}  // namespace

StatCommand splitCommand(std::string_view line) {
  const std::size_t space = line.find(' ');
  // Without a space both parts stay empty, as does the keyword of a line that starts with one. No
  // entry in statKeywords has an empty keyword, so such lines end as IllegalStatName.
  if (space == std::string_view::npos) return {};
  return {std::string(trimSpaces(line.substr(0, space))),
          std::string(trimSpaces(line.substr(space)))};
}

std::string commandKey(std::string_view keywordText) {
  // A shorter text is taken whole: "experience" gives "EXPE" and "dex" gives "DEX".
  return console::asciiUpper(keywordText.substr(0, 4));
}

// The limits are applied after each command, so "pmut 40" is stored, cut to 17 and still reported
// as Applied. An out-of-range Pmut or Mmut already in the record is corrected even by a command
// that is refused.
CommandOutcome applyStatCommand(CharacterRecord& record, std::string_view line) {
  const StatCommand command = splitCommand(line);
  const std::string key = commandKey(command.keywordText);
  CommandOutcome outcome = CommandOutcome::IllegalStatName;
  for (const StatKeyword& stat : statKeywords) {
    if (stat.keyword == key) {
      outcome = store(record, stat, command);
      break;
    }
  }
  // Pmut and Mmut stay between 1 and the number of powers the sheet lists.
  keepInRange(record.Pmut, static_cast<std::int16_t>(physicalPowerNames.size()));
  keepInRange(record.Mmut, static_cast<std::int16_t>(mentalPowerNames.size()));
  return outcome;
}

std::string_view outcomeMessage(CommandOutcome outcome) {
  switch (outcome) {
    case CommandOutcome::IllegalStatName: return "Illegal stat name";
    case CommandOutcome::Overflow: return "Overflow";
    case CommandOutcome::Applied: break;
  }
  return {};
}

void editStats(console::Console& console, CharacterRecord& record) {
  // Points at the literals outcomeMessage returns, so it stays valid from one round to the next.
  std::string_view message;
  for (;;) {
    drawCharacterSheet(console, record);
    console.setColor(kPromptColor);
    console.moveCursor(5, kTextColumn);
    console.printLine("Enter stat followed by value (4 characters are sufficient)");
    console.moveCursor(6, kTextColumn);
    console.printLine("For example, 'pmut 11' or 'dex 25'");
    console.moveCursor(7, kTextColumn);
    console.printLine("Simply hitting Enter will end");
    // Row 14 lies within the power lists, so the message has to be printed after the sheet and
    // covers part of them.
    if (!message.empty()) {
      console.moveCursor(kMessageRow, kTextColumn);
      console.printLine(message);
    }
    // Moved back up after the message, so typing starts on row 8 either way.
    console.moveCursor(kInputRow, kTextColumn);
    const std::optional<std::string> line = console.inputLine("");
    // The end of input ends editing like an empty line, so the edits are saved.
    if (!line || line->empty() || *line == "\r") return;
    // An applied command gives an empty text, which clears the message before the next redraw.
    message = outcomeMessage(applyStatCommand(record, *line));
    if (!message.empty()) console.noteRefusedLine(message);
  }
}

}  // namespace sheetfix
