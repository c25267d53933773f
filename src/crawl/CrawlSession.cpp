// SPDX-License-Identifier: MIT
#include "crawl/CrawlSession.h"

#include "analysis/UrlResolution.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "crawl/HttpDown.h"
#include "crawl/MainLoop.h"
#include "http/HttpClient.h"
#include "platform/UiThread.h"

namespace tramo::crawl {

CrawlSession::CrawlSession(CrawlContext ctx) : ctx_(ctx) {
  // Every later use goes through ctx_.gate, so a gate supplied by the context replaces the
  // session's own gate_ for the whole session.
  if (ctx_.gate == nullptr) ctx_.gate = &gate_;
  // Worker numbers run from 1 to kWorkers; client n is kept at index n - 1, so worker 5 uses
  // clients_[4].
  for (int n = 1; n <= kWorkers; ++n) {
    auto client = std::make_unique<http::THttpClient>();
    client->Port = 0;
    client->ProxyPort = 0;
    client->ReportLevel = 0;
    // The bars belong to the UI thread; the worker posts and does not wait.
    client->OnPacketRecvd = [this, n](http::TSockClient& sender) {
      // The byte counts are copied here on the worker's thread, so the posted step never reads the
      // client when it later runs on the UI thread.
      const int position = sender.ReceivedBytes;
      const int maximum = sender.ExpectedBytes;
      ctx_.ui.post([this, n, position, maximum] {
        ctx_.view.SetWorkerProgress(n, position);
        ctx_.view.SetWorkerProgressMax(n, maximum);
      });
    };
    client->OnSuccess = [this, n](http::CmdType) {
      ctx_.ui.post([this, n] { ctx_.view.SetWorkerProgress(n, 0); });
    };
    clients_[static_cast<size_t>(n - 1)] = std::move(client);
  }
}

CrawlSession::~CrawlSession() {
  // The stop flag is raised, and the gate and clients are cancelled, before the run is destroyed
  // and joined.
  ctx_.hensu.StopFlag = 1;
  CancelFetches();
  run_.reset();  // joins the controller, then its workers
}

void CrawlSession::Start(const std::string& address, const std::string* storedPage) {
  CrawlState& lists = ctx_.lists;
  lists.ListBox3.Clear();
  lists.Referrers.Clear();
  lists.PageReferrers.clear();
  ctx_.gate->Clear();
  lists.AnserList.Clear();
  lists.AnaList.Clear();
  // OverFlag is cleared only here; ReStart and Resume keep it, so a run whose analysis list
  // overflowed goes on dropping addresses.
  ctx_.hensu.OverFlag = 0;
  ResetRunCounters();
  ctx_.view.SetAnalysisCountText("0");
  lists.AnaList.Add(address);
  // Beside the start page, its server's sitemap (an option).
  if (ctx_.hensu.Sitemap == 1) {
    const std::string sitemap = std::string(analysis::SiteRootOf(address)) + "/sitemap.xml";
    // A start address that is itself the sitemap is listed once.
    if (sitemap != address) lists.AnaList.Add(sitemap);
  }
  lists.InFlight.clear();
  lists.StartAddress = address;
  lists.Scope.BeginRun(address);
  Launch(storedPage);
}

void CrawlSession::ResetRunCounters() {
  ctx_.hensu.LevelCount = 0;
  ctx_.hensu.StopFlag = 0;
  ctx_.hensu.NextCount = 0;
  ctx_.hensu.NextCut = 0;
  ctx_.view.SetNextCountText("0");
  ctx_.view.SetLevelText(std::to_string(ctx_.hensu.LevelCount));
  ctx_.hensu.RunFlag = 1;
}

void CrawlSession::ReStart() {
  ResetRunCounters();
  CrawlState& lists = ctx_.lists;
  // The next-level pages become the waiting pages of the new level, while ListBox3, the referrer
  // tables and the gate keep their contents.
  for (const std::string& line : lists.AnserList.Lines()) lists.AnaList.Add(line);
  lists.AnaList.Refresh();
  lists.AnserList.Clear();
  lists.InFlight.clear();
  lists.Scope.BeginRun();
  Launch(nullptr);
}

void CrawlSession::Resume() {
  // As saved: the level count, the lists and the flags; only the stop is undone.
  ctx_.hensu.StopFlag = 0;
  // NextCut is cleared so that a full next-level list can show its notice again in this run.
  ctx_.hensu.NextCut = 0;
  ctx_.view.SetAnalysisCountText(std::to_string(ctx_.lists.ListBox3.Count()));
  ctx_.view.SetNextCountText(std::to_string(ctx_.lists.AnserList.Count()));
  ctx_.view.CrawlResumed(ctx_.hensu.LevelCount, ctx_.lists.ListBox3.Count(),
                         ctx_.lists.AnaList.Count());
  ctx_.hensu.RunFlag = 1;
  Launch(nullptr);
}

void CrawlSession::RequestStop() {
  ctx_.hensu.StopFlag = 1;
  ctx_.gate->Interrupt();  // a page waiting at its server's gate is not in flight
}

void CrawlSession::CancelFetches() {
  ctx_.gate->Interrupt();
  for (auto& client : clients_) client->HoldCancel(true);
}

void CrawlSession::WaitForRun() {
  if (run_) run_->WaitFor();
}

void CrawlSession::Launch(const std::string* storedPage) {
  // This undoes the hold that CancelFetches set and the gate's interrupt, so a run launched after
  // a stop can fetch again.
  for (auto& client : clients_) client->HoldCancel(false);
  ctx_.gate->Resume();
  // storedPage is captured as a pointer, not copied, so the string it points to must stay alive
  // while workers are created.
  auto factory = [this, storedPage](int n,
                                    platform::ChangeSignal& idle) -> std::unique_ptr<CrawlWorker> {
    return std::make_unique<ThttpDown>(Http(n), ctx_, idle, storedPage);
  };
  run_ = std::make_unique<TMainLoop>(ctx_, factory, std::move(run_));
  run_->Resume();
}

}  // namespace tramo::crawl
