// SPDX-License-Identifier: MIT
#include "crawl/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "crawl/FakeCrawl.h"

namespace tramo::crawl {
namespace {

using testing::FakeCrawl;
using Lines = std::vector<std::string>;

const char* kStart = "http://h/index.html";

// start -> b.html, a.html, x.jpg; a -> c; b -> d, c; c -> e; d, e -> nothing.
void BuildSite(FakeCrawl& crawl) {
  crawl.site[kStart] = {{"http://h/b.html", "http://h/a.html"}, {"http://h/x.jpg"}};
  crawl.site["http://h/a.html"] = {{"http://h/c.html"}, {"http://h/a.jpg"}};
  crawl.site["http://h/b.html"] = {{"http://h/d.html", "http://h/c.html"}, {"http://h/X.JPG"}};
  crawl.site["http://h/c.html"] = {{"http://h/e.html"}, {}};
}

struct RunCase {
  const char* name;
  int maxLevel;
  Lines forbidden;
  bool restartEmpty;  // ReStart with both lists empty instead of Start
  Lines fetched;      // sorted
  int levels;
  Lines anser;
  Lines analysis;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class CrawlRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(CrawlRun, EndsWithExpectedLists) {
  const RunCase& c = GetParam();
  FakeCrawl crawl;
  BuildSite(crawl);
  crawl.hensu.MaxLevel = c.maxLevel;
  crawl.ui.call([&] {
    for (const auto& entry : c.forbidden) crawl.lists.ListBox2.Add(entry);
  });
  if (c.restartEmpty) {
    crawl.ReStart();
  } else {
    crawl.Start(kStart);
  }
  crawl.WaitEnd();

  Lines fetched;
  crawl.ui.call([&] { fetched = crawl.fetched; });
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, c.fetched);
  EXPECT_EQ(crawl.hensu.LevelCount.load(), c.levels);
  EXPECT_EQ(crawl.view.levels.back(), std::to_string(c.levels));
  EXPECT_EQ(crawl.Lines(crawl.lists.AnserList), c.anser);
  EXPECT_EQ(crawl.Lines(crawl.lists.ListBox3), c.analysis);
  EXPECT_TRUE(crawl.Lines(crawl.lists.AnaList).empty());
  EXPECT_EQ(crawl.hensu.RunFlag.load(), 0);
  EXPECT_EQ(crawl.view.ended, 1);
}

const RunCase kRunCases[] = {
    {"Depth1FetchesStartPageOnly",
     1,
     {},
     false,
     {kStart},
     1,
     {"http://h/a.html", "http://h/b.html"},
     {"http://h/x.jpg"}},
    {"Depth2KeepsNextLevelInAnserList",
     2,
     {},
     false,
     {"http://h/a.html", "http://h/b.html", kStart},
     2,
     {"http://h/c.html", "http://h/d.html"},
     {"http://h/a.jpg", "http://h/x.jpg"}},
    {"Depth3FollowsThreeLevels",
     3,
     {},
     false,
     {"http://h/a.html", "http://h/b.html", "http://h/c.html", "http://h/d.html", kStart},
     3,
     {"http://h/e.html"},
     {"http://h/a.jpg", "http://h/x.jpg"}},
    {"NothingFoundEndsBeforeDepth",
     20,
     {},
     false,
     {"http://h/a.html", "http://h/b.html", "http://h/c.html", "http://h/d.html", "http://h/e.html",
      kStart},
     4,
     {},
     {"http://h/a.jpg", "http://h/x.jpg"}},
    {"ForbiddenStartAddressIsDropped", 3, {"index"}, false, {}, 1, {}, {}},
    {"ForbiddenTestIsCaseSensitive",
     1,
     {"INDEX"},
     false,
     {kStart},
     1,
     {"http://h/a.html", "http://h/b.html"},
     {"http://h/x.jpg"}},
    {"EmptyForbiddenEntryForbidsNothing",
     1,
     {""},
     false,
     {kStart},
     1,
     {"http://h/a.html", "http://h/b.html"},
     {"http://h/x.jpg"}},
    {"ReStartWithBothListsEmpty", 3, {}, true, {}, 1, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, CrawlRun, ::testing::ValuesIn(kRunCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MainLoop, HandsOutAscendingToLowestIdleWorker) {
  FakeCrawl crawl;
  const Lines waiting = {"http://h/e.html", "http://h/B.html", "http://h/a.html", "http://h/d.html",
                         "http://h/c.html"};
  crawl.hensu.MaxLevel = 1;
  for (const auto& url : waiting) crawl.gate.Hold(url);
  crawl.ui.call([&] {
    crawl.hensu.RunFlag = 1;
    for (const auto& url : waiting) crawl.lists.AnaList.Add(url);
  });
  crawl.Launch();
  crawl.gate.WaitBlocked(5);
  std::vector<std::pair<int, std::string>> dispatched;
  crawl.ui.call([&] { dispatched = crawl.view.dispatched; });
  const std::vector<std::pair<int, std::string>> expected = {{1, "http://h/a.html"},
                                                             {2, "http://h/B.html"},
                                                             {3, "http://h/c.html"},
                                                             {4, "http://h/d.html"},
                                                             {5, "http://h/e.html"}};
  EXPECT_EQ(dispatched, expected);
  crawl.ui.call([&] { EXPECT_EQ(crawl.view.status[3], kStatusDownload); });
  crawl.gate.ReleaseAll();
  crawl.WaitEnd();
}

// Eight held pages waiting at one level, each linking one further page.
Lines HoldEightPages(FakeCrawl& crawl) {
  Lines waiting;
  for (char c = 'a'; c <= 'h'; ++c) waiting.push_back(std::string("http://h/") + c + ".html");
  for (const auto& url : waiting) {
    crawl.gate.Hold(url);
    crawl.site[url] = {{url + "x.html"}, {}};
  }
  return waiting;
}

// Eight pages at one level; five are fetched, then Stop is confirmed.
TEST(MainLoop, StopEndsRunAfterBusyPagesAndKeepsWaitingLines) {
  FakeCrawl crawl;
  const Lines waiting = HoldEightPages(crawl);
  crawl.ui.call([&] {
    crawl.hensu.RunFlag = 1;
    for (const auto& url : waiting) crawl.lists.AnaList.Add(url);
  });
  crawl.Launch();
  crawl.gate.WaitBlocked(5);
  crawl.ui.call([&] { crawl.hensu.StopFlag = 1; });
  crawl.gate.Release(waiting[0]);
  crawl.gate.Release(waiting[1]);
  // Three still busy; the two that finished must not be given more work.
  crawl.gate.WaitBlocked(3);
  crawl.gate.ReleaseAll();
  crawl.WaitEnd();
  EXPECT_EQ(crawl.Lines(crawl.lists.AnaList), Lines(waiting.begin() + 5, waiting.end()));
  EXPECT_EQ(crawl.Lines(crawl.lists.AnserList).size(), 5u);
  EXPECT_EQ(crawl.hensu.LevelCount.load(), 0);
  EXPECT_TRUE(crawl.view.levels.empty());
  EXPECT_EQ(crawl.hensu.RunFlag.load(), 0);
}

// The guard trips while five pages are busy: those finish, their finds
// become the next level, which hands out nothing and ends the run.
TEST(MainLoop, OverFlagEndsRunWithAddressesLeftUnfetched) {
  FakeCrawl crawl;
  const Lines waiting = HoldEightPages(crawl);
  crawl.hensu.MaxLevel = 3;
  crawl.ui.call([&] {
    crawl.hensu.RunFlag = 1;
    for (const auto& url : waiting) crawl.lists.AnaList.Add(url);
  });
  crawl.Launch();
  crawl.gate.WaitBlocked(5);
  crawl.ui.call([&] { crawl.hensu.OverFlag = 1; });
  crawl.gate.ReleaseAll();
  crawl.WaitEnd();
  Lines fetched;
  crawl.ui.call([&] { fetched = crawl.fetched; });
  EXPECT_EQ(fetched.size(), 5u);
  EXPECT_EQ(crawl.hensu.LevelCount.load(), 2);
  const Lines left = crawl.Lines(crawl.lists.AnaList);
  ASSERT_EQ(left.size(), 5u);
  EXPECT_EQ(left[0], "http://h/a.htmlx.html");
  EXPECT_TRUE(crawl.Lines(crawl.lists.AnserList).empty());
}

// After an overflow ReStart keeps OverFlag: nothing is handed out.
TEST(MainLoop, ReStartAfterOverflowFetchesNothing) {
  FakeCrawl crawl;
  crawl.ui.call([&] {
    crawl.hensu.OverFlag = 1;
    crawl.lists.AnserList.Add("http://h/a.html");
  });
  crawl.ReStart();
  crawl.WaitEnd();
  EXPECT_EQ(crawl.hensu.LevelCount.load(), 1);
  EXPECT_EQ(crawl.Lines(crawl.lists.AnaList), Lines{"http://h/a.html"});
  Lines fetched;
  crawl.ui.call([&] { fetched = crawl.fetched; });
  EXPECT_TRUE(fetched.empty());
}

// A second run joins the first one's threads before it makes its own.
TEST(MainLoop, ConsecutiveRunsReuseTheFrontEnd) {
  FakeCrawl crawl;
  BuildSite(crawl);
  crawl.hensu.MaxLevel = 1;
  crawl.Start(kStart);
  crawl.WaitEnd();
  crawl.ReStart();  // the two found pages become the first level
  crawl.WaitEnd();
  EXPECT_EQ(crawl.Lines(crawl.lists.AnserList), (Lines{"http://h/c.html", "http://h/d.html"}));
  EXPECT_EQ(crawl.view.ended, 2);
}

}  // namespace
}  // namespace tramo::crawl

namespace tramo::crawl {
namespace {

// A Start is refused while RunFlag is 1, so RunFlag must stay 1 until the
// run's last display step, which shows the end: a Start can then never
// come between the end of a run and its CrawlEnded.
TEST(MainLoop, RunFlagClearsWithTheEndOfTheRun) {
  testing::FakeCrawl crawl;
  crawl.view.hensu = &crawl.hensu;
  crawl.site["http://h/a.html"] = {};
  crawl.Start("http://h/a.html");
  crawl.WaitEnd();
  EXPECT_EQ(crawl.view.runFlagWhenCleared, std::vector<int>(kWorkers, 1));
  EXPECT_EQ(crawl.view.runFlagAtEnd, 0);
  EXPECT_EQ(crawl.view.ended, 1);
}

}  // namespace
}  // namespace tramo::crawl
