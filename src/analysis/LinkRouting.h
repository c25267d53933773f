// SPDX-License-Identifier: MIT
#pragma once

// Filing resolved addresses by extension. A file of a kind the user chose
// goes to the analysis list through the guarded add; a further page
// (.HTML, .HTLM, .HTM, .XML, .CGI, .COM) goes to the next-level list unless
// it is forbidden or already there. Only the extension of the last segment
// counts, three to five bytes with its dot, query included.
//
// RouteLink runs on the worker's thread; the two additions run on the
// user-interface thread through UiThread::call, one at a time, while the
// worker waits. The option flags are read as each address is routed.

#include <string>
#include <string_view>

#include "crawl/CrawlContext.h"

namespace tramo::analysis {

class LinkRouter {
 public:
  virtual ~LinkRouter() = default;
  virtual void RouteLink(const std::string& address) = 0;
};

// What an address qualifies for, by its upper-cased extension and the flags.
struct Route {
  bool analysis = false;
  bool nextLevel = false;
};
Route ClassifyLink(std::string_view address, const crawl::Hensu& hensu);

// Routes into the crawl's lists. One per worker.
class CrawlLinkRouter final : public LinkRouter {
 public:
  explicit CrawlLinkRouter(crawl::CrawlContext ctx) : ctx_(ctx) {}
  void RouteLink(const std::string& address) override;

 private:
  // REQUIRES: called on the user-interface thread.
  void AddNextLevel();

  crawl::CrawlContext ctx_;
  std::string LinkUrl;  // read by the additions on the UI thread while the worker waits
};

// True when some non-empty entry of `forbidden` occurs in `address`, byte for byte.
bool IsForbidden(const crawl::SharedList& forbidden, std::string_view address);

}  // namespace tramo::analysis
