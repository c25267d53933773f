// SPDX-License-Identifier: MIT
// Crawls with the politeness options against loopback servers of the test's
// own that note when each request came and how many were open: the gate
// per server, robots.txt, 429 and 503 with their retries, Stop at the gate.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "crawl/CrawlSession.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "e2e/CoreFront.h"
#include "platform/LockedUiThread.h"
#include "support/SiteServer.h"

namespace tramo {
namespace {

using testing::Ok;
using testing::SiteServer;
using Reply = SiteServer::Reply;
using std::chrono::milliseconds;

class ReportingView : public crawl::NullCrawlView {
 public:
  void PageFinished(const crawl::PageReport& report) override {
    {
      std::lock_guard lock(mutex);
      reports[report.address] = report;
    }
    reported.notify_all();
  }
  void SetWorkerAddress(int, const std::string& text) override {
    {
      std::lock_guard lock(mutex);
      dispatched.push_back(text);
    }
    reported.notify_all();
  }
  // Blocks until `address` has been handed to a worker (at most 30 s).
  void WaitDispatched(const std::string& address) {
    std::unique_lock lock(mutex);
    const bool handed = reported.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::find(dispatched.begin(), dispatched.end(), " " + address) != dispatched.end();
    });
    EXPECT_TRUE(handed) << address << " was not handed to a worker within 30 s";
  }
  std::vector<std::string> dispatched;  // guarded by mutex
  std::mutex mutex;
  std::condition_variable reported;
  std::map<std::string, crawl::PageReport>
      reports;  // the last report of each page; guarded by mutex
};

struct Front : e2e::CoreFront<ReportingView> {
  void Crawl(const std::string& start) {
    ui.call([&] { session.Start(start); });
    session.WaitForRun();
  }
  std::string Outcome(const std::string& address) {
    std::string outcome = "none";
    std::lock_guard lock(view.mutex);
    if (const auto found = view.reports.find(address); found != view.reports.end())
      outcome = crawl::PageOutcomeName(found->second.outcome);
    return outcome;
  }
  std::string Error(const std::string& address) {
    std::lock_guard lock(view.mutex);
    const auto found = view.reports.find(address);
    return found == view.reports.end() ? "none" : found->second.error;
  }
};

std::vector<SiteServer::Request> PagesOnly(std::vector<SiteServer::Request> requests) {
  requests.erase(std::remove_if(requests.begin(), requests.end(),
                                [](const auto& r) { return r.path == "/robots.txt"; }),
                 requests.end());
  return requests;
}

// Two servers at once: to each, at most N requests open and the starts at
// least the wait apart, while the other is served meanwhile.
TEST(PoliteCrawl, GateHoldsEachServerToItsPace) {
  const milliseconds wait(200);
  std::map<std::string, std::vector<Reply>> pages;
  for (int i = 0; i < 6; ++i)
    pages["/p" + std::to_string(i) + ".html"] = {{Ok("x"), milliseconds(200)}};
  SiteServer other("127.0.0.2", pages);
  std::string index;
  for (int i = 0; i < 6; ++i) {
    index += "<a href=p" + std::to_string(i) + ".html>";
    index += "<a href=" + other.base() + "/p" + std::to_string(i) + ".html>";
  }
  pages["/index.html"] = {{Ok(index)}};
  SiteServer first("127.0.0.1", pages);
  Front f;
  f.hensu.MaxLevel = 2;
  f.hensu.WaitMs = static_cast<int32_t>(wait.count());
  f.hensu.PerHost = 2;
  f.Crawl(first.base() + "/index.html");
  for (SiteServer* server : {&first, &other}) {
    const auto requests = PagesOnly(server->requests());
    ASSERT_EQ(requests.size(), server == &first ? 7u : 6u);
    for (size_t i = 1; i < requests.size(); ++i) {
      // (the server notes a request once read: a busy machine may note one
      // late and the next on time, so some slack; without the gate they come
      // at once)
      EXPECT_GE(requests[i].arrived - requests[i - 1].arrived, wait - milliseconds(60))
          << server->base() << " request " << i;
    }
    EXPECT_LE(server->maxOpen(), 2) << server->base();
  }
  // The two servers were served side by side, not one after the other.
  EXPECT_LT(PagesOnly(other.requests()).front().arrived,
            PagesOnly(first.requests()).back().arrived);
}

