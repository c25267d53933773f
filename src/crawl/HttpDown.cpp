// SPDX-License-Identifier: MIT
#include "crawl/HttpDown.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

#include "analysis/AnswerTypes.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "crawl/MainLoop.h"
#include "http/HttpClient.h"
#include "http/ResponseHeader.h"
#include "platform/IntegerText.h"
#include "platform/ScopeGuard.h"
#include "platform/UiThread.h"

namespace tramo::crawl {

namespace {

const char* UnreachableRobotsText(RobotsRules::Unreachable why) {
  switch (why) {
    case RobotsRules::Unreachable::kServerError:
      return "robots.txt: server error";
    case RobotsRules::Unreachable::kTimeOut:
      return "robots.txt: time-out";
    case RobotsRules::Unreachable::kClosedWithoutAnswer:
      return "robots.txt: no answer";
    case RobotsRules::Unreachable::kNo:
      break;
  }
  return "";
}

}  // namespace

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
    router_.Discard();  // (filed by TakeNextPage, or not to be filed: the run is closing)
    SuspendSelf();
  }
}

std::chrono::milliseconds ThttpDown::IdleLimit() const {
  if (!Http.KeepAlive || !Http.IsConnected) return std::chrono::milliseconds(0);
  return Http.KeptIdle;
}

void ThttpDown::OnIdle() { Http.Disconnect(); }

