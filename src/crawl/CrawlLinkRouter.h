// SPDX-License-Identifier: MIT
#pragma once

// Filing a page's resolved addresses into the crawl's lists. A file of a
// kind the user chose goes to the analysis list through the guarded add; a
// further page goes to the next-level list unless it is forbidden or
// already there. One router per worker.
//
// RouteLink runs on the worker's thread; the additions run on the
// user-interface thread through UiThread::call while the worker waits. Each
// call carries a run of up to `batchSize` addresses, filed one after the
// other in the order found, so a page costs one hand-off per run instead of
// one per link; Flush hands over what is left at the end of a page. The
// option flags are read as each address is routed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/LinkRouting.h"
#include "crawl/CrawlContext.h"

namespace tramo::crawl {

class CrawlLinkRouter final : public analysis::LinkRouter {
 public:
  // Addresses a worker hands over in one synchronised call.
  static constexpr size_t kPageBatch = 64;

  explicit CrawlLinkRouter(CrawlContext ctx, size_t batchSize = 1)
      : ctx_(ctx), batchSize_(batchSize == 0 ? 1 : batchSize) {}
  // The page whose links follow, and its level: where filed addresses were found.
  void SetPage(std::string page, int32_t level);
  void RouteLink(const std::string& address) override;
  // Files the addresses still held. Called at the end of every page.
  void Flush();
  // The same, already on the user-interface thread (within another step).
  void FileHere();
  // Forgets the addresses still held (a page whose analysis failed).
  void Discard() { held_.clear(); }
  // Files `address`, a page whose answer was a file of a chosen kind, into
  // the analysis list with the page it was found on, on the user-interface
  // thread, now. True when it was added.
  bool FileAnswer(const std::string& address);

 private:
  struct Pending {
    std::string address;
    analysis::Route route;
  };
  // `forbidden`: the compiled forbidden list, null when it is empty; true
  // when the page was added. REQUIRES: called on the user-interface thread.
  bool AddNextLevel(const ForbiddenMatcher* forbidden);
  // REQUIRES: called on the user-interface thread.
  void FileHeld();

  CrawlContext ctx_;
  size_t batchSize_;
  std::vector<Pending> held_;  // this worker's thread, and the UI thread while it waits
  std::string LinkUrl;         // read by the additions on the UI thread while the worker waits
  std::string page_;           // the page being analysed; this worker's, read as LinkUrl is
  std::string pageServer_;     // its server, for the pages of today's addresses
  int32_t level_ = 0;
  // The added extensions for this page (taken at SetPage, or at the first link).
  std::shared_ptr<const std::vector<std::string>> added_;
};

// The notice shown once a run when the next-level list is full.
std::string NextLevelNoticeText(int32_t limit);

}  // namespace tramo::crawl
