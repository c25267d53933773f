// SPDX-License-Identifier: MIT
#pragma once

// TMainLoop, the crawl controller: one per run. It creates the five page
// workers, hands each idle worker the next address of AnaList (a busy worker
// takes its next one itself through the same steps), completes
// levels, advances to the next level and ends the run at the depth, when a
// level finds nothing, or on Stop. Between passes that can make no progress
// it blocks on Hensu::Changed until a worker goes idle or a flag changes.
//
// Created suspended on the user-interface thread; Resume starts the run.
// Every list and display step runs on the user-interface thread through
// UiThread::call. A run given the previous run joins it (controller and
// workers) before it creates its own workers, so the HTTP clients are never
// used by two runs at once.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "crawl/CrawlContext.h"
#include "crawl/CrawlWorker.h"
#include "platform/Thread.h"

namespace tramo::platform {
class ChangeSignal;
}

namespace tramo::crawl {

// A page is done (or put back): no longer in flight. REQUIRES: the UI thread.
void ForgetInFlight(CrawlState& lists, const std::string& address);

class TMainLoop final : public platform::Thread {
 public:
  // Makes worker n (1..5); the worker notifies `idleSignal` whenever it goes idle.
  using WorkerFactory =
      std::function<std::unique_ptr<CrawlWorker>(int n, platform::ChangeSignal& idleSignal)>;

  TMainLoop(CrawlContext context, WorkerFactory factory,
            std::unique_ptr<TMainLoop> previousRun = nullptr);
  ~TMainLoop() override;

 protected:
  void Execute() override;

 private:
  void Dispatch1() { Dispatch(1); }
  void Dispatch2() { Dispatch(2); }
  void Dispatch3() { Dispatch(3); }
  void Dispatch4() { Dispatch(4); }
  void Dispatch5() { Dispatch(5); }
  void Dispatch(int n);
  // The next address to fetch, or "" (also called by the workers, which
  // pass themselves to finish their last page in the same step).
  std::string TakeNextUrl(CrawlWorker* finishing);
  void ShowDispatch(int n, const std::string& address);
  // User-interface thread steps.
  std::string PopWaitingUrl();
  // With the politeness options, the place in the waiting list of the first
  // page whose server the gate admits now (looking at most at
  // kServersLookedAt servers), so that servers are served side by side;
  // 0 (the head) otherwise.
  int NextAdmissible() const;
  static constexpr int kServersLookedAt = 64;
  void ClearWorkerDisplay();

  bool AllIdle() const;
  bool WaitingListEmpty();
  // REQUIRES: the user-interface thread.
  void AdvanceLevel();
  void Finish();
  CrawlWorker& Worker(int n) { return *Workers[static_cast<size_t>(n - 1)]; }

  CrawlContext ctx_;
  WorkerFactory factory_;
  std::unique_ptr<TMainLoop> previousRun_;

  std::array<std::unique_ptr<CrawlWorker>, kWorkers> Workers;  // Worker1 to Worker5
};

}  // namespace tramo::crawl
