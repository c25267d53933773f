// SPDX-License-Identifier: MIT
#pragma once

// Letter case of ASCII bytes only: every other byte, Shift_JIS and UTF-8
// bytes included, is left as it is. The byte-level scanner calls these per
// byte, so they stay inline. Pure; any thread.

#include <string>
#include <string_view>

namespace tramo::platform {

constexpr bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// True when `text`, upper-cased, equals `upper` (which is given in upper case).
constexpr bool EqualsAsciiUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (AsciiUpper(text[i]) != upper[i]) return false;
  }
  return true;
}

// True when `text` begins with `upper` (given in upper case), letter case ignored.
constexpr bool StartsWithAsciiUpper(std::string_view text, std::string_view upper) {
  return text.size() >= upper.size() && EqualsAsciiUpper(text.substr(0, upper.size()), upper);
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace tramo::platform
