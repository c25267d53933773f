// SPDX-License-Identifier: MIT
#pragma once

// A crawl without network: fake workers that "fetch" pages from a map and
// file their links as the page analysis does, and a view that records what
// the controller shows. Pages can be held until the test releases them, so
// tests can stop or overflow a run while chosen workers are busy.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "crawl/CrawlContext.h"
#include "crawl/CrawlView.h"
#include "crawl/CrawlWorker.h"
#include "crawl/Hensu.h"
#include "crawl/MainLoop.h"
#include "platform/LockedUiThread.h"

namespace tramo::crawl::testing {

struct FakePage {
  std::vector<std::string> pages;  // go to AnserList
  std::vector<std::string> files;  // go to ListBox3
};

// Pages that block their worker until released.
class PageGate {
 public:
  void Hold(const std::string& url);
  void Release(const std::string& url);
  void ReleaseAll();
  // Blocks the calling worker while `url` is held.
  void PassThrough(const std::string& url);
  // Blocks until `count` held pages have workers waiting on them.
  void WaitBlocked(size_t count);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> held_;  // guarded by mutex_
  bool releaseAll_ = false;     // guarded by mutex_
  size_t blocked_ = 0;          // guarded by mutex_
};

class RecordingView : public NullCrawlView {
 public:
  void SetLevelText(const std::string& text) override { levels.push_back(text); }
  void SetNextCountText(const std::string& text) override { nextCount = text; }
  void SetWorkerAddress(int row, const std::string& text) override;
  void SetWorkerStatus(int row, const std::string& text) override;
  void CrawlEnded() override;
  std::vector<std::string> levels;
  std::string nextCount;
  std::map<int, std::string> status;
  std::vector<std::pair<int, std::string>> dispatched;  // row, address
  int ended = 0;
  // When set, RunFlag as each row is cleared at the end, and as the end is shown.
  const Hensu* hensu = nullptr;
  std::vector<int> runFlagWhenCleared;
  int runFlagAtEnd = -1;
};

class FakeWorker final : public CrawlWorker {
 public:
  FakeWorker(platform::ChangeSignal& idle, CrawlContext& ctx,
             const std::map<std::string, FakePage>& site, PageGate& gate,
             std::vector<std::string>& fetched);
  ~FakeWorker() override { WaitFor(); }

 protected:
  void Execute() override;

 private:
  void FetchPage();
  CrawlContext& ctx_;
  const std::map<std::string, FakePage>& site_;
  PageGate& gate_;
  std::vector<std::string>& fetched_;  // written on the UI thread
};

// One front end: state, lists, UI thread, view and a fake site.
struct FakeCrawl {
  Hensu hensu;
  CrawlState lists;
  platform::LockedUiThread ui;
  RecordingView view;
  CrawlContext ctx{hensu, lists, ui, view};
  std::map<std::string, FakePage> site;
  PageGate gate;
  std::vector<std::string> fetched;
  std::unique_ptr<TMainLoop> run;

  // Start: lists cleared, flags reset, the address waiting.
  void Start(const std::string& address);
  // ReStart: found lines appended to the waiting list.
  void ReStart();
  void Launch();
  void WaitEnd() { run->WaitFor(); }
  std::vector<std::string> Lines(const SharedList& list);
};

}  // namespace tramo::crawl::testing
