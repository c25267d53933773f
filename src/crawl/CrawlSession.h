// SPDX-License-Identifier: MIT
#pragma once

// What a front end (the window, tramo-cli) needs to run crawls on the core:
// the five HTTP clients that every run's workers borrow, their progress
// handlers, and the chain of runs, each joining the one before it. The
// front end owns the state, the lists, the UI thread and the view, and keeps
// them alive longer than the session.
//
// Start, ReStart and RequestStop are the crawl commands and run on the
// user-interface thread. CancelFetches may come from any thread. The
// destructor cancels every fetch for good and joins every thread.
// REQUIRES: the UI thread is not blocked waiting for the session (for a
// queued UI thread, shut it down before destroying the session).

#include <array>
#include <memory>
#include <string>

#include "crawl/CrawlContext.h"
#include "polite/ServerGate.h"

namespace tramo::http {
class THttpClient;
}

namespace tramo::crawl {

class TMainLoop;

class CrawlSession {
 public:
  explicit CrawlSession(CrawlContext ctx);
  ~CrawlSession();
  CrawlSession(const CrawlSession&) = delete;
  CrawlSession& operator=(const CrawlSession&) = delete;

  // The command steps after the front end's own checks (settings saved, the
  // "http://" test, no crawl running). REQUIRES: UI thread, RunFlag 0.
  // `storedPage`, when given, is analysed in place of fetching (tramo-cli --page).
  void Start(const std::string& address, const std::string* storedPage = nullptr);
  void ReStart();
  // Continues a crawl put back by RestoreSession, where it was saved: its
  // level count, lists and flags as they are. REQUIRES: UI thread, RunFlag 0.
  void Resume();
  // REQUIRES: UI thread. The run hands out nothing more and ends when idle.
  void RequestStop();
  // Any thread: ends every fetch in progress and any later one at once.
  void CancelFetches();
  // Blocks until the current run's controller has ended.
  // REQUIRES: not on a queued UI thread.
  void WaitForRun();
  // The same once RunFlag is 0: what is left is the workers' last pass over
  // their clients, which needs no UI thread, so the UI thread may wait for
  // it before it lends the clients to a check. REQUIRES: RunFlag 0.
  void WaitForEndedRun() { WaitForRun(); }

  http::THttpClient& Http(int n) { return *clients_[static_cast<size_t>(n - 1)]; }
  ServerGate& Gate() { return gate_; }

 private:
  // What Start and ReStart both reset, ending with RunFlag := 1.
  void ResetRunCounters();
  void Launch(const std::string* storedPage);

  ServerGate gate_;
  CrawlContext ctx_;
  std::array<std::unique_ptr<http::THttpClient>, kWorkers> clients_;  // Http1 to Http5
  std::unique_ptr<TMainLoop> run_;
};

}  // namespace tramo::crawl