// Three servers of ten pages, one request at a time each and half a second
// apart: a worker takes a page whose server is free rather than waiting at
// a busy one, so every server starts at once and the level takes about as
// long as one server's ten pages.
TEST(PoliteCrawl, ServersAreServedSideBySide) {
  const milliseconds wait(500);
  std::map<std::string, std::vector<Reply>> pages;
  for (int i = 0; i < 10; ++i) pages["/p" + std::to_string(i) + ".html"] = {{Ok("x")}};
  SiteServer second("127.0.0.2", pages);
  SiteServer third("127.0.0.3", pages);
  std::string index;
  for (int i = 0; i < 10; ++i) {
    for (const SiteServer* server : {&second, &third})
      index += "<a href=" + server->base() + "/p" + std::to_string(i) + ".html>";
    index += "<a href=p" + std::to_string(i) + ".html>";
  }
  pages["/index.html"] = {{Ok(index)}};
  SiteServer first("127.0.0.1", pages);
  Front f;
  f.hensu.MaxLevel = 2;
  f.hensu.WaitMs = static_cast<int32_t>(wait.count());
  f.hensu.PerHost = 1;
  f.Crawl(first.base() + "/index.html");
  const auto levelStart = first.requests().front().arrived;
  // The slowest server: the first, whose index took the level's first half second.
  const auto ideal = 10 * wait;
  SiteServer::Clock::time_point last = levelStart;
  for (SiteServer* server : {&first, &second, &third}) {
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), server == &first ? 11u : 10u) << server->base();
    EXPECT_LE(requests[server == &first ? 1 : 0].arrived - levelStart, milliseconds(1000))
        << server->base();
    last = std::max(last, requests.back().arrived);
  }
  EXPECT_LE(last - levelStart, ideal * 13 / 10);
}

// 429 with Retry-After: 1, then 200: fetched again after the pause and
// analysed. A page that always answers 429 ends "rate-limited" after its
// retries; the rest of the crawl goes on.
TEST(PoliteCrawl, RateLimitedPagesAreFetchedAgain) {
  const std::string limited = "HTTP/1.0 429 Too Many Requests\r\nRetry-After: 1\r\n\r\n";
  SiteServer site("127.0.0.1", {{"/index.html", {{Ok("<a href=a.html><a href=b.html>")}}},
                                {"/a.html", {{limited}, {Ok("<img src=a.jpg>")}}},
                                {"/b.html", {{limited}}}});
  Front f;
  f.hensu.MaxLevel = 2;
  f.hensu.RetryRateLimited = 2;
  f.Crawl(site.base() + "/index.html");
  EXPECT_EQ(f.Outcome(site.base() + "/a.html"), "fetched");
  EXPECT_EQ(f.Outcome(site.base() + "/b.html"), "rate-limited");
  f.ui.call([&] {
    EXPECT_EQ(f.lists.ListBox3.Lines(), std::vector<std::string>{site.base() + "/a.jpg"});
  });
  std::vector<SiteServer::Clock::time_point> aTimes, bTimes;
  for (const auto& r : site.requests()) {
    if (r.path == "/a.html") aTimes.push_back(r.arrived);
    if (r.path == "/b.html") bTimes.push_back(r.arrived);
  }
  ASSERT_EQ(aTimes.size(), 2u);
  EXPECT_EQ(bTimes.size(), 3u);  // the first answer and two retries
  EXPECT_GE(aTimes[1] - aTimes[0], milliseconds(950));
}

struct RobotsCase {
  const char* name;
  std::vector<Reply> robots;
  bool indexFetched;
  bool privateFetched;
  std::string error;
};

class RobotsTxtAnswers : public ::testing::TestWithParam<RobotsCase> {};

TEST_P(RobotsTxtAnswers, DecideWhichPagesAreFetched) {
  const RobotsCase& c = GetParam();
  SiteServer site("127.0.0.1", {{"/robots.txt", c.robots},
                                {"/index.html", {{Ok("<img src=i.jpg><a href=private/p.html>")}}},
                                {"/private/p.html", {{Ok("<img src=p.jpg>")}}}});
  Front f;
  f.hensu.MaxLevel = 2;
  f.hensu.Robots = 1;
  f.hensu.TimeOutSec = 1;  // the silent robots.txt gives up soon
  f.Crawl(site.base() + "/index.html");
  std::vector<std::string> paths;
  for (const auto& r : site.requests()) paths.push_back(r.path);
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "/robots.txt");
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/robots.txt"), 1);
  EXPECT_EQ(f.Outcome(site.base() + "/index.html"), c.indexFetched ? "fetched" : "robots");
  EXPECT_EQ(f.Error(site.base() + "/index.html"), c.error);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/private/p.html"), c.privateFetched ? 1 : 0);
}

