// A locale that writes numbers with a decimal comma, for tests of number
// reading and writing that must not depend on it.
#pragma once

#include <clocale>
#include <string>

namespace test_support {

// LC_NUMERIC in a locale with a decimal comma for as long as this lives,
// then back as it was. active() is false where no such locale is installed.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = previous != nullptr ? previous : "C";
    active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
              std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
  }
  ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace test_support

namespace test_support {

// LC_CTYPE, the character set the C library reads text in, set to `name`
// for as long as this lives, then back as it was. active() is false where
// no such locale is installed.
class CharacterSetLocale {
 public:
  explicit CharacterSetLocale(const char* name) {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    saved_ = previous != nullptr ? previous : "C";
    active_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CharacterSetLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }

  CharacterSetLocale(const CharacterSetLocale&) = delete;
  CharacterSetLocale& operator=(const CharacterSetLocale&) = delete;

  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace test_support
