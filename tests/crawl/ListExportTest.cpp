// SPDX-License-Identifier: MIT
#include "crawl/ListExport.h"

#include <gtest/gtest.h>

#include "crawl/ReferrerTable.h"
#include "crawl/SharedList.h"
#include "support/TempDir.h"

namespace tramo::crawl {
namespace {

TEST(ListExport, Formats) {
  SharedList analysis;
  ReferrerTable referrers;
  referrers.Record("http://h/a.jpg", "http://h/index.html", 1, analysis, 20000);
  referrers.Record("http://h/q\"\\.jpg", "http://h/p \"x\".html", 2, analysis, 20000);
  const std::vector<std::string> lines = {"http://h/a.jpg", "http://h/pasted.jpg",
                                          "http://h/q\"\\.jpg", "http://h/t\tab.jpg"};
  struct Case {
    ExportFormat format;
    std::string text;
  };
  const Case cases[] = {
      {ExportFormat::kAria2,
       "http://h/a.jpg\n  referer=http://h/index.html\nhttp://h/pasted.jpg\n"
       "http://h/q\"\\.jpg\n  referer=http://h/p \"x\".html\nhttp://h/t%09ab.jpg\n"},
      {ExportFormat::kCurl,
       "url = \"http://h/a.jpg\"\nreferer = \"http://h/index.html\"\nremote-name\nnext\n"
       "url = \"http://h/pasted.jpg\"\nremote-name\nnext\n"
       "url = \"http://h/q\\\"\\\\.jpg\"\nreferer = \"http://h/p \\\"x\\\".html\"\nremote-name\n"
       "next\nurl = \"http://h/t%09ab.jpg\"\nremote-name\n"},
      {ExportFormat::kTsv,
       "address\treferer\tlevel\nhttp://h/a.jpg\thttp://h/index.html\t1\n"
       "http://h/pasted.jpg\t\t\nhttp://h/q\"\\.jpg\thttp://h/p \"x\".html\t2\n"
       "http://h/t%09ab.jpg\t\t\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportText(c.format, lines, referrers), c.text) << static_cast<int>(c.format);
  }
  // An empty list: nothing but the TSV's header.
  EXPECT_EQ(ExportText(ExportFormat::kAria2, {}, referrers), "");
  EXPECT_EQ(ExportText(ExportFormat::kCurl, {}, referrers), "");
  EXPECT_EQ(ExportText(ExportFormat::kTsv, {}, referrers), "address\treferer\tlevel\n");

  testing::TempDir dir;
  ASSERT_EQ(
      WriteExport(dir.path() + "/list.tsv", ExportFormat::kTsv, {"http://h/a.jpg"}, referrers), "");
  EXPECT_EQ(dir.Read("list.tsv"),
            "address\treferer\tlevel\nhttp://h/a.jpg\thttp://h/index.html\t1\n");
  EXPECT_NE(WriteExport(dir.path() + "/no/such/folder/x", ExportFormat::kTsv, {}, referrers), "");
}

// The first page an address was found on stays; the table forgets the
// entries of deleted lines once it has grown to twice the list's limit.
TEST(ReferrerTable, FirstPageStaysAndTheTableStaysBounded) {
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

}  // namespace
}  // namespace tramo::crawl
