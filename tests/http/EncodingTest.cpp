// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "http/ExtStrings.h"
#include "http/UUEncode.h"
#include "http/UrlEncode.h"

namespace tramo::http {
namespace {

// One table row: a name used in test output, an input, and the expected output.
struct Case {
  const char* name;
  std::string input;
  std::string expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
// Builds each parameterized test's name suffix from the row's name.
std::string CaseName(const ::testing::TestParamInfo<Case>& row) { return row.param.name; }

class UrlEncoding : public ::testing::TestWithParam<Case> {};
TEST_P(UrlEncoding, Encodes) {
  TUrlEncoder encoder;
  encoder.InputString = GetParam().input;
  EXPECT_EQ(encoder.Encode(), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, UrlEncoding,
                         ::testing::Values(Case{"Empty", "", ""}, Case{"Space", "a b", "a+b"},
                                           Case{"FormSeparators", "=&", "%3D%26"},
                                           Case{"LettersAndDigits", "aZ09", "aZ09"},
                                           Case{"PunctuationEscaped", "-_.*/", "%2D%5F%2E%2A%2F"},
                                           Case{"HighByte", "\x82", "%82"},
                                           Case{"ZeroByte", std::string("\0", 1), "%00"}),
                         CaseName);

// Runs TUUProcessor from one string into another with the given method. It also checks that
// OnBeginEncode and OnEndEncode each fire exactly once, even for empty input.
std::string Encode(const std::string& input, UUMethods method) {
  TUUProcessor processor;
  std::string out;
  int begins = 0, ends = 0;
  processor.OnBeginEncode = [&](TUUProcessor&) { ++begins; };
  processor.OnEndEncode = [&](TUUProcessor&) { ++ends; };
  processor.InputStream = &input;
  processor.OutputStream = &out;
  processor.Method = method;
  processor.Encode();
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  return out;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class Base64 : public ::testing::TestWithParam<Case> {};
TEST_P(Base64, EncodesLines) {
  EXPECT_EQ(Encode(GetParam().input, UUMethods::uuMime), GetParam().expected);
}
// Base64 via the MIME method: every output line ends in CRLF, and empty input produces no line at
// all. 46 bytes split into 45 bytes (60 characters, the 15 "QUFB" groups) on the first line and
// the last byte, padded, on the second.
INSTANTIATE_TEST_SUITE_P(Table, Base64,
                         ::testing::Values(Case{"Empty", "", ""}, Case{"OneByte", "M", "TQ==\r\n"},
                                           Case{"TwoBytes", "Ma", "TWE=\r\n"},
                                           Case{"ThreeBytes", "Man", "TWFu\r\n"},
                                           Case{"FortySixBytesMakeTwoLines",
                                                std::string(45, 'A') + "B",
                                                Repeat("QUFB", 15) + "\r\nQg==\r\n"},
                                           Case{"HighBytes", "\xff\xfe", "//4=\r\n"}),
                         CaseName);

// Unlike MIME, uuencoding ends every output, even an empty one, with the "`" end line.
TEST(UUEncoding, LengthCharacterAndEndLine) {
  EXPECT_EQ(Encode("", UUMethods::uuCode), "`\r\n");
  // "Cat": length character for 3, then four characters, then the end line.
  EXPECT_EQ(Encode("Cat", UUMethods::uuCode), "#0V%T\r\n`\r\n");
  // An incomplete last group gets no filler.
  EXPECT_EQ(Encode("C", UUMethods::uuCode), "!0P\r\n`\r\n");
}

// Base64Unbroken returns one line with no CR even for 50 bytes, which the MIME method would break
// after 45.
TEST(Base64, UnbrokenForAuthorization) {
  EXPECT_EQ(Base64Unbroken("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(Base64Unbroken(std::string(50, 'x')).find('\r'), std::string::npos);
}

// FindHeader matches header names case-insensitively and returns the line index; a line without a
// colon never matches. SetHeader replaces a line in place using the caller's spelling of the name,
// appends when the header is absent, and removes the line when the value is empty, bringing the
// count back to 3.
TEST(ExStringList, FindAndSetHeader) {
  TExStringList list;
  list.Add("GET / HTTP/1.0");
  list.Add("Host: a");
  list.Add("no colon line");
  EXPECT_EQ(list.FindHeader("host"), 1);
  EXPECT_EQ(list.FindHeader("no colon line"), -1);
  list.SetHeader("HOST", "b");
  EXPECT_EQ(list[1], "HOST: b");
  list.SetHeader("Cookie", "c=1");
  EXPECT_EQ(list[3], "Cookie: c=1");
  list.SetHeader("host", "");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.FindHeader("Host"), -1);
}

}  // namespace
}  // namespace tramo::http
