/*
 * Turns assignments such as list1Values[2][5]=17 into a JSON document that holds only the members
 * they touch. setDocument runs two passes over one DocumentMaker: resizeLists applies the list
 * counts, then assign places each value in the order given. A member changed in part is first
 * copied whole from the record's own document, so its other values stay as they were. Problems are
 * collected rather than thrown, and a single one leaves the document empty.
 */
#include "sheetfix/json/set_document.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>

#include "console/core/quoting.hpp"
#include "sheetfix/json/json_value.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "sheetfix/record/field_table.hpp"

namespace sheetfix {
namespace {

// One step below a top-level member: an array's index or an object's key.
using Step = std::variant<std::size_t, std::string>;

// pairTable[3].first becomes the member "pairTable" with the steps 3 and "first"; a plain name has
// no steps.
struct Path {
  std::string member;
  std::vector<Step> steps;
};

// Plain ranges rather than isalnum, which depends on the locale and is undefined for negative char
// values.
bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// An index of more digits is no path: 18 always fit.
constexpr std::size_t kLongestIndex = 18;

// NAME, then any of [INDEX] and .KEY.
std::optional<Path> readPath(std::string_view text) {
  Path path;
  std::size_t k = 0;
  while (k < text.size() && isNameCharacter(text[k])) path.member += text[k++];
  if (path.member.empty()) return std::nullopt;
  while (k < text.size()) {
    if (text[k] == '[') {
      std::size_t index = 0;
      std::size_t digits = 0;
      // "12" is read as 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12. A 19th digit is left unread, so the
      // check for ']' below rejects the path.
      for (++k; k < text.size() && text[k] >= '0' && text[k] <= '9' && digits < kLongestIndex;
           ++k, ++digits) {
        index = index * 10 + static_cast<std::size_t>(text[k] - '0');
      }
      // Turns down "[]", "[-1]" and an index that is never closed.
      if (digits == 0 || k >= text.size() || text[k] != ']') return std::nullopt;
      ++k;
      path.steps.emplace_back(index);
    } else if (text[k] == '.') {
      std::string key;
      for (++k; k < text.size() && isNameCharacter(text[k]); ++k) key += text[k];
      if (key.empty()) return std::nullopt;
      path.steps.emplace_back(std::move(key));
    } else {
      return std::nullopt;
    }
  }
  return path;
}

JsonValue parsed(std::string_view text) {
  std::string error;
  std::optional<JsonValue> value = parseJsonValue(text, error);
  if (!value) throw std::logic_error("a record's document is not JSON: " + error);
  return std::move(*value);
}

// An entry of each list as a save of a longer list adds it: empty names,
// zero values.
const JsonValue& blankEntries() {
  // Built on first use and then kept. Every count is 1 and every list has one entry, so the parsed
  // document holds a sample of each list's entry for resize() to copy.
  static const JsonValue entries = [] {
    CharacterRecord record;
    fields::forEachField([&record]<class Field>(const Field& field) {
      if constexpr (std::is_same_v<Field, fields::CountField>) {
        record.*field.member = 1;
      } else if constexpr (requires { field.count; }) {
        (record.*field.member).resize(1);
      }
    });
    return parsed(recordJson(record));
  }();
  return entries;
}

// The count of the list whose names or values `member` holds ("list1Count"
// for "list1Names"); empty for any other member.
std::string countOf(std::string_view member) {
  std::string count;
  fields::forEachField([&]<class Field>(const Field& field) {
    // Only a list that some count governs has this link to its count field.
    if constexpr (requires { field.count; }) {
      if (field.name == member) count = field.count->name;
    }
  });
  return count;
}

// Whether `member` is a list's count.
bool isCount(std::string_view member) {
  bool found = false;
  fields::forEachField([&]<class Field>(const Field& field) {
    if constexpr (std::is_same_v<Field, fields::CountField>) found = found || field.name == member;
  });
  return found;
}

// The names and values that `count` counts.
std::vector<std::string> countedBy(std::string_view count) {
  std::vector<std::string> members;
  fields::forEachField([&]<class Field>(const Field& field) {
    if constexpr (requires { field.count; }) {
      if (field.count->name == count) members.emplace_back(field.name);
    }
  });
  return members;
}

// record_ is the record's whole document and is only read; made_ grows by the members that
// assignments touch, in the order they are first touched.
class DocumentMaker {
 public:
  explicit DocumentMaker(const CharacterRecord& record) : record_(parsed(recordJson(record))) {
    made_.kind = JsonValue::Kind::Object;
  }

  void assign(std::string_view assignment) {
    // Only the first '=' splits, so the value may contain more of them. Without one, the whole
    // text is the path and the value is empty.
    const std::size_t equals = assignment.find('=');
    const std::string_view pathText = assignment.substr(0, equals);
    const std::string_view valueText =
        equals == std::string_view::npos ? std::string_view() : assignment.substr(equals + 1);
    const std::optional<Path> path = readPath(pathText);
    if (!path) {
      // What is no path may hold anything: it is shown as a name is.
      problem(console::quoteKey(pathText),
              "not a path: expected NAME, NAME[INDEX]... or NAME.KEY, such as Dex, "
              "list1Values[2][5] or pairTable[3].first");
      return;
    }
    std::string error;
    std::optional<JsonValue> value = parseJsonValue(valueText, error);
    if (!value) {
      // True when the text starts like a bare word: Name=Conan gets the advice to quote it, while
      // Dex=1x starts with a digit and gets the parser's error.
      const bool bare = !valueText.empty() && valueText.front() != '"' &&
                        valueText.find_first_of("0123456789-[{") != 0;
      problem(pathText, bare ? "the value must be JSON: a string needs its double quotes, as in " +
                                   console::quoteArgument(std::string(pathText) + "=\"" +
                                                          std::string(valueText) + "\"")
                             : "the value is not JSON: " + error);
      return;
    }
    // The whole member is replaced, along with anything earlier assignments put in it, so nothing
    // is copied from the record.
    if (path->steps.empty()) {
      place(path->member) = std::move(*value);
      return;
    }
    // Checked before place(), so an unknown key leaves no null member behind.
    const JsonValue* original = record_.member(path->member);
    if (original == nullptr) {
      problem(pathText, "no such key");
      return;
    }
    JsonValue* slot = &place(path->member);
    // Null marks a member that place() has just added. One already there keeps its earlier
    // changes, so several assignments to one list add up.
    if (slot->kind == JsonValue::Kind::Null) *slot = *original;
    std::string where = path->member;
    for (const Step& step : path->steps) {
      // A null slot means stepInto has already recorded the problem. With each step taken, `where`
      // grows from list1Values to list1Values[2] to list1Values[2][5].
      slot = stepInto(*slot, step, path->member, where);
      if (slot == nullptr) return;
    }
    *slot = std::move(*value);
  }