void ApplyConnectionSettings(const Hensu& hensu, http::THttpClient& Http) {
  const ConnectionTexts texts = hensu.Connection();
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

void PrepareClient(const Hensu& hensu, http::THttpClient& client) {
  ApplyConnectionSettings(hensu, client);
  client.OutputFileMode = false;
  client.InputFileMode = false;
  client.TimeOut = hensu.TimeOutSec * 1000;
  client.AllowHttps = hensu.HttpsPages == 1;
  client.KeepAlive = hensu.KeepAlive == 1;
  if (client.AllowHttps) client.Tls = hensu.Tls();
  // Without the robots option no User-Agent line is sent, as ever; no
  // Referer either (the clients also serve the check, which sends one).
  client.HeaderInfo.LocalProgram = hensu.Robots != 0 ? UserAgent() : std::string();
  client.HeaderInfo.Referer.clear();
}

void ThttpDown::FetchPage() {
  PrepareClient(ctx_.hensu, Http);
  // A kept connection waits for the next page; the worker's last pass closes it.
  if (!Http.KeepAlive || PageUrl.empty()) Http.Disconnect();
  // The body of a fetch that fails early is empty, not the client's file name.
  Http.Body.clear();
  Http.ReportLevel = 2;
  scanner_.SetSchemes(Http.AllowHttps ? analysis::Schemes::kHttpAndHttps
                                      : analysis::Schemes::kHttpOnly);
  scanner_.SetModernSources(ctx_.hensu.ModernSources == 1);
  scanner_.SetSitemaps(ctx_.hensu.ModernUrls == 1 || ctx_.hensu.Sitemap == 1);
  scanner_.SetTrailingSlash(ctx_.hensu.ModernUrls == 1 ? analysis::TrailingSlash::kKeep
                                                       : analysis::TrailingSlash::kStrip);
  const PoliteSettings polite = ctx_.hensu.Politeness();
  if (PageUrl.empty()) return;
  const auto started = std::chrono::steady_clock::now();
  PageReport report;
  report.row = StatusLabel;
  report.address = PageUrl;
  // With the politeness options, the page waits at its server's gate.
  const bool gated = storedPage_ == nullptr && polite.Active() && ctx_.gate != nullptr;
  const std::string server = gated ? ServerOf(PageUrl) : std::string();
  const Turn turn = gated ? AwaitTurn(server, polite) : Turn::kGo;
  if (turn != Turn::kGo) {
    if (turn == Turn::kInterrupted) PutBack();  // never fetched: it waits for ReStart
    report.outcome = turn == Turn::kRobots ? PageOutcome::kRobots : PageOutcome::kCancelled;
    if (turn == Turn::kRobots) report.error = robotsRefusal_;
  } else if (!Fetch(report, gated ? &server : nullptr, polite)) {
    return;  // fetched again after its server's pause
  } else if (FetchResult == 2 && (report.outcome == PageOutcome::kFetched ||
                                  report.outcome == PageOutcome::kHttpError)) {
    Analyse(report);
  }
  report.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
  // The view and the lists outlive every run; this worker may not outlive a queued post.
  ctx_.ui.post([&view = ctx_.view, &lists = ctx_.lists, report = std::move(report)] {
    // A page cut short by a cancel was not done: a saved crawl fetches it again.
    if (report.outcome != PageOutcome::kCancelled) {
      ForgetInFlight(lists, report.address);
    }
    view.PageFinished(report);
  });
}

bool ThttpDown::Fetch(PageReport& report, const std::string* server, const PoliteSettings& polite) {
  FetchResult = 2;
  AnswerWatch watch;
  try {
    if (storedPage_ != nullptr) {
      Http.Body = *storedPage_;
      Http.ReplyCode = 0;
    } else {
      WatchAnswer(watch);
      platform::ScopeGuard unwatch([this] {
        Http.OnHeader = nullptr;
        Http.OnRedirect = nullptr;
      });
      Http.Get(PageUrl);
    }
    report.status = Http.ReplyCode;
    report.outcome = Http.ReplyCode >= 400 ? PageOutcome::kHttpError : PageOutcome::kFetched;
    if (watch.offSite) {
      report.outcome = PageOutcome::kOffSite;
    } else if (watch.use == analysis::AnswerUse::kFile) {
      report.outcome = PageOutcome::kFile;
      router_.FileAnswer(PageUrl);
    } else if (watch.use == analysis::AnswerUse::kNotPage) {
      report.outcome = PageOutcome::kNotPage;
    }
  } catch (const std::exception& e) {
    FetchResult = -900;  // the page is simply not analysed
    report.error = e.what();
    report.failure = http::FailureOf(e);
    report.outcome = OutcomeOfFailure(Http, e);
  }
  if (server != nullptr) {
    ctx_.gate->Leave(*server);
    if (FetchResult == 2 && polite.retries > 0 &&
        (Http.ReplyCode == 429 || Http.ReplyCode == 503)) {
      const int times = ctx_.gate->RateLimited(*server, PageUrl,
                                               http::RetryAfter(Http.Header, std::time(nullptr)));
      if (times <= polite.retries) {
        // Fetched again once its server's pause is over; the level waits for it.
        Http.Body.clear();
        PutBack();
        return false;
      }
      FetchResult = -900;
      report.outcome = PageOutcome::kRateLimited;
    }
  }
  report.bytes = static_cast<int64_t>(Http.Body.size());
  // Taken, not copied: a page can be 64 MiB, and the client's copy is never read again.
  PageText = std::move(Http.Body);
  Http.Body.clear();
  if (!Http.KeepAlive) Http.Disconnect();
  return true;
}

void ThttpDown::WatchAnswer(AnswerWatch& watch) {
  // Only a page that only the rules of today's addresses make a page: the
  // page extensions keep their rule, and the first level (the start page,
  // the sitemaps) is analysed as ever.
  if (ctx_.hensu.ModernUrls != 1 || ctx_.hensu.LevelCount == 0 ||
      analysis::ClassifyLink(PageUrl, ctx_.hensu.Extensions()).nextLevel) {
    return;
  }
  // Known by the header: a file's body is not read.
  Http.OnHeader = [this, &watch](http::THttpClient& client) {
    if (client.ReplyCode < 200 || client.ReplyCode > 299) return true;
    const auto added = ctx_.hensu.AddedExtensions();
    watch.use = analysis::UseOfAnswer(http::MediaType(client.Header),
                                      http::DispositionFileName(client.Header),
                                      ctx_.hensu.Extensions(), *added);
    return watch.use == analysis::AnswerUse::kAnalyse;
  };
  // A clean address cannot lead the crawl off its site.
  Http.OnRedirect = [this, &watch, server = ServerOf(PageUrl)](bool& handled) {
    if (ServerOf(Http.URL) == server) return;
    watch.offSite = true;
    handled = true;
  };
}

void ThttpDown::Analyse(PageReport& report) {
  try {
    // Only shown: the worker goes on to the analysis without waiting for it.
    ctx_.ui.post(
        [&view = ctx_.view, row = StatusLabel] { view.SetWorkerStatus(row, kStatusAnalysing); });
    // The referring page is the page as finally fetched: what a browser sends as Referer.
    router_.SetPage(storedPage_ != nullptr || Http.URL.empty() ? PageUrl : Http.URL,
                    ctx_.hensu.LevelCount + 1);
    scanner_.AnalysePage(PageUrl, PageText);
    // The last run of links is filed in the step that takes the next page.
    // A page whose analysis a cancel cut short keeps what it filed (the
    // lists take each address once) and waits again like a page cut short
    // in its fetch: a saved crawl analyses it whole.
    if (scanner_.CutShort()) {
      report.outcome = PageOutcome::kCancelled;
      report.error = "analysis cut short";
    }
    if (!TakeNextPage) router_.Flush();
  } catch (const std::exception& e) {
    // An analysis that fails must not hold the run: the worker goes idle as after a failed fetch.
    router_.Discard();
    report.outcome = PageOutcome::kAnalysisError;
    report.error = e.what();
  }
}

void ThttpDown::FinishPageOnUiThread() {
  try {
    router_.FileHere();
  } catch (const std::exception&) {
    // A display that fails must not end the worker; the page's links are lost.
    router_.Discard();
  }
}

ThttpDown::Turn ThttpDown::AwaitTurn(const std::string& server, const PoliteSettings& polite) {
  if (polite.robots) {
    std::shared_ptr<const RobotsRules> rules;
    switch (ctx_.gate->Robots(server, rules)) {
      case ServerGate::RobotsTurn::kInterrupted:
        return Turn::kInterrupted;
      case ServerGate::RobotsTurn::kFetchHere:
        rules = FetchRobots(server, polite);
        ctx_.gate->SetRobots(server, rules);
        if (!rules) return Turn::kInterrupted;
        break;
      case ServerGate::RobotsTurn::kKnown:
        break;
    }
    // robots.txt rules the pages the crawl fetches; files are still listed.
    const bool allowed =
        rules->Allowed(http::EncodeRequestTarget(RequestTarget(PageUrl)), &Http.CancelRequested);
    if (Http.CancelRequested.load()) return Turn::kInterrupted;
    if (!allowed) {
      robotsRefusal_ = UnreachableRobotsText(rules->unreachable());
      return Turn::kRobots;
    }
  }
  return ctx_.gate->Enter(server, polite) ? Turn::kGo : Turn::kInterrupted;
}

std::shared_ptr<const RobotsRules> ThttpDown::FetchRobots(const std::string& server,
                                                          const PoliteSettings& polite) {
  if (!ctx_.gate->Enter(server, polite)) return nullptr;
  using Unreachable = RobotsRules::Unreachable;
  std::optional<RobotsRules> rules;
  Http.BodyLimit = kMaxRobotsBytes;
  try {
    Http.Get(server + "/robots.txt");
    const int status = Http.ReplyCode;
    if (status >= 200 && status <= 299) {
      if (Http.Body.size() > kMaxRobotsBytes) Http.Body.resize(kMaxRobotsBytes);
      rules = RobotsRules::Parse(Http.Body, kProductName);
    } else if (status >= 300 && status <= 499) {
      rules = RobotsRules::AllowAll();  // 4xx: there is none; a redirection left over: none either
    } else if (status >= 500) {
      // The server is in trouble (RFC 9309 2.3.1.3): nothing for this run.
      rules = RobotsRules::DisallowAll(Unreachable::kServerError);
    } else {
      // Closed without a status line: unreachable (RFC 9309 2.3.1.4).
      rules = RobotsRules::DisallowAll(Unreachable::kClosedWithoutAnswer);
    }
  } catch (const std::exception&) {
    // A stop is not the server's answer: no rules are kept, the page waits.
    if (!Http.CancelRequested.load() || Http.TimedOut) {
      rules = RobotsRules::DisallowAll(Http.TimedOut ? Unreachable::kTimeOut
                                                     : Unreachable::kClosedWithoutAnswer);
    }
  }
  Http.BodyLimit = -1;
  Http.Body.clear();
  if (!Http.KeepAlive) Http.Disconnect();
  ctx_.gate->Leave(server);
  if (!rules) return nullptr;
  if (ctx_.hensu.Sitemap == 1 && !rules->Sitemaps().empty()) AddStartSitemaps(server, *rules);
  return std::make_shared<const RobotsRules>(std::move(*rules));
}

void ThttpDown::AddStartSitemaps(const std::string& server, const RobotsRules& rules) {
  ctx_.ui.call([&] {
    CrawlState& lists = ctx_.lists;
    // Beside the start page: only in the first level, only the start server's.
    if (ctx_.hensu.LevelCount != 0 || ServerOf(lists.StartAddress) != server) return;
    for (const std::string& sitemap : rules.Sitemaps()) {
      if (ServerOf(sitemap) != server || !ctx_.hensu.IsPageAddress(sitemap)) continue;
      if (lists.AnaList.Find(sitemap) != -1 ||
          std::find(lists.InFlight.begin(), lists.InFlight.end(), sitemap) != lists.InFlight.end())
        continue;
      lists.AnaList.Add(sitemap);
    }
    lists.AnaList.Refresh();
  });
}

void ThttpDown::PutBack() {
  ctx_.ui.call([this] {
    // It waits again, and keeps where it was found.
    auto referrer = ctx_.lists.PageReferrers.extract(PageUrl);
    ForgetInFlight(ctx_.lists, PageUrl);
    if (!referrer.empty()) ctx_.lists.PageReferrers.insert(std::move(referrer));
    ctx_.lists.AnaList.Add(PageUrl);
    ctx_.lists.Scope.PutBack(PageUrl);
    ctx_.lists.AnaList.Refresh();
  });
}

PageOutcome OutcomeOfFailure(const http::THttpClient& Http, const std::exception& error) {
  using http::Failure;
  const Failure kind = http::FailureOf(error);
  // The time-out ends a phase through the same cancel flag as the user's
  // Stop: the timer's own mark tells them apart.
  if (Http.TimedOut || kind == Failure::kTimeOut) return PageOutcome::kTimeOut;
  if (Http.CancelRequested.load()) return PageOutcome::kCancelled;
  switch (kind) {
    case Failure::kHostNotFound:
      return PageOutcome::kHostNotFound;
    case Failure::kRefused:
      return PageOutcome::kRefused;
    case Failure::kBodyCutShort:
      return PageOutcome::kShort;
    case Failure::kMalformedBody:
      return PageOutcome::kMalformed;
    case Failure::kTooLarge:
      return PageOutcome::kTooLarge;
    case Failure::kCertificateUntrusted:
    case Failure::kCertificateExpired:
    case Failure::kCertificateHostMismatch:
      return PageOutcome::kCertificate;
    case Failure::kTimeOut:
    case Failure::kCancelled:
    case Failure::kOther:
      break;
  }
  return PageOutcome::kFailed;
}

}  // namespace tramo::crawl
