// SPDX-License-Identifier: MIT
#include "crawl/CrawlView.h"

namespace tramo::crawl {

// Maps each PageOutcome to the short lowercase name used in page reports, such as kHostNotFound to
// "host-not-found". The switch names every enumerator and has no default case. A value outside the
// enumeration falls past the switch and is reported as "failed", the same name kFailed gets, so
// the result is never null.
const char* PageOutcomeName(PageOutcome outcome) {
  switch (outcome) {
    case PageOutcome::kFetched:
      return "fetched";
    case PageOutcome::kHttpError:
      return "http-error";
    case PageOutcome::kRefused:
      return "refused";
    case PageOutcome::kHostNotFound:
      return "host-not-found";
    case PageOutcome::kTimeOut:
      return "time-out";
    case PageOutcome::kTooLarge:
      return "too-large";
    case PageOutcome::kAnalysisError:
      return "analysis-error";
    case PageOutcome::kCancelled:
      return "cancelled";
    case PageOutcome::kFailed:
      return "failed";
    case PageOutcome::kCertificate:
      return "certificate";
    case PageOutcome::kRobots:
      return "robots";
    case PageOutcome::kRateLimited:
      return "rate-limited";
    case PageOutcome::kFile:
      return "file";
    case PageOutcome::kNotPage:
      return "not-page";
    case PageOutcome::kOffSite:
      return "off-site";
    case PageOutcome::kMalformed:
      return "malformed";
    case PageOutcome::kShort:
      return "short";
  }
  return "failed";
}

}  // namespace tramo::crawl
