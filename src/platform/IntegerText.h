// SPDX-License-Identifier: MIT
#pragma once

// Text to a signed 32-bit integer, as the settings and the option page read
// typed numbers: leading spaces, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Nothing may follow.
// Decimal values must fit in 32 bits; hexadecimal ones may use all 32 bits
// and wrap ("$FFFFFFFF" is -1). Pure function; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tramo::platform {

std::optional<int32_t> ParseInt32(std::string_view text);

}  // namespace tramo::platform
