#include "console/core/quoting.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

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

namespace {

// Bytes that need no quoting in a shell word.
bool plainInShell(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') ||
         std::string_view("%+,-./:=@_^~#").find(static_cast<char>(byte)) != std::string_view::npos;
}

// The length of the well-formed UTF-8 character at the start of `text`
// (0: none there).
std::size_t utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned smallest = 0;
  unsigned value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, smallest = 0x80, value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, smallest = 0x800, value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, smallest = 0x10000, value = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

std::string escapedByte(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  std::string octal = "\\";
  octal += static_cast<char>('0' + (byte >> 6));
  octal += static_cast<char>('0' + ((byte >> 3) & 7));
  octal += static_cast<char>('0' + (byte & 7));
  return octal;
}

}  // namespace

std::string quoteFileName(std::string_view name) {
  if (name.empty()) return "''";
  bool plain = true;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const auto byte = static_cast<unsigned char>(name[k]);
    if (byte >= 0x80) {
      const std::size_t length = utf8Length(name.substr(k));
      if (length == 0) plain = false;
      k += length == 0 ? 0 : length - 1;
    } else if (!plainInShell(byte)) {
      plain = false;
    }
  }
  // A leading '~' or '#' means something to a shell too.
  if (plain && name[0] != '~' && name[0] != '#') return std::string(name);

  std::string quoted;
  bool inQuotes = false;   // within '...'
  bool inEscapes = false;  // within $'...'
  const auto closeEscapes = [&] {
    if (inEscapes) quoted += '\'';
    inEscapes = false;
  };
  for (std::size_t k = 0; k < name.size();) {
    const auto byte = static_cast<unsigned char>(name[k]);
    const std::size_t length = byte >= 0x80 ? utf8Length(name.substr(k)) : 1;
    const bool control = byte < 0x20 || byte == 0x7F || length == 0;
    if (control) {
      if (inQuotes) quoted += '\'';
      inQuotes = false;
      if (!inEscapes) quoted += "$'";
      inEscapes = true;
      quoted += escapedByte(byte);
      ++k;
      continue;
    }
    closeEscapes();
    if (byte == '\'') {
      if (inQuotes) quoted += '\'';
      inQuotes = false;
      quoted += "\\'";
    } else {
      if (!inQuotes) quoted += '\'';
      inQuotes = true;
      quoted.append(name.substr(k, length));
    }
    k += length;
  }
  closeEscapes();
  if (inQuotes) quoted += '\'';
  return quoted;
}

}  // namespace console