// robots.txt, fetched once before the server's first page: its rules leave
// out what they disallow; 404 allows everything; 500, silence and a close
// without an answer allow nothing this run. A disallowed page is not
// fetched and ends "robots", with the reason when robots.txt could not be read.
INSTANTIATE_TEST_SUITE_P(
    , RobotsTxtAnswers,
    ::testing::Values(
        RobotsCase{"Rules", {{Ok("User-agent: *\nDisallow: /private/\n")}}, true, false, ""},
        RobotsCase{"NotFound", {{"HTTP/1.0 404 Not Found\r\n\r\n"}}, true, true, ""},
        RobotsCase{"ServerError",
                   {{"HTTP/1.0 500 Oops\r\n\r\n"}},
                   false,
                   false,
                   "robots.txt: server error"},
        RobotsCase{"Silent", {{""}}, false, false, "robots.txt: time-out"},
        RobotsCase{"Closed", {{"", milliseconds(0), true}}, false, false, "robots.txt: no answer"}),
    [](const auto& row) { return std::string(row.param.name); });

// A Crawl-delay holds from the first page on: the page after robots.txt
// waits for it too.
TEST(PoliteCrawl, CrawlDelayHoldsTheFirstPage) {
  SiteServer site("127.0.0.1", {{"/robots.txt", {{Ok("User-agent: *\nCrawl-delay: 1\n")}}},
                                {"/index.html", {{Ok("x")}}}});
  Front f;
  f.hensu.Robots = 1;
  f.Crawl(site.base() + "/index.html");
  const auto requests = site.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_GE(requests[1].arrived - requests[0].arrived, milliseconds(900));
}

// The robots option sends our User-Agent; without the options none is sent.
TEST(PoliteCrawl, UserAgentOnlyWithRobots) {
  for (const bool robots : {false, true}) {
    SiteServer site("127.0.0.1",
                    {{"/robots.txt", {{"HTTP/1.0 404 X\r\n\r\n"}}}, {"/index.html", {{Ok("x")}}}});
    Front f;
    f.hensu.Robots = robots ? 1 : 0;
    f.Crawl(site.base() + "/index.html");
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), robots ? 2u : 1u);
    for (const auto& request : requests) {
      EXPECT_EQ(
          request.text.find("User-Agent: " + crawl::UserAgent() + "\r\n") != std::string::npos,
          robots)
          << request.text;
      EXPECT_EQ(request.text.find("User-Agent:") != std::string::npos, robots) << request.text;
    }
  }
}

// Ctrl-C while robots.txt is fetched: not the server's answer. The page
// waits in the waiting list, and no rules are kept for its server.
TEST(PoliteCrawl, InterruptDuringRobotsTxtKeepsNoRules) {
  SiteServer site("127.0.0.1",
                  {{"/robots.txt", {{""}}}, {"/index.html", {{Ok("<img src=i.jpg>")}}}});
  Front f;
  f.hensu.Robots = 1;
  f.ui.call([&] { f.session.Start(site.base() + "/index.html"); });
  site.WaitRequests(1);
  f.ui.call([&] { f.session.RequestStop(); });
  f.session.CancelFetches();
  f.session.WaitForRun();
  EXPECT_EQ(f.Outcome(site.base() + "/index.html"), "cancelled");
  f.ui.call([&] {
    EXPECT_EQ(f.lists.AnaList.Lines(), std::vector<std::string>{site.base() + "/index.html"});
  });
  std::shared_ptr<const crawl::RobotsRules> rules;
  f.session.Gate().Resume();
  EXPECT_EQ(f.session.Gate().Robots(crawl::ServerOf(site.base() + "/index.html"), rules),
            crawl::ServerGate::RobotsTurn::kFetchHere);
}

// Stop while a page waits a minute at its server's gate: the run ends at
// once, and the page waits unfetched in the waiting list for ReStart.
TEST(PoliteCrawl, StopDuringAWaitEndsAtOnce) {
  SiteServer site("127.0.0.1",
                  {{"/index.html", {{Ok("<a href=a.html>")}}}, {"/a.html", {{Ok("a")}}}});
  Front f;
  f.hensu.MaxLevel = 2;
  f.hensu.WaitMs = 60000;
  f.ui.call([&] { f.session.Start(site.base() + "/index.html"); });
  // Then the second page waits (or is about to) for the minute to pass.
  f.view.WaitDispatched(site.base() + "/a.html");
  const auto stopped = std::chrono::steady_clock::now();
  f.ui.call([&] { f.session.RequestStop(); });
  f.session.WaitForRun();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
  EXPECT_EQ(site.requests().size(), 1u);
  f.ui.call([&] {
    EXPECT_EQ(f.lists.AnaList.Lines(), std::vector<std::string>{site.base() + "/a.html"});
  });
}

}  // namespace
}  // namespace tramo
