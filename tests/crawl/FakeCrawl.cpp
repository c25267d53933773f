// SPDX-License-Identifier: MIT
#include "crawl/FakeCrawl.h"

namespace tramo::crawl::testing {

// Held addresses sit in a set, so holding the same address twice still needs only one Release to
// free it.
void PageGate::Hold(const std::string& url) {
  std::lock_guard lock(mutex_);
  held_.insert(url);
}

// The lock is given up before notify_all, so woken workers do not at once block on mutex_ again;
// each waiter rechecks held_ itself.
void PageGate::Release(const std::string& url) {
  {
    std::lock_guard lock(mutex_);
    held_.erase(url);
  }
  changed_.notify_all();
}

// releaseAll_ is never reset, so after this call a later Hold no longer blocks any worker in
// PassThrough.
void PageGate::ReleaseAll() {
  {
    std::lock_guard lock(mutex_);
    releaseAll_ = true;
    held_.clear();
  }
  changed_.notify_all();
}

// The worker counts itself in blocked_ and notifies before it waits, so WaitBlocked on the test
// thread sees it reach the held page; the wait loop ends only when this url is released or all
// pages are.
void PageGate::PassThrough(const std::string& url) {
  std::unique_lock lock(mutex_);
  if (releaseAll_ || held_.count(url) == 0) return;
  ++blocked_;
  changed_.notify_all();
  while (!releaseAll_ && held_.count(url) != 0) changed_.wait(lock);
  --blocked_;
}

// Returns once at least count workers are inside PassThrough at the same moment; blocked_ falls
// again as they are released, so this must be called while they are still held.
void PageGate::WaitBlocked(size_t count) {
  std::unique_lock lock(mutex_);
  while (blocked_ < count) changed_.wait(lock);
}

// An empty text marks a row as cleared; when hensu is set, RunFlag is recorded at that moment so
// tests can check whether rows are cleared before or after the run stops.
void RecordingView::SetWorkerStatus(int row, const std::string& text) {
  status[row] = text;
  if (hensu != nullptr && text.empty()) runFlagWhenCleared.push_back(hensu->RunFlag.load());
}

void RecordingView::CrawlEnded() {
  ++ended;
  if (hensu != nullptr) runFlagAtEnd = hensu->RunFlag.load();
}

// Only non-empty texts are recorded, and their first character is dropped.
void RecordingView::SetWorkerAddress(int row, const std::string& text) {
  if (!text.empty()) dispatched.emplace_back(row, text.substr(1));
}

FakeWorker::FakeWorker(platform::ChangeSignal& idle, CrawlContext& ctx,
                       const std::map<std::string, FakePage>& site, PageGate& gate,
                       std::vector<std::string>& fetched)
    : CrawlWorker(&idle), ctx_(ctx), site_(site), gate_(gate), fetched_(fetched) {}

// Fetches the assigned page, then suspends until given another; a worker that finds PageUrl empty
// after fetching ends its thread.
void FakeWorker::Execute() {
  for (;;) {
    FetchPage();
    if (PageUrl.empty()) return;
    SuspendSelf();
  }
}

// The gate comes first, so a held page appears neither in fetched_ nor in any list until it is
// released; each change to shared state runs through ctx_.ui.call, as the page analysis would.
void FakeWorker::FetchPage() {
  if (PageUrl.empty()) return;
  gate_.PassThrough(PageUrl);
  ctx_.ui.call([&] { fetched_.push_back(PageUrl); });
  const auto page = site_.find(PageUrl);
  if (page == site_.end()) return;  // an unreachable page: nothing filed
  for (const std::string& file : page->second.files) {
    ctx_.ui.call([&] {
      // A file already in ListBox3 is skipped, so each address is filed once.
      if (ctx_.lists.ListBox3.Find(file) == -1) ctx_.lists.ListBox3.Add(file);
    });
  }
  for (const std::string& next : page->second.pages) {
    ctx_.ui.call([&] {
      // NextCount grows only for pages new to AnserList, so a link found on two pages counts once.
      if (ctx_.lists.AnserList.Find(next) == -1) {
        ctx_.lists.AnserList.Add(next);
        ctx_.hensu.NextCount += 1;
      }
    });
  }
}

// Lists and flags are reset on the UI thread before the loop starts, and the start address is then
// the only line waiting in AnaList.
void FakeCrawl::Start(const std::string& address) {
  ui.call([&] {
    lists.ListBox3.Clear();
    lists.AnserList.Clear();
    lists.AnaList.Clear();
    hensu.LevelCount = 0;
    hensu.StopFlag = 0;
    hensu.OverFlag = 0;
    hensu.NextCount = 0;
    hensu.RunFlag = 1;
    lists.AnaList.Add(address);
  });
  Launch();
}

// Unlike Start, ListBox3 and OverFlag are kept; the pages found last run move from AnserList to
// AnaList to be crawled next.
void FakeCrawl::ReStart() {
  ui.call([&] {
    hensu.LevelCount = 0;
    hensu.StopFlag = 0;
    hensu.RunFlag = 1;
    hensu.NextCount = 0;
    for (const std::string& line : lists.AnserList.Lines()) lists.AnaList.Add(line);
    lists.AnserList.Clear();
  });
  Launch();
}

// The factory gives each new worker the shared site, gate and fetched list; the previous loop
// object is handed to the new TMainLoop rather than destroyed here.
void FakeCrawl::Launch() {
  auto factory = [this](int, platform::ChangeSignal& idle) -> std::unique_ptr<CrawlWorker> {
    return std::make_unique<FakeWorker>(idle, ctx, site, gate, fetched);
  };
  run = std::make_unique<TMainLoop>(ctx, factory, std::move(run));
  run->Resume();
}

// Copies the list on the UI thread so the read does not race with workers filing links.
std::vector<std::string> FakeCrawl::Lines(const SharedList& list) {
  std::vector<std::string> lines;
  ui.call([&] { lines = list.Lines(); });
  return lines;
}

}  // namespace tramo::crawl::testing
