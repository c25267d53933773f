// SPDX-License-Identifier: MIT
#include "crawl/RobotsRules.h"

#include <gtest/gtest.h>

#include <thread>

#include "crawl/ServerGate.h"

namespace tramo::crawl {
namespace {

TEST(RobotsRules, Table) {
  struct Case {
    const char* name;
    std::string robots;
    std::string target;
    bool allowed;
  };
  const std::string rfc =  // RFC 9309, 2.2.2 and 5.1
      "User-Agent: *\nDisallow: *.gif$\nDisallow: /example/\nAllow: /publications/\n\n"
      "User-Agent: foobot\nDisallow:/\nAllow:/example/page.html\nAllow:/example/allowed.gif\n\n"
      "User-Agent: barbot\nUser-Agent: bazbot\nDisallow: /example/page.html\n\n"
      "User-Agent: quxbot\n";
  const Case cases[] = {
      {"AnyoneGif", rfc, "/x/y.gif", false},
      {"AnyoneGifWithQuery", rfc, "/x/y.gif?a", true},  // "$" anchors the end
      {"AnyoneFolder", rfc, "/example/x", false},
      {"AnyoneOther", rfc, "/publications/x", true},
      {"AnyoneRoot", rfc, "/", true},
      {"RobotsTxtAlways", "User-agent: *\nDisallow: /", "/robots.txt", true},
      {"OurGroupByToken", "User-agent: *\nDisallow: /\n\nUser-agent: tramo\nAllow: /", "/a", true},
      {"OurGroupCaseAndVersion",
       "User-agent: TRAMO/2.0\nDisallow: /private\n\nUser-agent: *\nDisallow: /", "/public", true},
      {"OurGroupsCombined", "User-agent: Tramo\nDisallow: /a\n\nUser-agent: Tramo\nDisallow: /b\n",
       "/b/x", false},
      {"LongestMatchWins", "User-agent: *\nDisallow: /a\nAllow: /a/b", "/a/b/c", true},
      {"LongerDisallowWins", "User-agent: *\nAllow: /a\nDisallow: /a/b", "/a/b/c", false},
      {"AllowWinsATie", "User-agent: *\nDisallow: /a\nAllow: /a", "/a", true},
      {"StarInTheMiddle", "User-agent: *\nDisallow: /*/secret", "/x/y/secret/z", false},
      {"EmptyDisallowAllowsAll", "User-agent: *\nDisallow:", "/anything", true},
      {"NoGroupAllowsAll", "Disallow: /\n", "/anything", true},
      {"CommentsAndCase", "# hi\nUSER-AGENT: * # all\nDISALLOW: /x # no\n", "/x", false},
      {"CrLfLines", "User-agent: *\r\nDisallow: /x\r\n", "/x/y", false},
      {"OtherAgentOnly", "User-agent: foobot\nDisallow: /\n", "/a", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RobotsRules::Parse(c.robots, kProductName).Allowed(c.target), c.allowed) << c.name;
  }
  EXPECT_FALSE(RobotsRules::DisallowAll().Allowed("/"));
  EXPECT_TRUE(RobotsRules::DisallowAll().Allowed("/robots.txt"));
  EXPECT_EQ(RobotsRules::Parse("User-agent: *\nCrawl-delay: 2.5\n", kProductName).CrawlDelay(),
            2.5);
  EXPECT_EQ(RequestTarget("http://h:8/a/b.html?x=1#f"), "/a/b.html?x=1");
  EXPECT_EQ(RequestTarget("https://h"), "/");
  EXPECT_EQ(ServerOf("HTTP://Host.Example/a"), "http://host.example:80");
  EXPECT_EQ(ServerOf("https://h:8443?x"), "https://h:8443");
}

TEST(ServerGate, RetryAfterAndPauses) {
  EXPECT_EQ(RetryAfter("HTTP/1.0 429 X\r\nRetry-After: 7\r\n\r\n", 0), std::chrono::seconds(7));
  // Sun, 06 Nov 1994 08:49:37 GMT is 784111777.
  EXPECT_EQ(RetryAfter("retry-after: Sun, 06 Nov 1994 08:49:37 GMT\r\n", 784111700),
            std::chrono::seconds(77));
  EXPECT_EQ(RetryAfter("Retry-After: soon\r\n", 0), std::nullopt);
  EXPECT_EQ(RetryAfter("Server: x\r\n", 0), std::nullopt);

  ServerGate gate;
  // Without Retry-After: 10 s, doubling, at most 300; with it, held to 1..300.
  const std::string server = "http://h:80";
  const std::pair<std::optional<std::chrono::seconds>, int> steps[] = {
      {std::nullopt, 10},
      {std::nullopt, 20},
      {std::nullopt, 40},
      {std::chrono::seconds(0), 1},
      {std::chrono::seconds(999), 300},
      {std::nullopt, 300}};
  int times = 0;
  for (const auto& [retryAfter, pause] : steps) {
    EXPECT_EQ(gate.RateLimited(server, "http://h/p.html", retryAfter), ++times);
    const std::vector<ServerGate::Hold> holds = gate.Holds();
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].lastPause, std::chrono::seconds(pause));
    EXPECT_TRUE(holds[0].single);
  }
}

// A wait at the gate ends at once when interrupted, and nothing is taken.
TEST(ServerGate, InterruptEndsAWait) {
  ServerGate gate;
  PoliteSettings settings;
  settings.wait = std::chrono::seconds(60);
  ASSERT_TRUE(gate.Enter("http://h:80", settings));
  gate.Leave("http://h:80");
  std::thread stopper([&] { gate.Interrupt(); });
  EXPECT_FALSE(gate.Enter("http://h:80", settings));  // would wait a minute
  stopper.join();
  gate.Resume();
  settings.wait = std::chrono::milliseconds(0);
  EXPECT_TRUE(gate.Enter("http://other:80", settings));
}

}  // namespace
}  // namespace tramo::crawl
