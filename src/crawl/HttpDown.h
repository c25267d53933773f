// SPDX-License-Identifier: MIT
#pragma once

// ThttpDown, the page worker: one of five per run, bound for its life to one
// HTTP client and one row of the progress display. Woken with a page address
// it applies the connection settings to its client, fetches the page with
// GET, shows " 解析中" and analyses the page, then goes idle; woken with an
// empty address it makes one last pass over its client and ends. A failed
// fetch is absorbed silently, and so is an error of the analysis: either
// way the worker goes idle and the run goes on.
//
// Runs on its own thread; list and display work goes through UiThread::call.
// Borrows the client, which must outlive the worker.

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "analysis/AnswerTypes.h"
#include "analysis/LinkScanner.h"
#include "crawl/CrawlContext.h"
#include "crawl/CrawlLinkRouter.h"
#include "crawl/CrawlView.h"
#include "crawl/CrawlWorker.h"
#include "polite/ServerGate.h"

namespace tramo::http {
class THttpClient;
}

namespace tramo::crawl {

// The port, proxy and proxy port texts of the options into `client`, as
// every page fetch takes them (a port text that is not a number resets all three).
void ApplyConnectionSettings(const Hensu& hensu, http::THttpClient& client);
// Everything of the options a crawl's or a check's request takes: the
// connection texts, the time-out, HTTPS and its checking, the User-Agent
// of the robots option, no Referer; the body to a string, the request data
// not a file.
void PrepareClient(const Hensu& hensu, http::THttpClient& client);
// What a fetch by `client` that raised `error` counts as, by the failure's kind.
PageOutcome OutcomeOfFailure(const http::THttpClient& client, const std::exception& error);

class ThttpDown final : public CrawlWorker {
 public:
  // `storedPage`, when given, is analysed in place of every fetch (tramo-cli --page).
  ThttpDown(http::THttpClient& client, CrawlContext ctx, platform::ChangeSignal& idleSignal,
            const std::string* storedPage = nullptr);
  ~ThttpDown() override;

  int32_t FetchResult = 0;  // 2: the client returned; -900: it raised an error
  std::string PageText;

 protected:
  void Execute() override;
  void FinishPageOnUiThread() override;
  // A kept connection closes once the worker has been idle for its limit.
  std::chrono::milliseconds IdleLimit() const override;
  void OnIdle() override;

 private:
  enum class Turn { kGo, kRobots, kInterrupted };
  // The most of a robots.txt that is read.
  static constexpr int32_t kMaxRobotsBytes = 500 << 10;

  // What the answer of a page of today's addresses turned out to be.
  struct AnswerWatch {
    analysis::AnswerUse use = analysis::AnswerUse::kAnalyse;
    bool offSite = false;  // redirected to another server
  };

  void FetchPage();
  // Watches the next fetch's answer, when the page is one of today's addresses.
  void WatchAnswer(AnswerWatch& watch);
  // The fetch, and with a gate (`server`) leaving it and a 429 or 503's
  // retry; false when the page went back to wait for its server's pause.
  bool Fetch(PageReport& report, const std::string* server, const PoliteSettings& polite);
  // The analysis of PageText, its end (or its cut) in `report`.
  void Analyse(PageReport& report);
  // Waits at the gate of the page's server (its robots.txt first, with that
  // option); kGo means the worker holds a place and must leave it.
  Turn AwaitTurn(const std::string& server, const PoliteSettings& polite);
  // The server's rules for this run; null when interrupted.
  std::shared_ptr<const RobotsRules> FetchRobots(const std::string& server,
                                                 const PoliteSettings& polite);
  // The start server's Sitemap lines of its robots.txt into the first
  // level (the sitemap option).
  void AddStartSitemaps(const std::string& server, const RobotsRules& rules);
  // Returns the page, unfetched, to the waiting list.
  void PutBack();

  http::THttpClient& Http;
  CrawlContext ctx_;
  const std::string* storedPage_;
  CrawlLinkRouter router_;
  analysis::LinkScanner scanner_;
  std::string robotsRefusal_;  // why robots.txt refused the page, when it was unreachable
};

}  // namespace tramo::crawl
