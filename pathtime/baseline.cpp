/*
 * Turns the JSON text of an earlier run into a Baseline, or into one line saying why it cannot be
 * used, and tells whether a new run repeated that run's work. ReadBaseline loads the file and
 * hands its text to ParseBaseline, where the parser drives a BaselineReader event by event. The
 * reader tracks its place through the nesting depth and the current member, fills a Baseline as
 * values arrive, and stops the parse at the first value it refuses. Its result is taken once,
 * after the parse. Without the JSON parser, both entry points return a fixed refusal.
 */
#include "pathtime/baseline.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "console/core/errors.hpp"
#include "console/core/quoting.hpp"
#include "pathtime/main_flow.hpp"
#include "pathtime/platform.hpp"

#ifdef SPT_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

namespace pathtime {

bool CompareAvailable() {
#ifdef SPT_HAVE_JSON
  return true;
#else
  return false;
#endif
}

// With 1000 baseline searches and 200 in the record, the first 200 start cells are compared. If
// either side has no searches, the seed and the dungeon rows alone decide.
bool SameWork(const Baseline& baseline, const RunRecord& record) {
  if (baseline.seed != record.seed || baseline.dungeonRows != record.dungeonRows) return false;
  // Every repetition repeats the first one's start cells: those of the
  // shorter run must match.
  const std::size_t shared = std::min(baseline.starts.size(), record.searches.size());
  for (std::size_t k = 0; k < shared; ++k) {
    const TimedSearch& search = record.searches[k];
    if (baseline.starts[k] != std::pair<int, int>(search.row, search.column)) return false;
  }
  return true;
}

#ifdef SPT_HAVE_JSON

namespace {

using Json = nlohmann::json;

// Takes from the document, as it is parsed, only what a comparison needs,
// so a baseline of many repetitions is never held as a tree: the seed, the
// dungeon's rows and each search's start cell and time. The parser calls
// it as its own SAX interface (no virtual calls, which it then inlines).
class BaselineReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return other(); }
  bool boolean(bool) { return other(); }
  bool binary(binary_t&) { return other(); }
  bool number_integer(number_integer_t n) { return number(n, static_cast<double>(n)); }
  // A count above the long long range has no whole form, so a search's member refuses it, while
  // its double value can still be judged as a seed.
  bool number_unsigned(number_unsigned_t n) {
    const bool whole = n <= static_cast<number_unsigned_t>(std::numeric_limits<long long>::max());
    return number(whole ? std::optional<long long>(static_cast<long long>(n)) : std::nullopt,
                  static_cast<double>(n));
  }
  // A number written with a fraction or exponent arrives here, so a time of 5.0 is refused as not
  // whole, though a seed may be written that way.
  bool number_float(number_float_t n, const string_t&) { return number(std::nullopt, n); }
  bool string(string_t& text) {
    if (depth_ == 2 && member_ == Member::Dungeon) {
      baseline_.dungeonRows.push_back(std::move(text));
      return true;
    }
    return other();
  }

