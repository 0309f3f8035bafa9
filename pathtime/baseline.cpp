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
// dungeon's rows and each search's start cell and time.
class BaselineReader final : public nlohmann::json_sax<Json> {
 public:
  // A whole number, or nothing for any other value.
  struct Value {
    std::optional<long long> whole;
    std::optional<double> number;
    std::optional<std::string> text;
  };

  bool null() override { return value({}); }
  bool boolean(bool) override { return value({}); }
  bool number_integer(number_integer_t n) override {
    return value({n, static_cast<double>(n), std::nullopt});
  }
  bool number_unsigned(number_unsigned_t n) override {
    Value v;
    v.number = static_cast<double>(n);
    if (n <= static_cast<number_unsigned_t>(std::numeric_limits<long long>::max())) {
      v.whole = static_cast<long long>(n);
    }
    return value(v);
  }
  bool number_float(number_float_t n, const string_t&) override {
    Value v;
    v.number = n;
    return value(v);
  }
  bool string(string_t& text) override { return value({std::nullopt, std::nullopt, text}); }
  bool binary(binary_t&) override { return value({}); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      topIsObject_ = true;
    } else if (depth_ == 1 && (key_ == "dungeon" || key_ == "searches")) {
      return Refuse(key_ == "dungeon" ? "\"dungeon\" is not an array of strings"
                                      : "\"searches\" is not an array of objects");
    } else if (InSearches() && depth_ == 2) {
      search_ = Search{};
    } else if (InDungeon() && depth_ == 2) {
      return Refuse("\"dungeon\" is not an array of strings");
    }
    return Enter();
  }
  bool end_object() override {
    Leave();
    if (InSearches() && depth_ == 2) return EndSearch();
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return Refuse("not an object");
    if (depth_ == 1) {
      if (key_ == "dungeon") {
        sawDungeon_ = true;
        baseline_.dungeonRows.clear();
      } else if (key_ == "searches") {
        sawSearches_ = true;
        baseline_.starts.clear();
        baseline_.nanoseconds.clear();
      }
    } else if ((InDungeon() || InSearches()) && depth_ == 2) {
      return Refuse(InDungeon() ? "\"dungeon\" is not an array of strings"
                                : "\"searches\" is not an array of objects");
    }
    return Enter();
  }
  bool end_array() override {
    Leave();
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) key_ = name;
    if (depth_ == 3 && InSearches()) searchKey_ = name;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    notJsonAt_ = position;
    return false;
  }

  // The baseline, or the reason it is none.
  // `size`: the document's length in bytes.
  std::variant<Baseline, std::string> result(std::string_view label, std::size_t size) const {
    const std::string quoted(label);
    if (notJsonAt_) {
      // The parser counts from 1, the end of the text as one more.
      if (size == 0) return quoted + " is not JSON (it is empty)";
      if (*notJsonAt_ > size) return quoted + " is not JSON (it ends too soon)";
      return quoted + " is not JSON (at byte " + std::to_string(*notJsonAt_) + ")";
    }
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
    Baseline baseline = baseline_;
    baseline.seed = *seed_;
    return baseline;
  }

 private:
  struct Search {
    std::optional<long long> row, column, ns;
  };

  bool InDungeon() const { return depth_ >= 2 && member_ == "dungeon"; }
  bool InSearches() const { return depth_ >= 2 && member_ == "searches"; }

  bool Enter() {
    if (depth_ == 1) member_ = key_;
    ++depth_;
    return true;
  }
  void Leave() { --depth_; }

  bool value(const Value& v) {
    if (depth_ == 0) return Refuse("not an object");
    if (depth_ == 1) {
      if (key_ == "seed") {
        // As --seed takes it: the nearest single below 86400.
        if (!v.number || !(*v.number >= 0.0) || !(static_cast<float>(*v.number) < 86400.0f)) {
          return Refuse("\"seed\" is not a clock reading from 0 to below 86400");
        }
        seed_ = static_cast<float>(*v.number);
      }
      if (key_ == "dungeon") return Refuse("\"dungeon\" is not an array of strings");
      if (key_ == "searches") return Refuse("\"searches\" is not an array of objects");
      return true;
    }
    if (InDungeon() && depth_ == 2) {
      if (!v.text) return Refuse("\"dungeon\" is not an array of strings");
      baseline_.dungeonRows.push_back(*v.text);
      return true;
    }
    if (InSearches() && depth_ == 2) return Refuse("\"searches\" is not an array of objects");
    if (InSearches() && depth_ == 3) {
      std::optional<long long>* field = searchKey_ == "ns"       ? &search_.ns
                                        : searchKey_ == "row"    ? &search_.row
                                        : searchKey_ == "column" ? &search_.column
                                                                 : nullptr;
      if (field != nullptr) {
        if (!v.whole || *v.whole < 0)
          return Refuse(SearchProblem("no whole \"" + searchKey_ + "\" of 0 or more"));
        *field = v.whole;
      }
    }
    return true;
  }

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

  std::string SearchProblem(const std::string& what) const {
    return "search " + std::to_string(baseline_.nanoseconds.size() + 1) + " has " + what;
  }

  bool Refuse(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }

  int depth_ = 0;       // containers open
  std::string key_;     // the last member name of the document's object
  std::string member_;  // the member whose value holds the open containers
  std::string searchKey_;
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
  Json::sax_parse(text.begin(), text.end(), &reader);
  return reader.result(label, text.size());
}

std::variant<Baseline, std::string> ReadBaseline(const std::string& name) {
  const std::string label = console::quoteFileName(name);
  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return "cannot read " + label + ": " + console::systemReason(errno);
  std::string text;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    text.append(buffer, got);
  }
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
  return ParseBaseline({}, name);
}

#endif

}  // namespace pathtime
