// SPDX-License-Identifier: MIT
#pragma once

// tramo-cli's check before download (--check, --check-list): the core's
// LinkCheck run to its end, or until Ctrl-C, SIGTERM or SIGHUP cancel it.

#include <vector>

#include "check/LinkCheck.h"
#include "crawl/CrawlContext.h"

namespace tramo::crawl {
class CrawlSession;
}

namespace tramo::cli {

class SignalWatch;

// The results, index by index; `interrupted` is set when a signal ended it.
// REQUIRES: no crawl runs on `session`; `ctx.gate` is the session's gate.
// `items` are lent to the check and handed back.
std::vector<crawl::CheckResult> RunCheck(crawl::CrawlContext ctx, crawl::CrawlSession& session,
                                         std::vector<crawl::CheckItem>& items, SignalWatch& signals,
                                         bool& interrupted);

}  // namespace tramo::cli