  bool start_object(std::size_t) {
    if (depth_ == 0) {
      topIsObject_ = true;
    } else if (depth_ == 1 && key_ != Member::Other) {
      return Refuse(WrongType(key_));
    } else if (depth_ == 2 && member_ == Member::Searches) {
      // Starts with all three members unset, so that one missing here is not filled by the
      // previous search's value.
      search_ = Search{};
    } else if (depth_ == 2 && member_ == Member::Dungeon) {
      return Refuse(WrongType(member_));
    }
    return Enter();
  }
  bool end_object() {
    --depth_;
    // The depth is already lowered, so 2 means that an element of the searches array has closed.
    // An object nested inside a search closes to depth 3 and ends nothing.
    if (depth_ == 2 && member_ == Member::Searches) return EndSearch();
    return true;
  }
  bool start_array(std::size_t) {
    if (depth_ == 0) return Refuse("not an object");
    if (depth_ == 1) {
      // Noted apart from the contents, so that an empty dungeon array is told from a missing one
      // and empty searches get their own message.
      if (key_ == Member::Dungeon) sawDungeon_ = true;
      if (key_ == Member::Searches) sawSearches_ = true;
      if (key_ == Member::Seed) return Refuse(WrongType(key_));
    } else if (depth_ == 2 && member_ != Member::Other) {
      return Refuse(WrongType(member_));
    }
    return Enter();
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool key(string_t& name) {
    if (depth_ == 1) {
      key_ = name == "seed"       ? Member::Seed
             : name == "dungeon"  ? Member::Dungeon
             : name == "searches" ? Member::Searches
                                  : Member::Other;
    } else if (depth_ == 3 && member_ == Member::Searches) {
      // Points into search_, which is reset in place, so the pointer stays valid from one search
      // to the next. Null marks a member whose value is skipped.
      field_ = name == "ns"       ? &search_.ns
               : name == "row"    ? &search_.row
               : name == "column" ? &search_.column
                                  : nullptr;
      if (field_ != nullptr) fieldName_ = name;
    }
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    notJsonAt_ = position;
    return false;
  }

  // The baseline, or the reason it is none; `size`: the document's length
  // in bytes.
  std::variant<Baseline, std::string> result(std::string_view label, std::size_t size) {
    const std::string quoted(label);
    if (notJsonAt_) {
      // The parser counts from 1, the end of the text as one more.
      if (size == 0) return quoted + " is not JSON (it is empty)";
      // A text of 9 bytes that breaks off reports position 10, past its size; a bad character
      // within it reports 9 or less.
      if (*notJsonAt_ > size) return quoted + " is not JSON (it ends too soon)";
      return quoted + " is not JSON (at byte " + std::to_string(*notJsonAt_) + ")";
    }
    // A refusal stops the parse early, so it takes precedence: members not yet reached would
    // otherwise be reported as missing.
    std::string problem = problem_;
    if (problem.empty()) {
      if (!topIsObject_) {
        problem = "not an object";
      } else if (!seed_) {
        problem = "no \"seed\"";
      } else if (!sawDungeon_) {
        problem = "no \"dungeon\"";
      } else if (!sawSearches_) {
        problem = "no \"searches\"";
      } else if (baseline_.nanoseconds.empty()) {
        problem = "\"searches\" is empty";
      }
    }
    if (!problem.empty()) return quoted + " is not a pathtime --json document: " + problem;
    baseline_.seed = *seed_;
    // Moves the rows and times out, leaving the reader spent.
    return std::move(baseline_);
  }

 private:
  // The members of the document's object that are read.
  enum class Member { Seed, Dungeon, Searches, Other };
  // Optional, so that a missing member differs from a 0, which is valid.
  struct Search {
    std::optional<long long> row, column, ns;
  };

  static std::string WrongType(Member member) {
    switch (member) {
      case Member::Seed: return "\"seed\" is not a clock reading from 0 to below 86400";
      case Member::Dungeon: return "\"dungeon\" is not an array of strings";
      case Member::Searches:
      case Member::Other: break;
    }
    return "\"searches\" is not an array of objects";
  }

  // The member is fixed on leaving depth 1 and kept for everything nested below, whatever keys
  // appear there.
  bool Enter() {
    if (depth_ == 1) {
      member_ = key_;
      // A later member of the same name counts alone.
      if (member_ == Member::Dungeon) baseline_.dungeonRows.clear();
      if (member_ == Member::Searches) {
        baseline_.starts.clear();
        baseline_.nanoseconds.clear();
      }
    }
    ++depth_;
    return true;
  }

  // A value that is no number and no row of the dungeon.
  bool other() {
    if (depth_ == 0) return Refuse("not an object");
    if (depth_ == 1 && key_ != Member::Other) return Refuse(WrongType(key_));
    if (depth_ == 2 && member_ != Member::Other) return Refuse(WrongType(member_));
    if (depth_ == 3 && member_ == Member::Searches && field_ != nullptr) return Refuse(NotWhole());
    // What remains is under an unread member or nested deeper than anything read, and is ignored.
    return true;
  }

  // Searches use `whole`, empty when the number has no long long form; the seed uses `value`.
  bool number(std::optional<long long> whole, double value) {
    if (depth_ == 3 && member_ == Member::Searches) {
      if (field_ == nullptr) return true;
      if (!whole || *whole < 0) return Refuse(NotWhole());
      *field_ = whole;
      return true;
    }
    // The upper bound is tested after rounding to single: 86399.999 becomes 86400 and is refused,
    // though the double is below the limit.
    if (depth_ == 1 && key_ == Member::Seed) {
      // As --seed takes it: the nearest single, below 86400.
      if (!(value >= 0.0) || !(static_cast<float>(value) < 86400.0f)) {
        return Refuse(WrongType(Member::Seed));
      }
      seed_ = static_cast<float>(value);
      return true;
    }
    // Numbers elsewhere follow the rules for other values: one among the dungeon's rows is
    // refused, one under an unread member is skipped.
    return other();
  }

  std::string NotWhole() const {
    return SearchProblem("no whole \"" + fieldName_ + "\" of 0 or more");
  }

  // Checks for missing members once the object closes, since they may come in any order. Start
  // cell and time are appended together, so equal indexes in both vectors mean the same search.
  bool EndSearch() {
    for (const auto& [name, field] :
         {std::pair<const char*, const std::optional<long long>*>{"row", &search_.row},
          {"column", &search_.column},
          {"ns", &search_.ns}}) {
      if (!*field) return Refuse(SearchProblem(std::string("no \"") + name + "\""));
    }
    baseline_.starts.emplace_back(static_cast<int>(*search_.row),
                                  static_cast<int>(*search_.column));
    baseline_.nanoseconds.push_back(static_cast<std::int64_t>(*search_.ns));
    return true;
  }

  // Completed searches are already counted, so with two stored the current one is named search 3.
  std::string SearchProblem(const std::string& what) const {
    return "search " + std::to_string(baseline_.nanoseconds.size() + 1) + " has " + what;
  }

  // Returning false makes the parser stop, so the first problem found is the one reported.
  bool Refuse(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }

  int depth_ = 0;                              // containers open
  Member key_ = Member::Other;                 // the last member named in the document's object
  Member member_ = Member::Other;              // the member whose value holds the open containers
  std::optional<long long>* field_ = nullptr;  // the search's member being read
  std::string fieldName_;
  bool topIsObject_ = false;
  bool sawDungeon_ = false;
  bool sawSearches_ = false;
  std::optional<float> seed_;
  Search search_;
  Baseline baseline_;
  std::string problem_;
  std::optional<std::size_t> notJsonAt_;
};

}  // namespace

