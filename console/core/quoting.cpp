#include "console/core/quoting.hpp"

#include <cstddef>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>

#include "console/core/hex.hpp"
#include "console/core/utf8.hpp"

namespace console {

std::string quoteArgument(std::string_view argument) {
  std::string quoted;
  quoted.reserve(argument.size() + 2);
  quoted += '\'';
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      quoted += c;
    } else {
      quoted += "\\x";
      appendHex(quoted, byte, 2, HexCase::Upper);
    }
  }
  quoted += '\'';
  return quoted;
}

namespace {

// Whether the locale reads UTF-8: its C library turns "é" in UTF-8 into
// the one character U+00E9.
bool localeReadsUtf8() {
  std::mbstate_t state{};
  wchar_t wide = 0;
  return std::mbrtowc(&wide, "\xc3\xa9", 2, &state) == 2 && wide == 0xE9;
}

// Whether the locale prints a character beyond ASCII.
bool printableInLocale(char32_t codePoint) {
  if constexpr (sizeof(wchar_t) < 4) {
    if (codePoint > 0xFFFF) return false;
  }
  return std::iswprint(static_cast<std::wint_t>(codePoint)) != 0;
}

bool isAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// ASCII a shell takes as it is.
bool plainInShell(char c, bool first) {
  if (c == '#' || c == '~') return !first;  // a comment, a home folder, only at the start
  return isAlphanumeric(c) || std::string_view("%+,-./:@]_{}").find(c) != std::string_view::npos;
}

// ASCII that means the same within double quotes as within single ones, so
// that a name whose only trouble is a single quote can be shown in double
// quotes ("it's"): no '$', '`', '\\', '"' or '!' in it, no character a
// shell's words keep apart.
bool sameInDoubleQuotes(char c, bool first) {
  if (c == '#' || c == '~') return first;
  return isAlphanumeric(c) || std::string_view("%+,-./:@]_ '").find(c) != std::string_view::npos;
}

void appendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// A piece of a name: its bytes, and whether they are shown as $'\ooo'.
struct NamePiece {
  std::size_t length = 1;
  bool escaped = false;
};

NamePiece pieceAt(std::string_view rest, bool utf8) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  if (lead < 0x80) return {1, lead < 0x20 || lead == 0x7F};
  if (!utf8) return {1, true};
  const Utf8Piece piece = readUtf8(rest);
  // A byte that is no character is escaped alone; the next one is read
  // afresh.
  if (!piece.whole) return {1, true};
  return {piece.length, !printableInLocale(piece.codePoint)};
}

}  // namespace

std::string quoteFileName(std::string_view name) {
  if (name.empty()) return "''";
  const bool utf8 = localeReadsUtf8();
  bool plain = true;
  bool doubleQuotable = true;
  bool singleQuote = false;
  for (std::size_t k = 0; k < name.size();) {
    const NamePiece piece = pieceAt(name.substr(k), utf8);
    if (piece.escaped) {
      plain = doubleQuotable = false;
    } else if (piece.length == 1 && static_cast<unsigned char>(name[k]) < 0x80) {
      plain = plain && plainInShell(name[k], k == 0);
      doubleQuotable = doubleQuotable && sameInDoubleQuotes(name[k], k == 0);
      singleQuote = singleQuote || name[k] == '\'';
    }
    k += piece.length;
  }
  if (plain) return std::string(name);
  if (singleQuote && doubleQuotable) return '"' + std::string(name) + '"';

  // In single quotes throughout: an escaped run closes them and opens $'...',
  // and the text after it opens them again ("'a'$'\n''b'", "''$'\t'").
  std::string quoted = "'";
  bool escaping = false;
  for (std::size_t k = 0; k < name.size();) {
    const NamePiece piece = pieceAt(name.substr(k), utf8);
    if (piece.escaped) {
      if (!escaping) quoted += "'$'";
      escaping = true;
      for (std::size_t n = 0; n < piece.length; ++n) {
        appendEscaped(quoted, static_cast<unsigned char>(name[k + n]));
      }
    } else {
      if (escaping) quoted += "''";
      escaping = false;
      if (name[k] == '\'') {
        quoted += "'\\''";
      } else {
        quoted.append(name, k, piece.length);
      }
    }
    k += piece.length;
  }
  quoted += '\'';
  return quoted;
}

}  // namespace console
