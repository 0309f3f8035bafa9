// The stat editor: one command per line, a stat keyword and a value, until
// an empty line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "sheetfix/record/character_file.hpp"
#include "sheetfix/record/field_table.hpp"

namespace sheetfix {

enum class StatStore : std::uint8_t {
  Text,     // the value text itself (`text`: Name)
  Integer,  // rounded to a signed 16-bit integer (`field`)
  Long,     // rounded to a signed 32-bit integer (`longField`: Experience)
  Single,   // the value unchanged (`single`: Time)
};

struct StatKeyword {
  std::string_view keyword;
  StatStore store = StatStore::Text;
  // The field `store` names; the others are null.
  std::string CharacterRecord::*text = nullptr;
  std::int16_t CharacterRecord::*field = nullptr;
  std::int32_t CharacterRecord::*longField = nullptr;
  float CharacterRecord::*single = nullptr;
};

// In matching order; the first keyword equal to the key decides. Built
// from the record's field table (record/field_table.hpp).
extern const std::array<StatKeyword, fields::kKeywords> statKeywords;

// A command line cut at its first space: both parts trimmed of spaces.
// Without a space both are empty.
struct StatCommand {
  std::string keywordText;
  std::string valueText;
};
StatCommand splitCommand(std::string_view line);

// The keyword text in upper case (a to z only), cut to 4 characters.
std::string commandKey(std::string_view keywordText);

enum class CommandOutcome : std::uint8_t {
  Applied,
  IllegalStatName,  // the key matches no keyword; nothing changes
  Overflow,         // the value does not fit the field, which keeps its value
};

// Applies one command line to `record`, then brings Pmut into 1..17 and
// Mmut into 1..13 whatever the outcome.
CommandOutcome applyStatCommand(CharacterRecord& record, std::string_view line);

// The message shown at row 14, column 10 for an outcome; empty for Applied.
std::string_view outcomeMessage(CommandOutcome outcome);

// The loop: draw the sheet and the prompt, read a line, apply it. Returns on
// an empty line, a line of one carriage return, or the end of input. The
// message of the last command stays visible under the redrawn sheet until
// the next line is entered.
void editStats(console::Console& console, CharacterRecord& record);

}  // namespace sheetfix