  // The counts first, so entries past the old count can be set.
  void resizeLists(std::span<const std::string> assignments) {
    for (const std::string& assignment : assignments) {
      const std::optional<Path> path = readPath(assignment.substr(0, assignment.find('=')));
      // Anything unusable is passed over silently here, because assign() sees the same assignment
      // later and reports a bad path or value.
      if (!path || !path->steps.empty() || !isCount(path->member)) continue;
      std::string error;
      const std::size_t equals = assignment.find('=');
      if (equals == std::string::npos) continue;
      const std::optional<JsonValue> value = parseJsonValue(assignment.substr(equals + 1), error);
      // Only plain integers pass, so 1e3 and 2.5 do not. Six characters are enough for -32768 and
      // keep std::stol within range.
      if (!value || value->kind != JsonValue::Kind::Number ||
          value->text.find_first_not_of("-0123456789") != std::string::npos ||
          value->text.size() > 6) {
        continue;  // --apply says what is wrong with it
      }
      // A negative count empties the lists. One above 32767, the most a 16-bit count can hold,
      // resizes nothing.
      const long count = std::max(0L, std::stol(value->text));
      if (count > 32767) continue;
      for (const std::string& member : countedBy(path->member)) {
        resize(member, static_cast<std::size_t>(count));
      }
    }
  }

  std::vector<std::string>& problems() { return problems_; }
  const JsonValue& made() const { return made_; }

 private:
  void problem(std::string_view path, std::string_view what) {
    problems_.push_back(std::string(path) + ": " + std::string(what));
  }

  // The member of the made document, added (null) where it is new.
  JsonValue& place(const std::string& member) {
    // keys and items run in parallel, so both must grow together. The reference returned holds
    // only until another new member is added, as that may move the items.
    if (JsonValue* found = made_.member(member)) return *found;
    made_.keys.push_back(member);
    return made_.items.emplace_back();
  }

  void resize(const std::string& member, std::size_t count) {
    const JsonValue* original = record_.member(member);
    const JsonValue* blank = blankEntries().member(member);
    if (original == nullptr || blank == nullptr || blank->items.empty()) return;
    JsonValue& slot = place(member);
    // A second count for the same list works on the list as already resized, not on the record's.
    if (slot.kind == JsonValue::Kind::Null) slot = *original;
    if (slot.kind != JsonValue::Kind::Array) return;
    // With 2 entries, a count of 4 appends two blank ones and a count of 1 drops the last.
    slot.items.resize(count, blank->items.front());
  }

  JsonValue* stepInto(JsonValue& value, const Step& step, const std::string& member,
                      std::string& where) {
    if (const auto* index = std::get_if<std::size_t>(&step)) {
      // `at` names the place being tried; `where` takes it over only on success, so a message can
      // name both the parent and the failed step.
      const std::string at = where + "[" + std::to_string(*index) + "]";
      if (value.kind != JsonValue::Kind::Array) {
        problem(at, where + " is not an array");
        return nullptr;
      }
      if (*index >= value.items.size()) {
        const std::string count = countOf(member);
        const std::string has = std::to_string(value.items.size());
        // Setting the count helps only when the list itself is too short. For list1Values[0][99]
        // the row is too short, and its length is fixed.
        if (!count.empty() && where == member) {
          problem(at, "past the " + has + " entries of " + member + "; set " + count + " too");
        } else {
          problem(at, "past the end of " + where + ", which has " + has);
        }
        return nullptr;
      }
      where = at;
      return &value.items[*index];
    }
    // The index case has returned above, so the variant holds a key here.
    const std::string& key = std::get<std::string>(step);
    const std::string at = where + "." + key;
    if (value.kind != JsonValue::Kind::Object) {
      problem(at, where + " is not an object");
      return nullptr;
    }
    JsonValue* inner = value.member(key);
    if (inner == nullptr) {
      problem(at, "no such key");
      return nullptr;
    }
    where = at;
    return inner;
  }

  JsonValue record_;
  JsonValue made_;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> setDocument(const CharacterRecord& record,
                                     std::span<const std::string> assignments,
                                     std::string& document) {
  DocumentMaker maker(record);
  maker.resizeLists(assignments);
  // Goes on after a problem, so the caller learns of all the bad assignments in one run.
  for (const std::string& assignment : assignments) maker.assign(assignment);
  document.clear();
  if (maker.problems().empty()) document = compactJson(maker.made());
  // The maker is local and about to end, so its list is moved out; this is why problems() returns
  // a reference that is not const.
  return std::move(maker.problems());
}

}  // namespace sheetfix
