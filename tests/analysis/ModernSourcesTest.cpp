// SPDX-License-Identifier: MIT
// The second pass for today's image sources, through the page scan: each
// row a small page, the addresses filed with the option off (the attribute
// scan alone) and with it on.

#include "analysis/ModernSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/LinkRouting.h"
#include "analysis/LinkScanner.h"

namespace tramo::analysis {
namespace {

using Addresses = std::vector<std::string>;

// RecordingRouter collects the addresses in routing order. The attribute scan's addresses come
// first and the second pass's additions after them.
class RecordingRouter : public LinkRouter {
 public:
  void RouteLink(const std::string& address) override { addresses.push_back(address); }
  Addresses addresses;
};

Addresses Scan(const std::string& page, bool modern, Schemes schemes = Schemes::kHttpOnly) {
  RecordingRouter router;
  LinkScanner scanner(router);
  scanner.SetModernSources(modern);
  scanner.SetSchemes(schemes);
  scanner.AnalysePage("http://h/p/page.html", page);
  return router.addresses;
}

// One row: the page, the addresses with the second pass off, and the addresses with it on. The
// OnlyAdds test checks that off is a prefix of on.
struct Case {
  const char* name;
  std::string page;
  Addresses off;  // the attribute scan
  Addresses on;   // with the second pass (its additions after the scan's)
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kP = "http://h/p/";

// In srcset, each comma-separated candidate's descriptor ("640w", "2x", and anything in
// parentheses) is dropped, while a comma inside the address is kept. CSS url() values count in
// style attributes and elements, but not inside CSS comments. Script and style text is not read as
// tags. A value's "#" part is cut off, and data: or empty values are skipped.
const Case kCases[] = {
    {"PlaceholderSrcWithRealDataSrc",
     "<img src=\"blank.gif\" data-src=\"photos/full.jpg\">",
     {kP + "blank.gif"},
     {kP + "blank.gif", kP + "photos/full.jpg"}},
    {"SrcsetWidthAndDensityDescriptors",
     "<img src=s.jpg srcset=\"m.jpg 640w, l.jpg 1280w,x.jpg 2x\">",
     {kP + "s.jpg"},
     {kP + "s.jpg", kP + "m.jpg", kP + "l.jpg", kP + "x.jpg"}},
    {"SrcsetAddressWithCommasAndParens",
     "<img srcset=\"a,b.jpg 1x (x, y), c.jpg,, ,d.jpg\">",
     {},
     {kP + "a,b.jpg", kP + "c.jpg", kP + "d.jpg"}},
    {"DataSrcsetAndImagesrcset",
     "<source data-srcset='w.webp 1x'><link rel=preload imagesrcset='i.jpg 2x'>",
     {},
     {kP + "w.webp", kP + "i.jpg"}},
    {"LazyAttributesAndPoster",
     "<div data-bg=bg.jpg data-background=bg2.jpg data-lazy=l.jpg data-lazy-src=ls.jpg "
     "data-original=o.jpg data-orig-file=of.jpg data-large-file=lf.jpg></div>"
     "<video poster=poster.jpg></video>",
     {},
     {kP + "bg.jpg", kP + "bg2.jpg", kP + "l.jpg", kP + "ls.jpg", kP + "o.jpg", kP + "of.jpg",
      kP + "lf.jpg", kP + "poster.jpg"}},
    {"ReferencesInValues",
     "<img data-src=\"a.jpg?x=1&amp;y=2&#38;z&#x3D;3&bogus;\">",
     {},
     {kP + "a.jpg?x=1&y=2&z=3&bogus;"}},
    {"NumericReferenceReplacements",
     "<img data-src='&#x80;&#0;&#xD800;&#1114112;&#150;'>",
     {},
     {kP + "\xe2\x82\xac\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xe2\x80\x93"}},
    {"SrcsetInACommentIsNotTaken",
     "<!-- <img srcset=c.jpg> --><img data-src=after.jpg>",
     {},
     {kP + "after.jpg"}},
    {"ShortComments",
     "<!--><img data-src=a.jpg><!---><img data-src=b.jpg><!-- x --!><img data-src=c.jpg>",
     {},
     {kP + "a.jpg", kP + "b.jpg", kP + "c.jpg"}},
    {"BogusCommentsAndEndTags",
     "<!DOCTYPE html><?xml x?></ data-src=no.jpg><img data-src=yes.jpg></p data-src=end.jpg>",
     {},
     {kP + "yes.jpg"}},
    {"CssUrlInStyleAttribute",
     "<div style=\"background:url(bg.png) ,URL( 'q(1).png' ), url(\\&quot;dq.png\\&quot;)\">",
     {},
     // (a backslash is a path separator to the resolution)
     {kP + "bg.png", kP + "q(1).png", kP + "\"dq.png/\""}},
    {"CssUrlInStyleElement",
     "<style>/* url(c.png) */ .a{background:url(\"s p.png\")} x{y:url(last.png</style>"
     "<img data-src=after.jpg>",
     {},
     {kP + "s p.png", kP + "last.png", kP + "after.jpg"}},
    {"CssCommentsAndStrings",
     "<div style='a:url(a.png) /* b:url(no.png) */ c:url(c.png) /*x*/'>"
     "<style>x{content:\"/*\"} y{b:url(d.png)} /* unclosed url(no2.png)</style>",
     {},
     {kP + "a.png", kP + "c.png", kP + "d.png"}},
    // Nothing follows "</style": it is still the style's text.
    {"StyleCloserAtTheVeryEnd", "<style>a{b:url(x.png</style", {}, {kP + "x.png</style"}},
    {"ScriptTextIsNotTags",
     "<script>var s = '<img data-src=no.jpg>';</script><img data-src=yes.jpg>",
     {},
     {kP + "yes.jpg"}},
    {"ScriptEndNeedsItsTerminator",
     "<script>a</scripts><img data-src=no.jpg></SCRIPT ><img data-src=yes.jpg>",
     {},
     {kP + "yes.jpg"}},
    {"OgImageHttpsNeedsTheOption",
     "<meta property=\"og:image\" content=\"https://cdn/x.jpg\">"
     "<meta content=\"/tw.jpg\" NAME=\"Twitter:Image\"><meta name=\" og:image\" "
     "content=no.jpg>",
     {},
     {"http://h/tw.jpg"}},
    {"FragmentCutNotDropped",
     "<img data-src=\" photo.jpg#part \"><img data-src=#top>",
     {},
     {kP + "photo.jpg"}},
    {"DataAndEmptyValuesSkipped",
     "<img data-src=\"data:image/png;base64,AAAA\" srcset=\"DATA:x, , #only\" "
     "data-original=''>",
     {},
     {}},
    {"ControlBytes",
     "<img data-src=\"a\tb\nc.jpg\"><img data-src=\"x\x01y.jpg\">",
     {},
     {kP + "abc.jpg"}},
    {"RepeatedNameCountsOnce",
     "<img data-src=first.jpg DATA-SRC=second.jpg>",
     {},
     {kP + "first.jpg"}},
    {"UnclosedTagDropped", "<img data-src=a.jpg><img data-src=\"b.jpg\"", {}, {kP + "a.jpg"}},
    {"UnclosedQuoteNotReadAgain",
     "<img data-src=a.jpg><img alt=\"<img data-src=no.jpg>",
     {},
     {kP + "a.jpg"}},
    {"PageMediaKin",
     "<meta property=og:audio:url content=a.mp3><meta property=og:video:secure_url "
     "content=/v.mp4><meta property=og:audio:secure_url content=s.mp3>",
     {},
     {kP + "a.mp3", "http://h/v.mp4", kP + "s.mp3"}},
    {"QuotedGreaterThan", "<img alt=\"a > b\" data-src='q.jpg'>", {}, {kP + "q.jpg"}},
    {"BothPassesFindOneAddress",
     "<img src=a.jpg data-src=a.jpg>",
     {kP + "a.jpg"},
     {kP + "a.jpg", kP + "a.jpg"}},  // filed once: the lists' duplicate tests see to that
};

// The fixture only ties the Case rows to TEST_P. It holds no state of its own.
class ModernSourcesScan : public ::testing::TestWithParam<Case> {};

// Each row is scanned twice, first with the second pass off and then on. A row can fail on either
// list alone.
TEST_P(ModernSourcesScan, FilesTheExpectedAddresses) {
  EXPECT_EQ(Scan(GetParam().page, false), GetParam().off);
  EXPECT_EQ(Scan(GetParam().page, true), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Table, ModernSourcesScan, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The og:image value is https, so it is kept only under kHttpAndHttps and dropped under the
// default http-only schemes.
TEST(ModernSources, HttpsValuesFollowTheHttpsOption) {
  const std::string page = "<meta property=og:image content=\"https://cdn/x.jpg\">";
  EXPECT_EQ(Scan(page, true, Schemes::kHttpAndHttps), Addresses{"https://cdn/x.jpg"});
  EXPECT_EQ(Scan(page, true, Schemes::kHttpOnly), Addresses{});
}

// Whatever the page, the second pass only adds: every address of the
// attribute scan is still there, in the same order, at the front.
TEST(ModernSources, OnlyAdds) {
  // This loop runs over every table row, not just one parameter, so it checks the additive
  // property across the whole table.
  for (const Case& c : kCases) {
    const Addresses off = Scan(c.page, false);
    const Addresses on = Scan(c.page, true);
    // ASSERT_GE returns from the whole test on failure, so std::equal below never reads past the
    // end of on.
    ASSERT_GE(on.size(), off.size()) << c.name;
    // std::equal compares off with the first off.size() entries of on, so the attribute scan's
    // results must come first and in the same order.
    EXPECT_TRUE(std::equal(off.begin(), off.end(), on.begin())) << c.name;
  }
}

}  // namespace
}  // namespace tramo::analysis
