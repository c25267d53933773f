// SPDX-License-Identifier: MIT
#include "crawl/HttpDown.h"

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
  Http.TimeOut = ctx_.hensu.TimeOutSec * 1000;
  Http.ReportLevel = 2;
  if (PageUrl.empty()) return;
  FetchResult = 2;
  try {
    if (storedPage_ != nullptr) {
      Http.Body = *storedPage_;
    } else {
      Http.Get(PageUrl);
    }
  } catch (const std::exception&) {
    FetchResult = -900;  // the page is simply not analysed
  }
  // Taken, not copied: a page can be 64 MiB, and the client's copy is never read again.
  PageText = std::move(Http.Body);
  Http.Body.clear();
  Http.Disconnect();
  if (FetchResult != 2) return;
  try {
    ctx_.ui.call([this] { ShowAnalysing(); });
    scanner_.AnalysePage(PageUrl, PageText);
    router_.Flush();
  } catch (const std::exception&) {
    // An analysis that fails must not hold the run: the worker goes idle as after a failed fetch.
    router_.Discard();
  }
}

void ThttpDown::ShowAnalysing() { ctx_.view.SetWorkerStatus(StatusLabel, kStatusAnalysing); }

}  // namespace tramo::crawl
