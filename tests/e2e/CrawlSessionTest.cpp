// SPDX-License-Identifier: MIT
// The core's crawl session against scripted servers: Stop, time-outs,
// cancels, pages cut short, the proxy settings.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "crawl/CrawlSession.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "e2e/CliRun.h"
#include "e2e/CoreFront.h"
#include "http/ScriptedServer.h"
#include "platform/LockedUiThread.h"
#include "support/ExternalServer.h"
#include "support/NameServer.h"
#include "support/TestCertificates.h"

namespace tramo::e2e {
namespace {

using testing::NameServer;
using testing::NameServerOverride;

class CountingView : public crawl::NullCrawlView {
 public:
  void CrawlEnded() override { ++ended; }
  int ended = 0;
};

// The same, keeping every page's report.
class ReportingView : public CountingView {
 public:
  void PageFinished(const crawl::PageReport& report) override { reports.push_back(report); }
  std::vector<crawl::PageReport> reports;
};

// A front end of the core without a window, showing through `View`.
template <typename View>
using Front = e2e::CoreFront<View>;

TEST(CrawlSession, StopEndsRunAfterPagesInFlight) {
  using namespace http::testing;
  std::string start = "HTTP/1.0 200 OK\r\n\r\n";
  for (char c = 'a'; c <= 'h'; ++c) start += std::string("<a href='") + c + ".html'>";
  ScriptedServer server({Reply(start),
                         {ReadRequest(), Hold(),
                          Send("HTTP/1.0 200 OK\r\n\r\n<a href=z.html><img src=z.jpg>"), Close()}});
  Front<CountingView> f;
  f.ui.call([&] { f.session.Start(server.base() + "/index.html"); });
  server.WaitConnections(6);  // the start page, then five pages held in flight
  f.ui.call([&] { f.session.RequestStop(); });
  server.Release();
  f.session.WaitForRun();
  f.ui.call([&] {
    EXPECT_EQ(f.lists.AnaList.Count(), 3);  // never fetched, still waiting
    EXPECT_EQ(f.lists.AnserList.Count(), 1);
    EXPECT_EQ(f.lists.ListBox3.Count(), 1);  // the five finished pages were analysed
    EXPECT_EQ(f.view.ended, 1);
  });
  EXPECT_EQ(server.connections(), 6);
  EXPECT_EQ(f.hensu.LevelCount.load(), 1);
  EXPECT_EQ(f.hensu.RunFlag.load(), 0);
}

// A TLS peer that stalls or a proxy that opens the tunnel and then says
// nothing runs out the time-out: the page ends "time-out", not "cancelled",
// which only the user's Stop, Close or Ctrl-C gives.
TEST(CrawlSession, TlsStallsEndAsTimeOutNotCancelled) {
  using namespace http::testing;
  const Script stalls[] = {
      {Sleep(30000)},  // silent after the connection
      {Sleep(100), Send("\x16\x03\x03\x00\x50\x02\x00"), Sleep(30000)},  // a record cut short
  };
  for (const Script& stall : stalls) {
    ScriptedServer server({stall});
    Front<ReportingView> f;
    f.hensu.HttpsPages = 1;
    f.hensu.TimeOutSec = 1;
    f.ui.call([&] { f.session.Start("https://127.0.0.1:" + std::to_string(server.port()) + "/"); });
    f.session.WaitForRun();
    f.ui.call([&] {
      ASSERT_EQ(f.view.reports.size(), 1u);
      EXPECT_STREQ(crawl::PageOutcomeName(f.view.reports[0].outcome), "time-out");
      EXPECT_EQ(f.view.reports[0].error, "TLS handshake timed out");
    });
  }
  ScriptedServer proxy(
      {{ReadRequest(), Send("HTTP/1.0 200 Connection established\r\n\r\n"), Sleep(30000)}});
  Front<ReportingView> f;
  f.hensu.HttpsPages = 1;
  f.hensu.TimeOutSec = 1;
  f.hensu.SetConnection({"", "127.0.0.1", std::to_string(proxy.port())});
  f.ui.call([&] { f.session.Start("https://127.0.0.1:1/"); });
  f.session.WaitForRun();
  f.ui.call([&] {
    ASSERT_EQ(f.view.reports.size(), 1u);
    EXPECT_STREQ(crawl::PageOutcomeName(f.view.reports[0].outcome), "time-out");
  });
}

// A page whose body stops short of its Content-Length ends "short", and
// none of the links in the part that came are filed.
TEST(CrawlSession, PageCutShortOfItsLengthIsNotAnalysed) {
  using namespace http::testing;
  ScriptedServer server(
      {Reply("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n<img src=x.jpg><a href=b.html>")});
  Front<ReportingView> f;
  f.ui.call([&] { f.session.Start(server.base() + "/index.html"); });
  f.session.WaitForRun();
  f.ui.call([&] {
    ASSERT_EQ(f.view.reports.size(), 1u);
    EXPECT_STREQ(crawl::PageOutcomeName(f.view.reports[0].outcome), "short");
    EXPECT_EQ(f.lists.ListBox3.Count(), 0);
    EXPECT_EQ(f.lists.AnaList.Count(), 0);
  });
}

// An error inside the page analysis must not hold the run: the worker goes idle.
TEST(CrawlSession, AnalysisErrorLetsTheRunEnd) {
  using namespace http::testing;
  class ThrowingView : public CountingView {
   public:
    void SetWorkerStatus(int, const std::string& text) override {
      if (text == crawl::kStatusAnalysing) throw std::runtime_error("display failed");
    }
  };
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n<img src=x.jpg><a href=b.html>")});
  Front<ThrowingView> f;
  f.ui.call([&] { f.session.Start(server.base() + "/index.html"); });
  f.session.WaitForRun();
  f.ui.call([&] {
    EXPECT_EQ(f.view.ended, 1);
    EXPECT_EQ(f.lists.ListBox3.Count(), 0);  // the page was not analysed
  });
  EXPECT_EQ(f.hensu.LevelCount.load(), 1);
}

// A port text that is not a number resets port, proxy and proxy port: the
// page is fetched directly.
TEST(CrawlSession, BadProxyPortResetsAllThreeAndFetchesDirectly) {
  using namespace http::testing;
  ScriptedServer direct({Reply("HTTP/1.0 200 OK\r\n\r\n<img src=d.jpg>")});
  Front<CountingView> f;
  f.hensu.SetConnection({"", "127.0.0.1", "x8o"});
  f.ui.call([&] { f.session.Start(direct.base() + "/index.html"); });
  f.session.WaitForRun();
  EXPECT_EQ(direct.connections(), 1);
  f.ui.call([&] { EXPECT_EQ(f.lists.ListBox3.Lines(), Lines{direct.base() + "/d.jpg"}); });
}

// Emptying the proxy option takes the proxy out of use for the next run.
TEST(CrawlSession, EmptiedProxyOptionClearsTheProxy) {
  using namespace http::testing;
  ScriptedServer proxy({Reply("HTTP/1.0 200 OK\r\n\r\n<img src=p.jpg>")});
  ScriptedServer direct({Reply("HTTP/1.0 200 OK\r\n\r\n<img src=d.jpg>")});
  Front<CountingView> f;
  f.hensu.SetConnection({"", "127.0.0.1", std::to_string(proxy.port())});
  f.ui.call([&] { f.session.Start(direct.base() + "/index.html"); });
  f.session.WaitForRun();
  ASSERT_EQ(proxy.connections(), 1);
  f.hensu.SetConnection({"", "", std::to_string(proxy.port())});
  f.ui.call([&] { f.session.Start(direct.base() + "/index.html"); });
  f.session.WaitForRun();
  EXPECT_EQ(proxy.connections(), 1);
  EXPECT_EQ(direct.connections(), 1);
  f.ui.call([&] { EXPECT_EQ(f.lists.ListBox3.Lines(), Lines{direct.base() + "/d.jpg"}); });
}

TEST(CrawlSession, DestructionDuringSilentLookupEndsAtOnce) {
  NameServer names(NameServer::Mode::kSilent);
  NameServerOverride use(names.Address());
  auto f = std::make_unique<Front<CountingView>>();
  f->ui.call([&] { f->session.Start("http://never.answers.test/"); });
  names.WaitQueries(1);
  const auto start = std::chrono::steady_clock::now();
  f.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Closing while a huge page is analysed stops the analysis too, while Stop
// alone lets the page in hand finish.
TEST(CrawlSession, CancelStopsAnalysisOfHugePage) {
  std::string page;
  constexpr int kLinks = 200000;
  for (int i = 0; i < kLinks; ++i) page += "<a href=p" + std::to_string(i) + ".html>";
  class CancellingView : public CountingView {
   public:
    void SetNextCountText(const std::string& text) override {
      if (text == "1000" && cancel) cancel();
    }
    void PageFinished(const crawl::PageReport& report) override {
      outcomes.push_back(report.outcome);
    }
    std::function<void()> cancel;
    std::vector<crawl::PageOutcome> outcomes;
  };
  Front<CancellingView> f;
  f.hensu.MaxLevel = 1;  // the found pages stay in the next-level list
  f.view.cancel = [&] {
    f.session.RequestStop();
    f.session.CancelFetches();
  };
  f.ui.call([&] { f.session.Start("http://h/index.html", &page); });
  f.session.WaitForRun();
  f.ui.call([&] {
    EXPECT_GE(f.lists.AnserList.Count(), 1000);
    EXPECT_LT(f.lists.AnserList.Count(), 1000 + 65536 / 16);
    EXPECT_EQ(f.view.ended, 1);
    // Not done: it waits again (in a saved crawl) and says so.
    EXPECT_EQ(f.view.outcomes, std::vector<crawl::PageOutcome>{crawl::PageOutcome::kCancelled});
    EXPECT_EQ(f.lists.InFlight, std::vector<std::string>{"http://h/index.html"});
  });
}

}  // namespace
}  // namespace tramo::e2e
