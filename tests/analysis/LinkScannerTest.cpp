// SPDX-License-Identifier: MIT
#include "analysis/LinkScanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "analysis/LinkRouting.h"

namespace tramo::analysis {
namespace {

// RecordingRouter keeps every routed address in the order the scanner routes it, so a row compares
// the whole sequence, duplicates included.
class RecordingRouter : public LinkRouter {
 public:
  void RouteLink(const std::string& address) override { addresses.push_back(address); }
  std::vector<std::string> addresses;
};

// One row: a name, the page bytes, and the addresses expected from it in routing order. An empty
// list means the page routes nothing.
struct ScanCase {
  const char* name;
  std::string page;
  std::vector<std::string> addresses;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class Scanner : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scanner, HandsOnExpectedAddresses) {
  RecordingRouter router;
  LinkScanner scanner(router);
  scanner.AnalysePage("http://host/b/c.html", GetParam().page);
  EXPECT_EQ(router.addresses, GetParam().addresses);
}

// kB is the directory of the page every row is scanned as, so relative results read kB + value.
const std::string kB = "http://host/b/";

// Word splitting decides most rows. LF and tab stay inside a word, so "<a\nhref" is no link, while
// CR and BEL separate. An unquoted value ends at punctuation such as "_", so "my_photo.jpg" gives
// "my". In a value, tab and line breaks are removed, while ESC, NUL and DEL drop the value.
const ScanCase kScanCases[] = {
    {"ApostropheValueWithParent", "<img src='../x.jpg'>", {"http://host/x.jpg"}},
    {"UnquotedValueEndsAtBlank", "<IMG SRC=pic/photo.JPG ALT=x>", {kB + "pic/photo.JPG"}},
    {"UnderscoreIsPunctuation", "<img src=my_photo.jpg>", {kB + "my"}},
    {"HighBytesIgnoredInWord", "<img src=\x82\xA0.jpg>", {kB + ".jpg"}},
    {"UnquotedValueEndsAtGreaterThan", "<a href=x.html>", {kB + "x.html"}},
    {"OnlyFirstLinkAttributeOfTag", "<img src='a.gif' lowsrc='b.gif'>", {kB + "a.gif"}},
    {"TwoTagsInOrder", "<a href='a.html'><img src='b.gif'></a>", {kB + "a.html", kB + "b.gif"}},
    {"FragmentDropsValue", "<a href='page.html#sec'><a href='#top'>", {}},
    {"LineFeedJoinsWords", "<a\nhref='x.html'>", {}},
    {"TabJoinsWords", "<a\thref='x.html'>", {}},
    {"CarriageReturnSeparates", "<a\r\nhref='x.html'>", {kB + "x.html"}},
    {"BelIsBlank", "<a\x07href='x.html'>", {kB + "x.html"}},
    {"ApostropheClosesDoubleQuote", "<a href=\"it's.html\">", {kB + "it"}},
    {"EmptyQuotedKeepsEquals", "<a href=''>", {kB + "="}},
    {"LineEndAfterEqualsKeepsEquals", "<a href=\r\n'x.html'>", {kB + "="}},
    {"SearchForEqualsRunsIntoNextTag", "<a href>text</a><img src='x.gif'>", {kB + "x.gif"}},
    {"DecodedAnglesNest", "<a title=&lt;b&gt; href=x.html>", {kB + "x.html"}},
    {"QuotedGreaterThanEndsTag", "<img alt='>' src='x.gif'>", {}},
    {"QuotedTextWithGreaterThan", "<img alt='a > b' src='x.gif'>", {kB + "x.gif"}},
    {"NumericReferenceIsOneToken", "<a href=&#65;.html>", {kB + "A"}},
    {"HexReferenceAndLowByte", "<a href=&#x41;><a href=&#322;>", {kB + "A", kB + "B"}},
    {"UnknownReferenceStaysText", "<a href=&nbsp;x>", {kB + "&nbsp;"}},
    // The unconverted reference stays text, and its "#" then drops the value.
    {"UnconvertibleNumberStaysText", "<a href=&#12a;>", {}},
    {"UnconvertibleNumberIsOneToken", "<a href=&#;x.gif>", {}},
    {"CommentsAreNotRecognised", "<!-- <a href='old.html'> -->", {kB + "old.html"}},
    {"ScriptComparisonNests", "if (a < b) x = 1; <img src='c.jpg'>", {kB + "c.jpg"}},
    {"RefreshContentKeptWhole",
     "<meta http-equiv='Refresh' content='5;URL=next.html'>",
     {kB + "5;URL=next.html"}},
    {"ReferencesInTextOpenNothing", "&lt;img src='x.gif'&gt;", {}},
    {"UnclosedQuoteAtEnd", "<img src='a.gif", {kB + "a.gif"}},
    {"BlanksAtEndInsideTag", "<img src   ", {}},
    {"EmptyPage", "", {}},
    {"ReferenceWithoutSemicolonAtEnd", "<a href=&amp", {kB + "amp"}},
    {"UppercaseAbsoluteValue", "<A HREF=\"HTTP://Other/Dir/\">", {"http://Other/Dir"}},
    {"EveryLinkName",
     "<body background=a.gif><form action=b.cgi><img dynsrc=c.avi><object codebase=d/>"
     "<x refresh=e.htm>",
     {kB + "a.gif", kB + "b.cgi", kB + "c.avi", kB + "d", kB + "e.htm"}},
    {"TabAndLineBreaksLeaveValue",
     "<img src='a\tb\r\n.jpg'><img src=\"c.jpg\n\">",
     {kB + "ab.jpg", kB + "c.jpg"}},
    {"LineBreakCannotAddALine", "<img src='x.jpg\n/pwn.jpg'>", {kB + "x.jpg/pwn.jpg"}},
    {"EscapeByteDropsValue", "<img src='x\x1b[2J.jpg'><img src=y.jpg>", {kB + "y.jpg"}},
    {"NulByteDropsValue", std::string("<img src='x\0.jpg'>", 19), {}},
    {"DeleteByteDropsValue", "<img src='x\x7f.jpg'>", {}},
    {"OtherSchemesDropped",
     "<a href='mailto:a@b.com'><a href=javascript:go()><img src=//cdn/x.jpg>",
     {"http://cdn/x.jpg"}},
    {"ServerRootValue", "<img src=/img/x.jpg>", {"http://host/img/x.jpg"}},
};

// The lambda names each instantiated test after its row, so a failure shows, for example,
// Table/Scanner.HandsOnExpectedAddresses/TabJoinsWords.
INSTANTIATE_TEST_SUITE_P(Table, Scanner, ::testing::ValuesIn(kScanCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A bare line end delivers nothing new, so the scanner sees its previous
// token again, even one left over from the previous page.
TEST(LinkScanner, LastTokenCarriesOverToNextPage) {
  // A CR after "<" brings no new token, so the tag name is taken from whatever token the scanner
  // held before. On a fresh scanner that is enough for "href=x.gif" to route.
  const std::string page = "<\rhref=x.gif>";
  RecordingRouter fresh;
  LinkScanner first(fresh);
  first.AnalysePage("http://host/b/c.html", page);
  EXPECT_EQ(fresh.addresses, std::vector<std::string>{kB + "x.gif"});

  // The second scanner first scans "<p>", which leaves ">" as its current token for the next page.
  RecordingRouter reused;
  LinkScanner second(reused);
  second.AnalysePage("http://host/b/c.html", "<p>");
  // CurToken shows the token kept across AnalysePage calls. It is the ">" that ended "<p>".
  EXPECT_EQ(second.CurToken(), ">");
  second.AnalysePage("http://host/b/c.html", page);  // the old ">" closes the tag at once
  EXPECT_TRUE(reused.addresses.empty());
}

// Ten million unmatched "<" bytes come before one real tag. The scan must finish without its stack
// growing with their count and still route the final tag's link.
TEST(LinkScanner, TenMillionOpenAnglesScanWithConstantStack) {
  RecordingRouter router;
  LinkScanner scanner(router);
  std::string page(10'000'000, '<');
  page += "<img src='deep.jpg'>";
  scanner.AnalysePage("http://host/b/c.html", page);
  EXPECT_EQ(router.addresses, std::vector<std::string>{kB + "deep.jpg"});
}

}  // namespace
}  // namespace tramo::analysis

namespace tramo::analysis {
namespace {

// Closing the program while a huge page is analysed: once the flag is set
// the scan routes nothing more within the next 64 KiB it reads.
TEST(LinkScanner, CancelFlagEndsTheScan) {
  // Each anchor is "<a href=" (8 bytes), at least one digit, and ".html>" (6 bytes): at least 15
  // bytes. This is the divisor in the upper bound below.
  std::string page;
  for (int i = 0; i < 100000; ++i) page += "<a href=" + std::to_string(i) + ".html>";
  std::atomic<bool> cancel{false};
  // CancellingRouter sets the shared flag from inside the scan, on its 100th routed link. The scan
  // then has to notice the flag partway through the same page.
  struct CancellingRouter : LinkRouter {
    explicit CancellingRouter(std::atomic<bool>& cancel) : flag(cancel) {}
    void RouteLink(const std::string&) override {
      if (++routed == 100) flag = true;
    }
    std::atomic<bool>& flag;
    int routed = 0;
  } router(cancel);
  LinkScanner scanner(router);
  // The scanner keeps a pointer to the atomic and reads it while AnalysePage runs. The atomic must
  // outlive every scan made with it.
  scanner.SetCancelFlag(&cancel);
  scanner.AnalysePage("http://host/b/c.html", page);
  EXPECT_GE(router.routed, 100);
  // 65536 / 15 = 4369, so at most 4468 links may be routed: at most 64 KiB of anchors read after
  // the flag is set.
  EXPECT_LT(router.routed, 100 + 65536 / 15);  // no more than one check's worth of bytes

  // The next page starts afresh, and the flag alone decides.
  cancel = false;
  // The count is reset so that the second page's routes are counted alone.
  router.routed = 0;
  scanner.AnalysePage("http://host/b/c.html", "<a href=1.html><a href=2.html>");
  // Both links route, so an earlier cancelled page leaves no stop behind once the flag is clear
  // again.
  EXPECT_EQ(router.routed, 2);
}

}  // namespace
}  // namespace tramo::analysis
