// SPDX-License-Identifier: MIT
#include "crawl/CrawlLinkRouter.h"

#include <gtest/gtest.h>

#include "crawl/AnalysisListGuard.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "platform/LockedUiThread.h"

namespace tramo::crawl {
namespace {

// Records the texts the router shows, so tests can check counts and notices without a window.
class NoticeView : public NullCrawlView {
 public:
  void ShowOverflowNotice(const std::string& text) override { notices.push_back(text); }
  void SetNextCountText(const std::string& text) override { nextCount = text; }
  void SetAnalysisCountText(const std::string& text) override { analysisCount = text; }
  std::vector<std::string> notices;
  std::string nextCount;
  std::string analysisCount;
};

// One router wired to fresh state; each test builds its own, so flags and lists start clean.
struct Lists {
  Hensu hensu;
  CrawlState lists;
  platform::LockedUiThread ui;
  NoticeView view;
  CrawlContext ctx{hensu, lists, ui, view};
  CrawlLinkRouter router{ctx};
};

// Each row sets at most one extension flag; kNoFlag leaves them all at their start values.
enum Flag { kNoFlag, kGif, kHtm, kSound, kWmv, kAll, kExe };

struct RouteCase {
  const char* name;
  std::string address;
  Flag flag;
  bool analysis;
  bool nextLevel;
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class Routing : public ::testing::TestWithParam<RouteCase> {};

// RouteLink is called once with no page set and no Flush, unlike TodaysAddresses.
TEST_P(Routing, FilesAddressIntoExpectedLists) {
  const RouteCase& c = GetParam();
  Lists l;
  switch (c.flag) {
    case kGif:
      l.hensu.ExtGifBmpPdf = 1;
      break;
    case kHtm:
      l.hensu.ExtHtmXls = 1;
      break;
    case kSound:
      l.hensu.ExtSound = 1;
      break;
    case kWmv:
      l.hensu.ExtWmv = 1;
      break;
    case kAll:
      l.hensu.ExtAll = 1;
      break;
    case kExe:
      l.hensu.ExtExeLzhZip = 1;
      break;
    case kNoFlag:
      break;
  }
  l.router.RouteLink(c.address);
  // ListBox3 is the analysis list and AnserList the next-level list; each row expects zero or one
  // line in each.
  EXPECT_EQ(l.lists.ListBox3.Count(), c.analysis ? 1 : 0);
  EXPECT_EQ(l.lists.AnserList.Count(), c.nextLevel ? 1 : 0);
}

// jpg, jpeg and png reach analysis by default in any letter case; page extensions go to the next
// level, and to analysis as well under the htm flag. "host.com" counts as a page, while "host.jp"
// is a file only under ExtAll. ".c", ".shtml", no extension and "a.cgi?x=1" go nowhere even under
// ExtAll. "rar" is taken by the sound rule, and "js" goes to analysis under ExtAll but never to
// the next level.
const RouteCase kRouteCases[] = {
    {"JpgDefault", "http://host/b/x.jpg", kNoFlag, true, false},
    {"JpegUpperDefault", "http://host/b/x.JPEG", kNoFlag, true, false},
    {"PngDefault", "http://host/b/x.png", kNoFlag, true, false},
    {"GifNotByDefault", "http://host/b/x.gif", kNoFlag, false, false},
    {"GifWithFlag", "http://host/b/x.gif", kGif, true, false},
    {"PageToNextLevelOnly", "http://host/b/page.html", kNoFlag, false, true},
    {"PageToBothWithHtmFlag", "http://host/b/page.html", kHtm, true, true},
    {"MisspeltHtlmIsPage", "http://host/b/page.htlm", kNoFlag, false, true},
    {"CgiIsPage", "http://host/b/post.cgi", kNoFlag, false, true},
    {"XmlIsPage", "http://host/b/feed.xml", kNoFlag, false, true},
    {"BareComServerIsPage", "http://host.com", kNoFlag, false, true},
    {"BareJpServerGoesNowhere", "http://host.jp", kNoFlag, false, false},
    {"BareJpServerWithAll", "http://host.jp", kAll, true, false},
    {"NoExtension", "http://host/b/sub", kAll, false, false},
    {"TwoByteExtension", "http://host/b/x.c", kAll, false, false},
    {"SixByteExtension", "http://host/b/x.shtml", kAll, false, false},
    {"QueryMakesExtensionTooLong", "http://host/b/a.cgi?x=1", kAll, false, false},
    {"Mp3Sound", "http://host/b/song.mp3", kSound, true, false},
    {"MpegSound", "http://host/b/movie.mpeg", kSound, true, false},
    {"RamSound", "http://host/b/clip.ram", kSound, true, false},
    {"MovSound", "http://host/b/x.mov", kSound, true, false},
    {"WavSound", "http://host/b/x.wav", kSound, true, false},
    {"RarMatchesRaPrefix", "http://host/b/archive.rar", kSound, true, false},
    {"WmvNotBySound", "http://host/b/v.wmv", kSound, false, false},
    {"WmvWithFlag", "http://host/b/v.wmv", kWmv, true, false},
    {"ZipWithFlag", "http://host/b/a.zip", kExe, true, false},
    {"JsWithAllNeverCrawled", "http://host/b/x.js", kAll, true, false},
    {"RoutingDiscardsLoneEquals", "http://host/b/=", kAll, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, Routing, ::testing::ValuesIn(kRouteCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The rules of today's addresses, off and on, for links found on
// http://host/index.html; ".webp" is an added extension, jpg and gif chosen.
struct ModernCase {
  const char* name;
  std::string address;
  bool analysisOff, nextOff;  // the option off
  bool analysisOn, nextOn;    // the option on
  bool byShape = true;        // a page by its shape (kept to its server), when on
};
void PrintTo(const ModernCase& c, std::ostream* os) { *os << c.name; }

// Each case runs twice, with ModernUrls off and on; the name ends in On or Off to tell which.
class TodaysAddresses : public ::testing::TestWithParam<std::tuple<ModernCase, bool>> {};

TEST_P(TodaysAddresses, AreRoutedOnlyWithTheOption) {
  const auto& [c, on] = GetParam();
  Lists l;
  // gif, bmp and pdf are chosen and ".webp" is added, so "guide.pdf?dl=1" and "new.webp" have a
  // file rule to follow.
  l.hensu.ExtGifBmpPdf = 1;
  ASSERT_TRUE(l.hensu.SetAddedExtensions(".webp"));
  l.hensu.ModernUrls = on ? 1 : 0;
  // Links are judged against this page at level 1, so "host" is the same server while "other" or
  // port 8080 are not.
  l.router.SetPage("http://host/index.html", 1);
  l.router.RouteLink(c.address);
  l.router.Flush();
  EXPECT_EQ(l.lists.ListBox3.Count(), (on ? c.analysisOn : c.analysisOff) ? 1 : 0);
  EXPECT_EQ(l.lists.AnserList.Count(), (on ? c.nextOn : c.nextOff) ? 1 : 0);
  // A page by its shape remembers where it was found: it may answer with a file.
  const bool byShape = on && c.nextOn && !c.nextOff && c.byShape;
  // A referrer is expected only when the option is on, the address is a next-level page only with
  // it, and byShape is not cleared for the row.
  EXPECT_EQ(l.lists.PageReferrers.count(c.address), byShape ? 1u : 0u);
}

// With the option on, same-server addresses ending in a slash, with no extension or with a query
// become pages, and images or pdf with a query become files. Another server or port stays out
// unless its own extension makes it a page. A query's extension is ignored: "x.php?img=a.jpg" is a
// file only while the option is off.
const ModernCase kModernCases[] = {
    {"TrailingSlash", "http://host/category/cats/", false, false, false, true},
    {"NoExtension", "http://host/blog/my-first-post", false, false, false, true},
    {"ServerRoot", "http://host", false, false, false, true},
    {"QueryWithoutExtension", "http://host/?p=7", false, false, false, true},
    {"QueryOnDynamicPage", "http://host/list.php?page=2", false, false, false, true},
    {"DynamicPage", "http://host/a/b.aspx", false, false, false, true},
    {"DynamicPageSixBytes", "http://host/a/b.phtml", false, false, false, true},
    {"DotInsideASegment", "http://host/news/v1.2-release", false, false, false, true},
    {"ImageWithQuery", "http://host/photo.jpg?w=800", false, false, true, false},
    {"PdfWithQuery", "http://host/guide.pdf?dl=1", false, false, true, false},
    // The path's own extension makes it a page of its extension's rule.
    {"PageWithFragment", "http://host/page.html#top", false, false, false, true, false},
    {"PageExtensionInTheQueryStaysAPage", "http://host/x.php?to=a.html", false, true, false, true},
    {"FileExtensionInTheQueryIsNoFile", "http://host/x.php?img=a.jpg", true, false, false, true},
    {"OtherServersCleanAddress", "http://other/blog/", false, false, false, false},
    {"OtherPortCleanAddress", "http://host:8080/blog/", false, false, false, false},
    {"OtherServersPageKeepsItsRule", "http://other/page.html", false, true, false, true},
    {"AddedExtension", "http://host/img/new.webp", true, false, true, false},
    {"AddedExtensionWithQuery", "http://host/img/new.webp?v=2", false, false, true, false},
    {"SixLetterExtension", "http://host/data.backup", false, false, false, false},
    {"StyleSheetIsNeither", "http://host/style.css?v=3", false, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, TodaysAddresses,
                         ::testing::Combine(::testing::ValuesIn(kModernCases), ::testing::Bool()),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) +
                                  (std::get<1>(row.param) ? "On" : "Off");
                         });

// Extensions are upper-cased, split at blanks or commas, and duplicates are dropped ignoring case.
// '.x' and '.toolong' are refused for their length, 'webp' for the missing dot and '.we-b' for the
// hyphen; an empty text gives an empty list.
TEST(LinkRouting, AddedExtensionsAreChecked) {
  const struct {
    const char* text;
    bool ok;
    std::vector<std::string> added;
  } cases[] = {
      {"", true, {}},
      {".webp .avif", true, {".WEBP", ".AVIF"}},
      {".webp,.WEBP, .7z", true, {".WEBP", ".7Z"}},
      {".x", false, {}},
      {".toolong", false, {}},
      {"webp", false, {}},
      {".we-b", false, {}},
  };
  for (const auto& c : cases) {
    const auto added = analysis::ParseAddedExtensions(c.text);
    EXPECT_EQ(added.has_value(), c.ok) << c.text;
    // Contents are compared only when parsing succeeded.
    if (added) {
      EXPECT_EQ(*added, c.added) << c.text;
    }
  }
}

// Addresses differing only in letter case count once in each list, and the shown analysis count
// follows ListBox3.
TEST(LinkRouting, DuplicatesIgnoreLetterCase) {
  Lists l;
  l.router.RouteLink("http://host/b/x.jpg");
  l.router.RouteLink("http://host/b/X.JPG");
  l.router.RouteLink("http://host/b/a.html");
  l.router.RouteLink("http://host/b/A.HTML");
  EXPECT_EQ(l.lists.ListBox3.Count(), 1);
  EXPECT_EQ(l.lists.AnserList.Count(), 1);
  EXPECT_EQ(l.view.analysisCount, "1");
}

TEST(LinkRouting, ForbiddenListFiltersOnlyTheNextLevel) {
  Lists l;
  l.lists.ListBox2.Add("http://host/b/private/");
  l.lists.ListBox2.Add("aaa");
  l.lists.ListBox2.Add("HTTP://HOST/");
  l.router.RouteLink("http://host/b/private/a.html");
  l.router.RouteLink("http://host/b/private/a.jpg");
  l.router.RouteLink("http://host/aaa/x.html");
  l.router.RouteLink("http://host/x.html");  // the test is case-sensitive
  EXPECT_EQ(l.lists.AnserList.Lines(), std::vector<std::string>{"http://host/x.html"});
  EXPECT_EQ(l.lists.ListBox3.Lines(), std::vector<std::string>{"http://host/b/private/a.jpg"});
}

// With no forbidden entry the count shown is NextCount, which goes on across
// levels; with one it is the line count of AnserList.
TEST(LinkRouting, NextCountShownDependsOnForbiddenList) {
  // Three pages, then a cleared AnserList standing for a level change, then two more: NextCount
  // reaches 5 while AnserList holds 2.
  for (const bool withForbidden : {false, true}) {
    SCOPED_TRACE(withForbidden ? "with forbidden entry" : "without");
    Lists l;
    if (withForbidden) l.lists.ListBox2.Add("nothing-matches");
    for (const char* page : {"a.html", "b.html", "c.html"})
      l.router.RouteLink(std::string("http://h/") + page);
    // Clearing AnserList directly leaves NextCount untouched.
    l.lists.AnserList.Clear();  // the level advance
    l.router.RouteLink("http://h/d.html");
    l.router.RouteLink("http://h/e.html");
    EXPECT_EQ(l.view.nextCount, withForbidden ? "2" : "5");
  }
}

// ListBox3 may reach 20001 lines: the guard trips only on a line routed while the list is already
// above 20000, and even a duplicate trips it.
TEST(AnalysisListGuard, TripsOnlyAboveTheLimit) {
  Lists l;
  // The list is filled directly, not through the router, to exactly the default ListLimit of
  // 20000.
  for (int i = 0; i < 20000; ++i) l.lists.ListBox3.Add("http://h/" + std::to_string(i) + ".jpg");
  l.router.RouteLink("http://h/new.jpg");
  EXPECT_EQ(l.lists.ListBox3.Count(), 20001);
  EXPECT_TRUE(l.view.notices.empty());
  EXPECT_EQ(l.hensu.OverFlag.load(), 0);

  l.router.RouteLink("http://h/0.jpg");  // a duplicate trips it too
  EXPECT_EQ(l.hensu.OverFlag.load(), 1);
  ASSERT_EQ(l.view.notices.size(), 1u);
  EXPECT_EQ(l.view.notices[0], "解析Ｌｉｓｔの行数が 20000行を超えました、解析を中止します。");

  // After tripping, files are no longer added and no second notice is shown, while pages still
  // reach AnserList.
  l.router.RouteLink("http://h/later.jpg");
  l.router.RouteLink("http://h/later.html");  // the next level is not guarded
  EXPECT_EQ(l.lists.ListBox3.Count(), 20001);
  EXPECT_EQ(l.view.notices.size(), 1u);
  EXPECT_EQ(l.view.analysisCount, "20001");
  EXPECT_EQ(l.lists.AnserList.Count(), 1);
}

// 1234567 is written as plain digits, with no separators.
TEST(AnalysisListGuard, NoticeTextHasNoDigitGrouping) {
  EXPECT_EQ(OverflowNoticeText(1234567),
            "解析Ｌｉｓｔの行数が 1234567行を超えました、解析を中止します。");
}

}  // namespace
}  // namespace tramo::crawl

namespace tramo::crawl {
namespace {

// The next-level list has a bound; the first page left out says so once.
TEST(LinkRouting, NextLevelListIsBounded) {
  // A second router on the same state but with its own view, since the router inside Lists is
  // wired to a plain NoticeView.
  Lists l;
  struct View : NoticeView {
    void ShowNextLevelNotice(const std::string& text) override { seen.push_back(text); }
    std::vector<std::string> seen;
  };
  View view;
  CrawlContext ctx{l.hensu, l.lists, l.ui, view};
  CrawlLinkRouter router(ctx);
  // With a bound of 3, d.html is the first page left out and the only one to show the notice and
  // set NextCut; e.html is dropped silently, and the second a.html is a duplicate.
  l.hensu.NextListLimit = 3;
  for (const char* page : {"a.html", "b.html", "c.html", "d.html", "e.html", "a.html"}) {
    router.RouteLink(std::string("http://h/") + page);
  }
  EXPECT_EQ(l.lists.AnserList.Lines(),
            (std::vector<std::string>{"http://h/a.html", "http://h/b.html", "http://h/c.html"}));
  EXPECT_EQ(view.seen, std::vector<std::string>{
                           "次の階層のＵＲＬが 3行に達しました、これ以上は追加しません。"});
  EXPECT_EQ(l.hensu.NextCut.load(), 1);
  // The bound applies only to AnserList; files still reach ListBox3.
  router.RouteLink("http://h/x.jpg");  // files are not held back by it
  EXPECT_EQ(l.lists.ListBox3.Count(), 1);
}

}  // namespace
}  // namespace tramo::crawl