std::variant<Baseline, std::string> ParseBaseline(std::string_view text, std::string_view label) {
  BaselineReader reader;
  // The returned success flag is not needed: the reader has kept the refusal or the error
  // position.
  Json::sax_parse(text.begin(), text.end(), &reader);
  return reader.result(label, text.size());
}

std::variant<Baseline, std::string> ReadBaseline(const std::string& name) {
  const std::string label = console::quoteFileName(name);
  // The file is closed on every return path; a null handle is not passed to fclose.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenForReading(name), &std::fclose);
  if (!file) return "cannot read " + label + ": " + console::systemReason(errno);
  std::string text;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    text.append(buffer, got);
  }
  // fread gives 0 both at the end and on an error, so this check keeps a partly read file from
  // being parsed as if complete.
  if (std::ferror(file.get()) != 0) {
    return "cannot read " + label + ": " + console::systemReason(errno);
  }
  return ParseBaseline(text, label);
}

#else

std::variant<Baseline, std::string> ParseBaseline(std::string_view, std::string_view) {
  return std::string(
      "--compare is not in this build: it was built without the JSON parser "
      "(nlohmann-json3-dev)");
}

std::variant<Baseline, std::string> ReadBaseline(const std::string& name) {
  // The file is not opened, so even a missing one gets the message about the build.
  return ParseBaseline({}, name);
}

#endif

}  // namespace pathtime
