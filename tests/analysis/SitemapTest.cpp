// SPDX-License-Identifier: MIT
#include "analysis/Sitemap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tramo::analysis {
namespace {

// sitemap is what SitemapLocations must return: whether the text is taken as a sitemap at all.
// locations are the loc values passed to the callback, in document order.
struct SitemapCase {
  const char* name;
  std::string text;
  bool sitemap;
  std::vector<std::string> locations;
};
void PrintTo(const SitemapCase& c, std::ostream* os) { *os << c.name; }

class Sitemaps : public ::testing::TestWithParam<SitemapCase> {};

// The callback gets a string_view. emplace_back builds a std::string from it, so found holds its
// own copy of each location after SitemapLocations returns.
TEST_P(Sitemaps, GiveTheirLocations) {
  const SitemapCase& c = GetParam();
  std::vector<std::string> found;
  EXPECT_EQ(SitemapLocations(c.text, [&](std::string_view loc) { found.emplace_back(loc); }),
            c.sitemap);
  EXPECT_EQ(found, c.locations);
}

// The root element decides: urlset and sitemapindex, with or without a prefix, and after a BOM or
// comment, are sitemaps, while html and rss are not, even if they contain loc. A loc's text is
// trimmed, and CDATA and references are decoded. image:loc counts but location does not. A cut-off
// document keeps only the locs already closed.
const SitemapCase kSitemapCases[] = {
    {"UrlSet",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
     "<url><loc>http://h/a/</loc><lastmod>2026-01-01</lastmod></url>\n"
     "<url><loc>\n  http://h/b?x=1&amp;y=2  \n</loc></url></urlset>",
     true,
     {"http://h/a/", "http://h/b?x=1&y=2"}},
    {"IndexWithCommentAndBom",
     "\xEF\xBB\xBF<!-- made by a generator --><sitemapindex><sitemap><loc>http://h/s1.xml</loc>"
     "</sitemap><sitemap><loc>http://h/s2.xml</loc></sitemap></sitemapindex>",
     true,
     {"http://h/s1.xml", "http://h/s2.xml"}},
    {"PrefixesCdataAndReferences",
     "<sm:urlset xmlns:sm=\"x\"><sm:url><sm:loc><![CDATA[http://h/c&d]]></sm:loc></sm:url>"
     "<sm:url><sm:loc>http://h/&#x65;&#233;</sm:loc></sm:url><sm:url><sm:loc/></sm:url>"
     "</sm:urlset>",
     true,
     {"http://h/c&d", "http://h/e\xc3\xa9"}},
    {"ImageLocationsTooButNoOtherElement",
     "<urlset><url><loc>http://h/1</loc><image:image><image:loc>http://h/i.jpg</image:loc>"
     "</image:image><location>x</location></url></urlset>",
     true,
     {"http://h/1", "http://h/i.jpg"}},
    {"HtmlIsNoSitemap", "<html><body><loc>http://h/x</loc></body></html>", false, {}},
    {"FeedIsNoSitemap", "<?xml version=\"1.0\"?><rss><loc>http://h/x</loc></rss>", false, {}},
    {"CutOffEnds", "<urlset><url><loc>http://h/1</loc><url><loc>http://h/2", true, {"http://h/1"}},
    {"Empty", "", false, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, Sitemaps, ::testing::ValuesIn(kSitemapCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tramo::analysis
