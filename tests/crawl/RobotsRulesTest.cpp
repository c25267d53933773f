// SPDX-License-Identifier: MIT
#include "polite/RobotsRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "polite/ServerGate.h"

namespace tramo::crawl {
namespace {

// The example groups: a "*" group, a foobot group, one group shared by barbot and bazbot, and a
// quxbot group with no rules. Parsed with kProductName as the agent, only the "*" group's rules
// decide these rows.
const std::string kRfc =  // RFC 9309, 2.2.2 and 5.1
    "User-Agent: *\nDisallow: *.gif$\nDisallow: /example/\nAllow: /publications/\n\n"
    "User-Agent: foobot\nDisallow:/\nAllow:/example/page.html\nAllow:/example/allowed.gif\n\n"
    "User-Agent: barbot\nUser-Agent: bazbot\nDisallow: /example/page.html\n\n"
    "User-Agent: quxbot\n";

struct RuleCase {
  const char* name;
  std::string robots;
  std::string target;
  bool allowed;
};

class RobotsRulesTable : public ::testing::TestWithParam<RuleCase> {};

// Each row is parsed with kProductName as the crawler's agent, then only the path-and-query target
// is tested against the rules.
TEST_P(RobotsRulesTable, Decides) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(RobotsRules::Parse(c.robots, kProductName).Allowed(c.target), c.allowed);
}

// The rows cover these rules. The longest matching rule wins, and Allow wins a tie whatever the
// order. "*" matches any run. "$" anchors only at the end of a pattern. Agent lines match the
// crawler's token regardless of case or "/version", and all of its groups combine.
// Percent-encoding is compared in one normal form: unreserved bytes are decoded, reserved bytes
// stay encoded, and hex case does not matter.
INSTANTIATE_TEST_SUITE_P(
    , RobotsRulesTable,
    ::testing::Values(
        RuleCase{"AnyoneGif", kRfc, "/x/y.gif", false},
        RuleCase{"AnyoneGifWithQuery", kRfc, "/x/y.gif?a", true},  // "$" anchors the end
        RuleCase{"AnyoneFolder", kRfc, "/example/x", false},
        RuleCase{"AnyoneOther", kRfc, "/publications/x", true},
        RuleCase{"AnyoneRoot", kRfc, "/", true},
        RuleCase{"RobotsTxtAlways", "User-agent: *\nDisallow: /", "/robots.txt", true},
        RuleCase{"OurGroupByToken", "User-agent: *\nDisallow: /\n\nUser-agent: tramo\nAllow: /",
                 "/a", true},
        RuleCase{"OurGroupCaseAndVersion",
                 "User-agent: TRAMO/2.0\nDisallow: /private\n\nUser-agent: *\nDisallow: /",
                 "/public", true},
        RuleCase{"OurGroupsCombined",
                 "User-agent: Tramo\nDisallow: /a\n\nUser-agent: Tramo\nDisallow: /b\n", "/b/x",
                 false},
        RuleCase{"LongestMatchWins", "User-agent: *\nDisallow: /a\nAllow: /a/b", "/a/b/c", true},
        RuleCase{"LongerDisallowWins", "User-agent: *\nAllow: /a\nDisallow: /a/b", "/a/b/c", false},
        RuleCase{"AllowWinsATie", "User-agent: *\nDisallow: /a\nAllow: /a", "/a", true},
        RuleCase{"AllowWinsATieInEitherOrder", "User-agent: *\nAllow: /a\nDisallow: /a", "/a",
                 true},
        RuleCase{"StarInTheMiddle", "User-agent: *\nDisallow: /*/secret", "/x/y/secret/z", false},
        RuleCase{"StarsNeedTheirOrder", "User-agent: *\nDisallow: /*b*a", "/ab", true},
        RuleCase{"AnchorAfterStar", "User-agent: *\nDisallow: /*ab$", "/abab", false},
        RuleCase{"AnchorTailOverlapsTheMiddle", "User-agent: *\nDisallow: /*aba*ba$", "/abab",
                 true},
        RuleCase{"AnchorWithoutStar", "User-agent: *\nDisallow: /a$", "/a/", true},
        RuleCase{"DollarInsideIsLiteral", "User-agent: *\nDisallow: /a$b", "/a$b", false},
        RuleCase{"EmptyDisallowAllowsAll", "User-agent: *\nDisallow:", "/anything", true},
        RuleCase{"NoGroupAllowsAll", "Disallow: /\n", "/anything", true},
        RuleCase{"CommentsAndCase", "# hi\nUSER-AGENT: * # all\nDISALLOW: /x # no\n", "/x", false},
        RuleCase{"CrLfLines", "User-agent: *\r\nDisallow: /x\r\n", "/x/y", false},
        RuleCase{"OtherAgentOnly", "User-agent: foobot\nDisallow: /\n", "/a", true},
        RuleCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFUser-agent: *\nDisallow: /x\n", "/x", false},
        // RFC 9309 2.2.2's table: the rule as written, the path as requested.
        RuleCase{"QueryKeepsReservedEncoded", "User-agent: *\nDisallow: /foo/bar?baz=https%3a",
                 "/foo/bar?baz=https%3A%2F%2Ffoo.bar", false},
        RuleCase{"Utf8RuleMatchesEncodedPath", "User-agent: *\nDisallow: /foo/bar/\xE3\x83\x84",
                 "/foo/bar/%E3%83%84", false},
        RuleCase{"EncodedRuleMatchesEncodedPath", "User-agent: *\nDisallow: /foo/bar/%E3%83%84",
                 "/foo/bar/%e3%83%84", false},
        RuleCase{"UnreservedDecodedInPath", "User-agent: *\nDisallow: /foo/bar/baz",
                 "/foo/bar/%62%61%7A", false},
        RuleCase{"UnreservedDecodedInRule", "User-agent: *\nDisallow: /foo/bar/%62%61%7A",
                 "/foo/bar/baz", false},
        RuleCase{"ReservedStaysEncoded", "User-agent: *\nDisallow: /a/b", "/a%2Fb", true},
        // RFC 9309 2.2.3: a literal "*" and "$" are written %2A and %24 in a rule.
        RuleCase{"EncodedStarIsLiteral", "User-agent: *\nDisallow: /path/file-with-a-%2A.html",
                 "/path/file-with-a-*.html", false},
        RuleCase{"EncodedStarIsNoWildcard", "User-agent: *\nDisallow: /path/file-with-a-%2A.html",
                 "/path/file-with-a-b.html", true},
        RuleCase{"EncodedDollarIsLiteral", "User-agent: *\nDisallow: /path/foo-%24", "/path/foo-$",
                 false},
        RuleCase{"EncodedDollarIsNoAnchor", "User-agent: *\nDisallow: /path/foo-%24", "/path/foo-",
                 true},
        // A pattern and a path made to cost quadratic time in a backtracking matcher.
        RuleCase{"CraftedStarsLinear",
                 "User-agent: *\nDisallow: /" +
                     [] {
                       // The pattern is 20000 copies of "*a" followed by "*b$". The path is 60000
                       // 'a' bytes with no 'b', so the rule never matches and the target is
                       // allowed; the row only passes in reasonable time if matching does not
                       // backtrack.
                       std::string p;
                       for (int i = 0; i < 20000; ++i) p += "*a";
                       return p + "*b$";
                     }(),
                 "/" + std::string(60000, 'a'), true}),
    [](const ::testing::TestParamInfo<RuleCase>& row) { return std::string(row.param.name); });

// DisallowAll refuses every path except /robots.txt and keeps the reason it was given.
// RequestTarget drops the scheme, host, port and fragment, keeps the query, and gives "/" for an
// empty path. ServerOf lowercases the scheme and host and adds port 80 when none is written.
// RobotsNormalForm encodes the space and the high byte, decodes %7e to "~", upper-cases %2f, and
// leaves "*", "$" and the invalid "%zz" as they are.
TEST(RobotsRules, DisallowAllCrawlDelayAndTargets) {
  EXPECT_FALSE(RobotsRules::DisallowAll().Allowed("/"));
  EXPECT_TRUE(RobotsRules::DisallowAll().Allowed("/robots.txt"));
  EXPECT_EQ(RobotsRules::DisallowAll(RobotsRules::Unreachable::kTimeOut).unreachable(),
            RobotsRules::Unreachable::kTimeOut);
  EXPECT_EQ(RobotsRules::Parse("User-agent: *\nCrawl-delay: 2.5\n", kProductName).CrawlDelay(),
            2.5);
  EXPECT_EQ(RequestTarget("http://h:8/a/b.html?x=1#f"), "/a/b.html?x=1");
  EXPECT_EQ(RequestTarget("https://h"), "/");
  EXPECT_EQ(ServerOf("HTTP://Host.Example/a"), "http://host.example:80");
  EXPECT_EQ(ServerOf("https://h:8443?x"), "https://h:8443");
  EXPECT_EQ(RobotsNormalForm("/a b/%7e%2f\xE3*$%zz"), "/a%20b/~%2F%E3*$%zz");
}

// A stop raised while many rules are matched ends the matching.
// Sitemap lines stand outside the groups: every one is kept, and none ends a group.
TEST(RobotsRules, SitemapLines) {
  // Sitemap lines before, inside and between groups are all collected in order. A line without a
  // value is dropped, the key is matched in any case, and surrounding spaces are trimmed from the
  // value.
  const RobotsRules rules = RobotsRules::Parse(
      "Sitemap: http://h/one.xml\nUser-agent: Tramo\nSitemap: http://h/two.xml\n"
      "User-agent: other\nDisallow: /private/\nSitemap:\nsitemap:  http://x/three.xml  \n",
      kProductName);
  EXPECT_EQ(rules.Sitemaps(), (std::vector<std::string>{"http://h/one.xml", "http://h/two.xml",
                                                        "http://x/three.xml"}));
  EXPECT_FALSE(rules.Allowed("/private/a"));  // "other" was still a user-agent of the group
  std::string many;
  for (int i = 0; i < 100; ++i) many += "Sitemap: http://h/" + std::to_string(i) + ".xml\n";
  // Of the 100 Sitemap lines, only kMaxSitemaps are kept.
  EXPECT_EQ(RobotsRules::Parse(many, kProductName).Sitemaps().size(), RobotsRules::kMaxSitemaps);
}

// No rule matches, because the path holds no "x", so a run that is not stopped returns allowed
// after trying all 5000 wildcard rules. With the stop flag already set, Allowed returns false, so
// a stopped match counts as not allowed.
TEST(RobotsRules, StopEndsTheMatching) {
  std::string robots = "User-agent: *\n";
  for (int i = 0; i < 5000; ++i) robots += "Disallow: /*x" + std::to_string(i) + "\n";
  const RobotsRules rules = RobotsRules::Parse(robots, kProductName);
  const std::atomic<bool> running{false}, stopped{true};
  EXPECT_TRUE(rules.Allowed("/" + std::string(1000, 'a'), &running));
  EXPECT_FALSE(rules.Allowed("/" + std::string(1000, 'a'), &stopped));
}

}  // namespace
}  // namespace tramo::crawl
