// SPDX-License-Identifier: MIT
#include "crawl/MainLoop.h"

#include <algorithm>
#include <memory>

#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "platform/UiThread.h"

namespace tramo::crawl {

TMainLoop::TMainLoop(CrawlContext context, WorkerFactory factory,
                     std::unique_ptr<TMainLoop> previousRun)
    : ctx_(context), factory_(std::move(factory)), previousRun_(std::move(previousRun)) {}

TMainLoop::~TMainLoop() { WaitFor(); }

void TMainLoop::Execute() {
  // The previous run's workers still touch their HTTP clients on the way out.
  previousRun_.reset();
  Hensu& hensu = ctx_.hensu;
  for (int n = 1; n <= kWorkers; ++n) {
    Workers[static_cast<size_t>(n - 1)] = factory_(n, hensu.Changed);
    // A worker done with a page takes the next one as this loop would hand
    // it over, with the same checks, without going idle in between.
    Worker(n).TakeNextPage = [this](CrawlWorker& worker) {
      std::string address = TakeNextUrl(&worker);
      if (address.empty()) return false;
      ShowDispatch(worker.StatusLabel, address);
      worker.PageUrl = std::move(address);
      return true;
    };
  }

  for (;;) {
    // Taken before looking at anything, so a change during the pass ends the wait at once.
    const uint64_t seen = hensu.Changed.Generation();
    if (Worker(1).Suspended()) Dispatch1();
    if (Worker(2).Suspended()) Dispatch2();
    if (Worker(3).Suspended()) Dispatch3();
    if (Worker(4).Suspended()) Dispatch4();
    if (Worker(5).Suspended()) Dispatch5();

    if (hensu.StopFlag == 1 && AllIdle()) break;
    if (!WaitingListEmpty() && hensu.OverFlag != 1) {
      hensu.Changed.WaitChange(seen);
      continue;
    }
    if (!AllIdle()) {
      hensu.Changed.WaitChange(seen);
      continue;
    }
    // The level's end in one step, so that a saved crawl is either before
    // it or after it: count it, show it, and end the run or advance.
    bool last = false;
    ctx_.ui.call([&] {
      // A worker that went idle after the stop test above: the run stops
      // here as it would have there, without counting a level its pages
      // were cut short in (a saved crawl fetches them again).
      if (hensu.StopFlag == 1) {
        last = true;
        return;
      }
      hensu.LevelCount += 1;
      ctx_.view.SetLevelText(std::to_string(hensu.LevelCount));
      last = hensu.LevelCount >= hensu.MaxLevel || ctx_.lists.AnserList.Empty();
      if (!last) AdvanceLevel();
    });
    if (last) break;
  }
  Finish();
}

void TMainLoop::Finish() {
  ctx_.ui.call([this] { ClearWorkerDisplay(); });
  for (int n = 1; n <= kWorkers; ++n) Worker(n).PageUrl.clear();
  for (int n = 1; n <= kWorkers; ++n) Worker(n).Resume();
  // RunFlag clears in the same step as the end is shown, so a Start can
  // never come in between and receive this run's end.
  ctx_.ui.call([this] {
    ctx_.hensu.RunFlag = 0;
    ctx_.view.CrawlEnded();
  });
  // The workers make one last pass over their clients; the run is over when they have.
  for (int n = 1; n <= kWorkers; ++n) Worker(n).WaitFor();
}

void TMainLoop::Dispatch(int n) {
  std::string address = TakeNextUrl(nullptr);
  if (address.empty()) return;
  ShowDispatch(n, address);
  CrawlWorker& worker = Worker(n);
  worker.StatusLabel = n;
  worker.SetPriorityBelowNormal();
  worker.PageUrl = std::move(address);
  worker.Resume();
}

void TMainLoop::ShowDispatch(int n, const std::string& address) {
  // Only shown, never read back: the worker need not wait for it.
  ctx_.ui.post([&view = ctx_.view, n, text = " " + address] {
    view.SetWorkerStatus(n, kStatusDownload);
    view.SetWorkerAddress(n, text);
  });
}

std::string TMainLoop::TakeNextUrl(CrawlWorker* finishing) {
  if (ctx_.hensu.OverFlag == 1 || ctx_.hensu.StopFlag == 1) {
    // Nothing more is handed out, but the page just done is filed whole.
    if (finishing != nullptr) ctx_.ui.call([&] { finishing->FinishPageOnUiThread(); });
    return {};
  }
  std::string dropped;  // a forbidden page: no longer in flight
  for (;;) {
    // Workers call this too, each on its own thread: nothing here is shared
    // but the lists. One step files the rest of the worker's last page, takes
    // the head of the waiting list and the forbidden list as it stands,
    // compiled; the test itself runs outside.
    std::string address;
    std::shared_ptr<const ForbiddenMatcher> forbidden;
    ctx_.ui.call([&] {
      if (finishing != nullptr) {
        finishing->FinishPageOnUiThread();
        finishing = nullptr;
      }
      if (!dropped.empty()) ForgetInFlight(ctx_.lists, dropped);
      address = PopWaitingUrl();
      if (!address.empty()) ctx_.lists.InFlight.push_back(address);
      if (!address.empty() && !ctx_.lists.ListBox2.Empty())
        forbidden = ctx_.lists.Forbidden.For(ctx_.lists.ListBox2);
    });
    if (address.empty()) return {};
    if (forbidden == nullptr || !forbidden->Matches(address)) return address;
    // Forbidden: already removed from AnaList and never fetched; take the next one.
    dropped = std::move(address);
  }
}

void ForgetInFlight(CrawlState& lists, const std::string& address) {
  lists.PageReferrers.erase(address);
  const auto found = std::find(lists.InFlight.begin(), lists.InFlight.end(), address);
  if (found != lists.InFlight.end()) lists.InFlight.erase(found);
}

std::string TMainLoop::PopWaitingUrl() {
  SharedList& waiting = ctx_.lists.AnaList;
  std::string address;
  // With the fetch-once rule, a page fetched earlier in the run is passed over.
  do {
    if (waiting.Empty()) return {};
    const int at = NextAdmissible();
    address = waiting.Line(at);
    waiting.Delete(at);
  } while (!ctx_.lists.Scope.MayFetch(ctx_.hensu, address));
  waiting.Refresh();
  ctx_.view.SetNextCountText(std::to_string(ctx_.lists.AnserList.Count()));
  return address;
}

int TMainLoop::NextAdmissible() const {
  const SharedList& waiting = ctx_.lists.AnaList;
  const PoliteSettings polite = ctx_.hensu.Politeness();
  // Without the politeness options the head is taken, as ever.
  if (ctx_.gate == nullptr || !polite.Active() || waiting.Count() < 2) return 0;
  int index = 0;
  for (int servers = 0; servers < kServersLookedAt && index < waiting.Count(); ++servers) {
    const std::string_view line = waiting.Line(index);
    if (ctx_.gate->CanEnterNow(ServerOf(line), polite)) return index;
    // The list is sorted: this server's other pages follow, "scheme://host/"
    // up to "scheme://host0". Past them at once.
    const size_t scheme = line.find("://");
    const size_t slash = scheme == std::string_view::npos ? scheme : line.find('/', scheme + 3);
    if (slash == std::string_view::npos) {
      ++index;
      continue;
    }
    std::string past(line.substr(0, slash));
    past += '0';
    index = std::max(index + 1, waiting.LowerBound(past));
  }
  return 0;  // every server looked at is busy: the head waits at its gate
}

void TMainLoop::ClearWorkerDisplay() {
  for (int row = 1; row <= kWorkers; ++row) ctx_.view.SetWorkerStatus(row, "");
  for (int row = 1; row <= kWorkers; ++row) ctx_.view.SetWorkerProgress(row, 0);
  for (int row = 1; row <= kWorkers; ++row) ctx_.view.SetWorkerAddress(row, "");
}

bool TMainLoop::AllIdle() const {
  for (const auto& worker : Workers) {
    if (!worker->Suspended()) return false;
  }
  return true;
}

bool TMainLoop::WaitingListEmpty() {
  bool empty = true;
  ctx_.ui.call([&] { empty = ctx_.lists.AnaList.Empty(); });
  return empty;
}

void TMainLoop::AdvanceLevel() {
  CrawlState& lists = ctx_.lists;
  lists.AnaList.Clear();
  lists.AnaList.Assign(lists.AnserList);
  lists.AnaList.Refresh();
  lists.AnserList.Clear();
  lists.AnserList.Refresh();
}

}  // namespace tramo::crawl
