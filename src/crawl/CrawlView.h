// SPDX-License-Identifier: MIT
#pragma once

// What the crawl shows: the counters of the crawl page, one row per worker,
// the overflow notice and the end of a crawl. The window implements it,
// and so do tramo-cli and the tests. Texts are byte strings (UTF-8 here).
//
// REQUIRES: every member is called on the user-interface thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "http/SockErrors.h"

namespace tramo::crawl {

// How the fetch and analysis of one page ended.
enum class PageOutcome {
  kFetched,        // fetched and analysed
  kHttpError,      // status 400 or above; analysed all the same
  kRefused,        // the connection failed
  kHostNotFound,   // the name did not resolve
  kTimeOut,        // a phase ran out of time
  kTooLarge,       // the body passed the 64 MiB cap
  kAnalysisError,  // fetched, but the analysis failed
  kCancelled,      // ended by closing the program or Ctrl-C
  kFailed,         // any other error of the fetch (reset, too many redirections, ...)
  kCertificate,    // an https server's certificate was refused (untrusted, expired, other name)
  kRobots,         // the server's robots.txt disallows it (politeness option)
  kRateLimited,    // 429 or 503 after every retry (politeness option)
  kShort,          // the body ended before its announced Content-Length; not analysed
  // By the rules of today's addresses (an option), a page whose answer was:
  kFile,     // a file of a chosen kind (by its type), filed into the analysis list
  kNotPage,  // neither a page nor a file of a chosen kind; not read
  kOffSite,  // a redirection to another server; not followed
  // With kept connections (an option): a chunked body that breaks its coding.
  kMalformed,
};
inline constexpr size_t kPageOutcomes = 17;
// "fetched", "http-error", "refused", "host-not-found", "time-out", "too-large",
// "analysis-error", "cancelled", "failed", "certificate", "robots", "rate-limited",
// "short", "file", "not-page", "off-site", "malformed".
const char* PageOutcomeName(PageOutcome outcome);

struct PageReport {
  int row = 0;  // the worker, 1..5
  std::string address;
  PageOutcome outcome = PageOutcome::kFetched;
  int status = 0;  // the reply code, 0 when none was read
  int64_t bytes = 0;
  int64_t milliseconds = 0;
  std::string error;                              // the client's error text, if any
  http::Failure failure = http::Failure::kOther;  // its kind
};

class CrawlView {
 public:
  virtual ~CrawlView() = default;
  virtual void SetLevelText(const std::string& text) = 0;          // StaticText1
  virtual void SetNextCountText(const std::string& text) = 0;      // StaticText2
  virtual void SetAnalysisCountText(const std::string& text) = 0;  // StaticText3
  // row is 1..5: status StaticText5..9, address StaticText12, 13, 15, 16, 17,
  // bar ProgressBar1..5.
  virtual void SetWorkerStatus(int row, const std::string& text) = 0;
  virtual void SetWorkerAddress(int row, const std::string& text) = 0;
  virtual void SetWorkerProgress(int row, int position) = 0;
  virtual void SetWorkerProgressMax(int row, int maximum) = 0;
  // Shows Form2 with its notice text, without waiting for it to close.
  virtual void ShowOverflowNotice(const std::string& text) = 0;
  // Says, once a run, that the next-level list is full and further pages
  // found are not added; does not wait.
  virtual void ShowNextLevelNotice(const std::string& text) = 0;
  // The controller's last step: stop Timer1, MarqueeFrame := 0, ShowMarquee.
  virtual void CrawlEnded() = 0;
  // One page done, however it ended. Views that do not report pages ignore it.
  virtual void PageFinished(const PageReport&) {}
  // A saved crawl continues after `levelsDone` levels, with its lists as
  // restored. By default the level is shown as any level is.
  virtual void CrawlResumed(int32_t levelsDone, int32_t analysis, int32_t waiting) {
    (void)analysis;
    (void)waiting;
    SetLevelText(std::to_string(levelsDone));
  }
};

// A view that shows nothing; a base for views that care about a few rows.
class NullCrawlView : public CrawlView {
 public:
  void SetLevelText(const std::string&) override {}
  void SetNextCountText(const std::string&) override {}
  void SetAnalysisCountText(const std::string&) override {}
  void SetWorkerStatus(int, const std::string&) override {}
  void SetWorkerAddress(int, const std::string&) override {}
  void SetWorkerProgress(int, int) override {}
  void SetWorkerProgressMax(int, int) override {}
  void ShowOverflowNotice(const std::string&) override {}
  void ShowNextLevelNotice(const std::string&) override {}
  void CrawlEnded() override {}
};

}  // namespace tramo::crawl
