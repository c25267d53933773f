// SPDX-License-Identifier: MIT
#pragma once

// The %XX form of a byte in an address (RFC 3986 2.1: upper-case hex), and
// the value of a hex digit. Inline: the encoders call them per byte. Pure;
// any thread.

#include <string>

namespace tramo::platform {

inline void AppendPercentCode(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// 0..15, or -1 when `c` is no hex digit.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace tramo::platform
