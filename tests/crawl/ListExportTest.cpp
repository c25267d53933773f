// SPDX-License-Identifier: MIT
#include "files/ListExport.h"

#include <gtest/gtest.h>

#include "crawl/ReferrerTable.h"
#include "crawl/SharedList.h"
#include "support/TempDir.h"

namespace tramo::crawl {
namespace {

// A format and the exact text it must produce from the shared lines.
struct FormatCase {
  const char* name;
  ExportFormat format;
  std::string text;
};

class ListExport : public ::testing::TestWithParam<FormatCase> {};

// Each format from the same lines: referring pages where recorded, quotes
// and backslashes encoded, a tab encoded, a line that is no address left out.
TEST_P(ListExport, Formats) {
  // Referring pages are recorded for only two of the lines; the others get no referer in any
  // format.
  SharedList analysis;
  ReferrerTable referrers;
  // The trailing arguments are the level, the analysis list and a limit; the level appears in the
  // TSV column.
  referrers.Record("http://h/a.jpg", "http://h/index.html", 1, analysis, 20000);
  referrers.Record("http://h/q\"\\.jpg", "http://h/p \"x\".html", 2, analysis, 20000);
  // The last line begins with blanks and holds no address, so it is the one line left out; the tab
  // inside the fourth line is written as %09.
  const std::vector<std::string> lines = {"http://h/a.jpg", "http://h/pasted.jpg",
                                          "http://h/q\"\\.jpg", "http://h/t\tab.jpg",
                                          "  dir=/tmp/evil"};
  const ExportedList list = ExportText(GetParam().format, lines, referrers);
  EXPECT_EQ(list.text, GetParam().text);
  EXPECT_EQ(list.leftOut, 1u);
  const ExportedList empty = ExportText(GetParam().format, {}, referrers);
  // An empty input still gives the TSV header, while the other formats give nothing.
  EXPECT_EQ(empty.text, GetParam().format == ExportFormat::kTsv ? "address\treferer\tlevel\n" : "");
  EXPECT_EQ(empty.leftOut, 0u);
}

// Aria2 writes each address followed by an indented referer line. Curl writes a block per address:
// globoff, fail, url, an optional referer, then remote-name, with "next" only between blocks. TSV
// writes address, referer and level, leaving both empty when no page is known. Quotes, backslashes
// and spaces in referring pages are percent-encoded too.
INSTANTIATE_TEST_SUITE_P(
    , ListExport,
    ::testing::Values(
        FormatCase{"Aria2", ExportFormat::kAria2,
                   "http://h/a.jpg\n  referer=http://h/index.html\nhttp://h/pasted.jpg\n"
                   "http://h/q%22%5C.jpg\n  referer=http://h/p%20%22x%22.html\n"
                   "http://h/t%09ab.jpg\n"},
        FormatCase{"Curl", ExportFormat::kCurl,
                   "globoff\nfail\nurl = \"http://h/a.jpg\"\nreferer = \"http://h/index.html\"\n"
                   "remote-name\nnext\ngloboff\nfail\nurl = \"http://h/pasted.jpg\"\nremote-name\n"
                   "next\ngloboff\nfail\nurl = \"http://h/q%22%5C.jpg\"\n"
                   "referer = \"http://h/p%20%22x%22.html\"\nremote-name\n"
                   "next\ngloboff\nfail\nurl = \"http://h/t%09ab.jpg\"\nremote-name\n"},
        FormatCase{"Tsv", ExportFormat::kTsv,
                   "address\treferer\tlevel\nhttp://h/a.jpg\thttp://h/index.html\t1\n"
                   "http://h/pasted.jpg\t\t\nhttp://h/q%22%5C.jpg\thttp://h/p%20%22x%22.html\t2\n"
                   "http://h/t%09ab.jpg\t\t\n"}),
    [](const ::testing::TestParamInfo<FormatCase>& row) { return std::string(row.param.name); });

// written is the exact output of ExportAddress, empty when the line is refused.
struct AddressCase {
  const char* name;
  std::string line;
  std::string written;  // "" when left out
};

class ExportAddressRows : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ExportAddressRows, WrittenAsRequested) {
  EXPECT_EQ(ExportAddress(GetParam().line), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    , ExportAddressRows,
    ::testing::Values(
        AddressCase{"Plain", "http://h/a.jpg", "http://h/a.jpg"},
        AddressCase{"Https", "https://h:8443/a.jpg?x=1&y=2#f", "https://h:8443/a.jpg?x=1&y=2#f"},
        AddressCase{"UpperScheme", "HTTP://h/a.jpg", "HTTP://h/a.jpg"},
        AddressCase{"CurlGlobs", "http://h/big[1-100000000]{a,b}.jpg",
                    "http://h/big%5B1-100000000%5D%7Ba,b%7D.jpg"},
        AddressCase{"Ipv6HostKeepsBrackets", "http://[::1]:8080/[x].jpg",
                    "http://[::1]:8080/%5Bx%5D.jpg"},
        AddressCase{"UnsafeCharacters", "http://h/a b\"<>^`|\\.jpg",
                    "http://h/a%20b%22%3C%3E%5E%60%7C%5C.jpg"},
        AddressCase{"ControlAndHighBytes", std::string("http://h/\x01\x7f\xe7\x94\xbb.jpg"),
                    "http://h/%01%7F%E7%94%BB.jpg"},
        AddressCase{"BlanksAroundTrimmed", " \t http://h/a.jpg \r\n", "http://h/a.jpg"},
        AddressCase{"InnerLineBreaksEncoded", "http://h/a\r\n  dir=/tmp.jpg",
                    "http://h/a%0D%0A%20%20dir=/tmp.jpg"},
        AddressCase{"OptionLine", "  out=../../etc/passwd", ""},
        AddressCase{"OtherScheme", "ftp://h/a.jpg", ""}, AddressCase{"NoHost", "http:///a.jpg", ""},
        AddressCase{"OnlyUserInfo", "http://user@/a.jpg", ""},
        AddressCase{"OnlyPort", "http://:80/a.jpg", ""}, AddressCase{"Empty", "", ""},
        AddressCase{"NearLimit", "http://h/" + std::string(kMaxExportAddress - 9, 'a'),
                    "http://h/" + std::string(kMaxExportAddress - 9, 'a')},
        AddressCase{"OverLimitOnceEncoded",
                    "http://h/" + std::string(kMaxExportAddress / 3, '\x80'), ""}),
    [](const ::testing::TestParamInfo<AddressCase>& row) { return std::string(row.param.name); });

// leftOut starts at 9 to show it is overwritten, not added to; "mailto:x@h" is the line left out.
// An empty result means success, and a missing folder gives a non-empty one.
TEST(ListExportFile, WrittenWholeWithTheLeftOutCount) {
  SharedList analysis;
  ReferrerTable referrers;
  referrers.Record("http://h/a.jpg", "http://h/index.html", 1, analysis, 20000);
  testing::TempDir dir;
  size_t leftOut = 9;
  ASSERT_EQ(WriteExport(dir.path() + "/list.tsv", ExportFormat::kTsv,
                        {"http://h/a.jpg", "mailto:x@h"}, referrers, leftOut),
            "");
  EXPECT_EQ(leftOut, 1u);
  EXPECT_EQ(dir.Read("list.tsv"),
            "address\treferer\tlevel\nhttp://h/a.jpg\thttp://h/index.html\t1\n");
  EXPECT_NE(
      WriteExport(dir.path() + "/no/such/folder/x", ExportFormat::kTsv, {}, referrers, leftOut),
      "");
}

// The first page an address was found on stays; the table forgets the
// entries of deleted lines once it has grown to twice the list's limit.
TEST(ReferrerTable, FirstPageStaysAndTheTableStaysBounded) {
  // A second Record for the same address keeps the first page. The hundred gone addresses are
  // never in the analysis list, so sweeps may drop them, while kept.jpg is listed and survives
  // every sweep; with a limit of 3 the size must stay at 9 or below.
  SharedList analysis;
  ReferrerTable referrers;
  analysis.Add("http://h/kept.jpg");
  referrers.Record("http://h/kept.jpg", "http://h/first.html", 1, analysis, 3);
  referrers.Record("http://h/kept.jpg", "http://h/second.html", 2, analysis, 3);
  ASSERT_NE(referrers.Find("http://h/kept.jpg"), nullptr);
  EXPECT_EQ(referrers.Find("http://h/kept.jpg")->page, "http://h/first.html");
  for (int i = 0; i < 100; ++i) {
    referrers.Record("http://h/gone" + std::to_string(i) + ".jpg", "http://h/p.html", 1, analysis,
                     3);
    EXPECT_LE(referrers.Size(), 9u);
  }
  EXPECT_NE(referrers.Find("http://h/kept.jpg"), nullptr);
  EXPECT_EQ(referrers.Find("http://h/nowhere.jpg"), nullptr);
}

// A table past its bound whose every entry is still listed (a restored
// crawl over the limit) sweeps each time it has doubled, not on every entry.
TEST(ReferrerTable, SweepsAmortisedPastTheBound) {
  // All 10000 addresses are listed and the limit is 10, so no sweep can remove anything. log2 of
  // 10000/20 is about nine doublings, which leaves 12 sweeps as the ceiling, where sweeping on
  // every entry past the bound would give thousands.
  SharedList analysis;
  std::vector<std::string> lines;
  for (int i = 0; i < 10000; ++i)
    lines.push_back("http://h/" + std::to_string(100000 + i) + ".jpg");
  // 100000 + i gives every line six digits, so the strings are already in sorted order.
  analysis.AssignSorted(lines);
  ReferrerTable referrers;
  for (const std::string& line : lines) referrers.Record(line, "http://h/p.html", 1, analysis, 10);
  EXPECT_EQ(referrers.Size(), lines.size());
  EXPECT_LE(referrers.Sweeps(), 12u);
}

}  // namespace
}  // namespace tramo::crawl
