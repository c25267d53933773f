// SPDX-License-Identifier: MIT
#include "crawl/LineFilter.h"

#include <gtest/gtest.h>

namespace tramo::crawl {
namespace {

// One table row: a rule and the lines of kLines it must keep, in their order.
struct FilterCase {
  const char* name;
  LineFilterRule rule;
  std::vector<std::string> kept;
};
// Prints only the row name, so gtest failure messages stay short.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// The lines cover letter case, digits at either end of the base name, no extension, a trailing
// slash, a leading dot, two dots and a two-letter base name.
const std::vector<std::string> kLines = {"http://h/a/banner.gif", "http://h/a/Banner.gif",
                                         "http://h/p/pic001.jpg", "http://h/p/pic002.jpg",
                                         "http://h/p/001pic.jpg", "http://h/p/noext",
                                         "http://h/p/arc.tar.gz", "http://h/dir/",
                                         "http://h/p/.hidden",    "http://h/p/ab.jpg"};

// Scope 2 tests the whole address; action 1 deletes matching lines and action 2 keeps only those,
// as the rows below show.
LineFilterRule Address(const char* text, int action) {
  LineFilterRule rule;
  rule.FilterScope = 2;
  rule.FilterAction = action;
  rule.AddressText = text;
  return rule;
}

// Scope 1 tests the base name; for 'f', 'm' or 'l' exactly one position is switched on and the
// text goes to that position's field.
LineFilterRule FileName(char position, const char* text, int action) {
  LineFilterRule rule;
  rule.FilterScope = 1;
  rule.FilterAction = action;
  rule.MatchFirst = position == 'f';
  rule.MatchMiddle = position == 'm';
  rule.MatchLast = position == 'l';
  (position == 'f' ? rule.FirstText : position == 'm' ? rule.MiddleText : rule.LastText) = text;
  return rule;
}

class LineFilterPass : public ::testing::TestWithParam<FilterCase> {};
// Passes every line of kLines through KeepsLine and compares the kept lines in order.
TEST_P(LineFilterPass, KeepsExpectedLines) {
  std::vector<std::string> kept;
  for (const std::string& line : kLines) {
    if (KeepsLine(GetParam().rule, line)) kept.push_back(line);
  }
  EXPECT_EQ(kept, GetParam().kept);
}

// In both scopes an empty text matches no line, so delete keeps everything and keep-only keeps
// nothing. "pic001" ends in "001" but "001pic" does not; the base "ab" is shorter than "abc", so
// it cannot start with it; and "arc.tar.gz" has the base "arc.tar", which ends in "tar".
INSTANTIATE_TEST_SUITE_P(
    Table, LineFilterPass,
    ::testing::Values(
        FilterCase{"AddressDeleteIsCaseSensitive",
                   Address("banner", 1),
                   {kLines[1], kLines[2], kLines[3], kLines[4], kLines[5], kLines[6], kLines[7],
                    kLines[8], kLines[9]}},
        FilterCase{"AddressKeepOnlyMatching", Address("/p/pic", 2), {kLines[2], kLines[3]}},
        FilterCase{"EmptyAddressTextDeletesNothing", Address("", 1), kLines},
        FilterCase{"EmptyAddressTextKeepsNothing", Address("", 2), {}},
        FilterCase{"LastCharactersDelete",
                   FileName('l', "001", 1),
                   {kLines[0], kLines[1], kLines[3], kLines[4], kLines[5], kLines[6], kLines[7],
                    kLines[8], kLines[9]}},
        // No extension, a name ending in "/", or a leading dot: the base name is empty.
        FilterCase{"LastCharactersKeepDropsNamesWithoutBase", FileName('l', "001", 2), {kLines[2]}},
        FilterCase{"FirstCharacters", FileName('f', "pic", 2), {kLines[2], kLines[3]}},
        FilterCase{"FirstTextLongerThanBase", FileName('f', "abc", 2), {}},
        FilterCase{"MiddleCharacters", FileName('m', "ic0", 2), {kLines[2], kLines[3]}},
        FilterCase{"TwoDotsBaseIsBeforeLastDot", FileName('l', "tar", 2), {kLines[6]}},
        FilterCase{"EmptyFileNameTextMatchesNothing", FileName('m', "", 1), kLines}),
    [](const auto& row) { return std::string(row.param.name); });

// FileNameOf gives the text after the last slash, empty when there is none; StripExtension cuts at
// the last dot and gives an empty name when there is no dot or nothing stands before it.
TEST(LineFilter, FileNameAndExtension) {
  EXPECT_EQ(FileNameOf("http://h/a/x.jpg"), "x.jpg");
  EXPECT_EQ(FileNameOf("http://h/a/"), "");
  EXPECT_EQ(FileNameOf("noslash"), "");
  EXPECT_EQ(StripExtension("a.tar.gz"), "a.tar");
  EXPECT_EQ(StripExtension(".hidden"), "");
  EXPECT_EQ(StripExtension("noext"), "");
}

}  // namespace
}  // namespace tramo::crawl
