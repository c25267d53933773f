// SPDX-License-Identifier: MIT
#include "platform/IntegerText.h"

#include "platform/PercentCode.h"

namespace tramo::platform {

std::optional<int32_t> ParseInt32(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  // The sign comes before any prefix, so "-$10" is -16.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Nothing left to parse means no value: "", "   ", "-" and "0x" all give nullopt.
  if (i == text.size()) return std::nullopt;
  uint64_t value = 0;
  // A negative decimal may reach 2147483648, so "-2147483648" parses. The check runs after each
  // digit, so the 64-bit value cannot overflow.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  for (; i < text.size(); ++i) {
    const int digit =
        hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  auto bits = static_cast<uint32_t>(value);
  // Negation is done modulo 2^32: "-$1" gives 0xFFFFFFFF, which is -1, and "-$FFFFFFFF" gives 1.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

}  // namespace tramo::platform
