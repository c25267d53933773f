// SPDX-License-Identifier: MIT
#include "files/ListFile.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace tramo::crawl {
namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitList : public ::testing::TestWithParam<SplitCase> {};
// Each row's text must split into exactly the row's lines, compared element by element, so a
// missing or extra empty line fails the row.
TEST_P(SplitList, Lines) { EXPECT_EQ(SplitListText(GetParam().text), GetParam().lines); }
// The rows show that CR, LF and CRLF each end a line and that a final break adds no empty line.
// They show that a NUL byte ends the text, which is why those rows build the string with an
// explicit length: the NUL stays inside it. High bytes pass through unchanged. For example,
// "a\r\r\nb": the lone CR ends "a", then CRLF ends an empty line, giving {"a", "", "b"}.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitList,
    ::testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        SplitCase{"LfOnly", "a\nb\n", {"a", "b"}}, SplitCase{"CrOnly", "a\rb\r", {"a", "b"}},
        SplitCase{"MixedEnds", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        SplitCase{"NoFinalBreak", "a\r\nb", {"a", "b"}},
        SplitCase{"EmptyLineInMiddleKept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        SplitCase{"TwoFinalBreaksGiveOneEmptyLine", "a\n\n", {"a", ""}},
        SplitCase{"CrThenCrLf", "a\r\r\nb", {"a", "", "b"}},
        SplitCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
        SplitCase{"NulEndsText", std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        SplitCase{"NulFirst", std::string("\0a", 2), {}},
        SplitCase{"BytesKept", "\x82\xa0 \xe3\x81\x82\t\x7f\r\n", {"\x82\xa0 \xe3\x81\x82\t\x7f"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Join puts the chosen ending after every line, the last included, so an empty list gives an empty
// string.
TEST(ListFile, JoinEndsEveryLine) {
  EXPECT_EQ(JoinListText({"a", "", "b"}, LineEnd::kCrLf), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinListText({"a", "b"}, LineEnd::kLf), "a\nb\n");
  EXPECT_EQ(JoinListText({}, LineEnd::kCrLf), "");
}

// The write uses CRLF endings, and reading the file back yields the same byte strings. An empty
// returned string means success for both calls.
TEST(ListFile, RoundTripsBytes) {
  testing::TempDir dir;
  const std::vector<std::string> lines = {"http://h/\x82\xa0.jpg", "", "http://h/\xe3\x81\x82.png"};
  ASSERT_EQ(WriteListFile(dir.path() + "/l.txt", lines), "");
  EXPECT_EQ(dir.Read("l.txt"), "http://h/\x82\xa0.jpg\r\n\r\nhttp://h/\xe3\x81\x82.png\r\n");
  std::vector<std::string> read;
  ASSERT_EQ(ReadListFile(dir.path() + "/l.txt", read), "");
  EXPECT_EQ(read, lines);
}

// A missing file and a directory path both return a message, and the output vector keeps its
// earlier contents.
TEST(ListFile, FailedReadLeavesLines) {
  testing::TempDir dir;
  std::vector<std::string> lines = {"kept"};
  EXPECT_NE(ReadListFile(dir.path() + "/missing.txt", lines), "");
  EXPECT_NE(ReadListFile(dir.path(), lines), "");
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace tramo::crawl
