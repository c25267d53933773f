// SPDX-License-Identifier: MIT
#include "crawl/HttpDown.h"

#include <chrono>

#include <exception>

#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "http/HttpClient.h"
#include "platform/IntegerText.h"
#include "platform/UiThread.h"

namespace tramo::crawl {

ThttpDown::ThttpDown(http::THttpClient& client, CrawlContext ctx,
                     platform::ChangeSignal& idleSignal, const std::string* storedPage)
    : CrawlWorker(&idleSignal),
      Http(client),
      ctx_(ctx),
      storedPage_(storedPage),
      router_(ctx, CrawlLinkRouter::kPageBatch),
      scanner_(router_) {
  // Closing cancels the client for good; the analysis of a huge page stops too.
  scanner_.SetCancelFlag(&Http.CancelRequested);
}

ThttpDown::~ThttpDown() { WaitFor(); }

void ThttpDown::Execute() {
  for (;;) {
    try {
      FetchPage();
    } catch (...) {
      // Nothing may end a worker's thread but an empty address.
    }
    if (PageUrl.empty()) return;
    if (TakeNextPage && TakeNextPage(*this)) continue;
    SuspendSelf();
  }
}

void ThttpDown::ApplyConnectionSettings() {
  const ConnectionTexts texts = ctx_.hensu.Connection();
  bool failed = false;
  if (!texts.PortText.empty()) {
    const auto port = platform::ParseInt32(texts.PortText);
    failed = !port;
    if (port) Http.Port = *port;
  }
  if (!failed && !texts.ProxyText.empty()) Http.Proxy = texts.ProxyText;
  // An emptied proxy option means no proxy from this page on, not the last one.
  if (!failed && texts.ProxyText.empty()) {
    Http.Proxy.clear();
    Http.ProxyPort = 0;
  }
  if (!failed && !texts.ProxyPortText.empty()) {
    const auto port = platform::ParseInt32(texts.ProxyPortText);
    failed = !port;
    if (port) Http.ProxyPort = *port;
  }
  if (failed) {
    Http.Port = 0;
    Http.Proxy.clear();
    Http.ProxyPort = 0;
  }
}

void ThttpDown::FetchPage() {
  ApplyConnectionSettings();
  Http.Disconnect();
  Http.OutputFileMode = false;
  Http.InputFileMode = false;
  // The body of a fetch that fails early is empty, not the client's file name.
  Http.Body.clear();
  Http.TimeOut = ctx_.hensu.TimeOutSec * 1000;
  Http.ReportLevel = 2;
  const bool https = ctx_.hensu.HttpsPages == 1;
  Http.AllowHttps = https;
  if (https) Http.Tls = ctx_.hensu.Tls();
  scanner_.SetSchemes(https ? analysis::Schemes::kHttpAndHttps : analysis::Schemes::kHttpOnly);
  scanner_.SetModernSources(ctx_.hensu.ModernSources == 1);
  if (PageUrl.empty()) return;
  const auto started = std::chrono::steady_clock::now();
  PageReport report;
  report.row = StatusLabel;
  report.address = PageUrl;
  FetchResult = 2;
  try {
    if (storedPage_ != nullptr) {
      Http.Body = *storedPage_;
      Http.ReplyCode = 0;
    } else {
      Http.Get(PageUrl);
    }
    report.status = Http.ReplyCode;
    report.outcome = Http.ReplyCode >= 400 ? PageOutcome::kHttpError : PageOutcome::kFetched;
  } catch (const std::exception& e) {
    FetchResult = -900;  // the page is simply not analysed
    report.error = e.what();
    report.outcome = FailedOutcome(report.error);
  }
  report.bytes = static_cast<int64_t>(Http.Body.size());
  // Taken, not copied: a page can be 64 MiB, and the client's copy is never read again.
  PageText = std::move(Http.Body);
  Http.Body.clear();
  Http.Disconnect();
  if (FetchResult == 2) {
    try {
      // Only shown: the worker goes on to the analysis without waiting for it.
      ctx_.ui.post(
          [&view = ctx_.view, row = StatusLabel] { view.SetWorkerStatus(row, kStatusAnalysing); });
      router_.SetPage(PageUrl, ctx_.hensu.LevelCount + 1);
      scanner_.AnalysePage(PageUrl, PageText);
      router_.Flush();
    } catch (const std::exception& e) {
      // An analysis that fails must not hold the run: the worker goes idle as after a failed fetch.
      router_.Discard();
      report.outcome = PageOutcome::kAnalysisError;
      report.error = e.what();
    }
  }
  report.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
  // The view outlives every run; this worker may not outlive a queued post.
  ctx_.ui.post([&view = ctx_.view, report = std::move(report)] { view.PageFinished(report); });
}

PageOutcome ThttpDown::FailedOutcome(const std::string& error) const {
  // The time-out ends a phase through the same cancel flag as the user's
  // Stop: the timer's own mark tells them apart.
  if (Http.TimedOut || error == http::kHostLookupTimedOut || error == "Connection Timed out") {
    return PageOutcome::kTimeOut;
  }
  if (Http.CancelRequested.load()) return PageOutcome::kCancelled;
  if (error == "Null Remote Address") return PageOutcome::kHostNotFound;
  if (error == "Connection Failed") return PageOutcome::kRefused;
  if (error.rfind("Certificate ", 0) == 0) return PageOutcome::kCertificate;
  if (error == "Socket capture aborted" && Http.Body.size() >= http::TSockClient::kMaxCapture) {
    return PageOutcome::kTooLarge;
  }
  return PageOutcome::kFailed;
}

}  // namespace tramo::crawl
