// SPDX-License-Identifier: MIT
#pragma once

// Filing a page's resolved addresses into the crawl's lists. A file of a
// kind the user chose goes to the analysis list through the guarded add; a
// further page goes to the next-level list unless it is forbidden or
// already there. One router per worker.
//
// RouteLink runs on the worker's thread; the two additions run on the
// user-interface thread through UiThread::call, one at a time, while the
// worker waits. The option flags are read as each address is routed.

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/LinkRouting.h"
#include "crawl/CrawlContext.h"

namespace tramo::crawl {

class CrawlLinkRouter final : public analysis::LinkRouter {
 public:
  explicit CrawlLinkRouter(CrawlContext ctx) : ctx_(ctx) {}
  void RouteLink(const std::string& address) override;

 private:
  // REQUIRES: called on the user-interface thread.
  void AddNextLevel();

  CrawlContext ctx_;
  std::string LinkUrl;  // read by the additions on the UI thread while the worker waits
};

// The notice shown once a run when the next-level list is full.
std::string NextLevelNoticeText(int32_t limit);

// True when some non-empty entry of `forbidden` occurs in `address`, byte for byte.
// REQUIRES: called on the user-interface thread.
bool IsForbidden(const SharedList& forbidden, std::string_view address);

}  // namespace tramo::crawl
