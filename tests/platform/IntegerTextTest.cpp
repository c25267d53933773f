// SPDX-License-Identifier: MIT
#include "platform/IntegerText.h"

#include <gtest/gtest.h>

namespace tramo::platform {
namespace {

struct Case {
  const char* name;
  const char* text;
  std::optional<int32_t> value;
};
// Makes gtest print a row by its name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class IntegerText : public ::testing::TestWithParam<Case> {};
TEST_P(IntegerText, Converts) { EXPECT_EQ(ParseInt32(GetParam().text), GetParam().value); }
// "$", "x" and "0X" mark hex. Hex wraps at 32 bits ($FFFFFFFF gives -1) but rejects a ninth digit.
// Decimal past INT32_MAX is rejected. Leading spaces are accepted, but a tab or a trailing space
// is not.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerText,
    ::testing::Values(
        Case{"Decimal", "8080", 8080}, Case{"LeadingSpaces", "  80", 80}, Case{"Plus", "+3", 3},
        Case{"Minus", "-12", -12}, Case{"Dollar", "$1F", 31}, Case{"X", "x41", 65},
        Case{"ZeroX", "0X41", 65}, Case{"MinusHex", "-$10", -16}, Case{"HexWraps", "$FFFFFFFF", -1},
        Case{"Max", "2147483647", 2147483647}, Case{"Min", "-2147483648", INT32_MIN},
        Case{"TooBig", "2147483648", std::nullopt}, Case{"HexTooBig", "$100000000", std::nullopt},
        Case{"Empty", "", std::nullopt}, Case{"OnlySign", "-", std::nullopt},
        Case{"OnlyPrefix", "0x", std::nullopt}, Case{"TrailingSpace", "80 ", std::nullopt},
        Case{"Letters", "8o", std::nullopt}, Case{"Tab", "\t80", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tramo::platform
