// SPDX-License-Identifier: MIT
#include "crawl/CrawlLinkRouter.h"

#include "crawl/AnalysisListGuard.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "platform/UiThread.h"
#include "polite/ServerGate.h"

namespace tramo::crawl {

std::string NextLevelNoticeText(int32_t limit) {
  return "次の階層のＵＲＬが " + std::to_string(limit) + "行に達しました、これ以上は追加しません。";
}

void CrawlLinkRouter::SetPage(std::string page, int32_t level) {
  page_ = std::move(page);
  level_ = level;
  pageServer_ = page_.empty() ? std::string() : ServerOf(page_);
  added_ = ctx_.hensu.AddedExtensions();
}

void CrawlLinkRouter::RouteLink(const std::string& address) {
  if (!added_) added_ = ctx_.hensu.AddedExtensions();
  const analysis::LinkRules rules{ctx_.hensu.ModernUrls == 1, *added_};
  analysis::Route route = analysis::ClassifyLink(address, ctx_.hensu.Extensions(), rules);
  // A page of today's shape is followed on its own server only: another
  // site's clean address does not widen the crawl.
  if (route.sameServerOnly && (pageServer_.empty() || ServerOf(address) != pageServer_))
    route.nextLevel = false;
  if (!route.analysis && !route.nextLevel) return;
  held_.push_back({address, route});
  if (held_.size() >= batchSize_) Flush();
}

void CrawlLinkRouter::Flush() {
  if (held_.empty()) return;
  try {
    ctx_.ui.call([this] { FileHeld(); });
  } catch (...) {
    held_.clear();
    throw;
  }
  held_.clear();
}

void CrawlLinkRouter::FileHere() {
  if (held_.empty()) return;
  try {
    FileHeld();
  } catch (...) {
    held_.clear();
    throw;
  }
  held_.clear();
}

void CrawlLinkRouter::FileHeld() {
  // The forbidden list as it stands for this run of links, compiled once.
  const std::shared_ptr<const ForbiddenMatcher> forbidden =
      ctx_.lists.ListBox2.Empty() ? nullptr : ctx_.lists.Forbidden.For(ctx_.lists.ListBox2);
  for (Pending& pending : held_) {
    LinkUrl = std::move(pending.address);
    // The analysis list is decided before the next level, as for a single link.
    if (pending.route.analysis && AddAnalysisList(ctx_, LinkUrl) && !page_.empty()) {
      ctx_.lists.Referrers.Record(LinkUrl, page_, level_, ctx_.lists.ListBox3,
                                  ctx_.hensu.ListLimit);
    }
    if (pending.route.nextLevel && AddNextLevel(forbidden.get()) && pending.route.sameServerOnly)
      ctx_.lists.PageReferrers.try_emplace(LinkUrl, Referrer{page_, level_});
  }
}

bool CrawlLinkRouter::FileAnswer(const std::string& address) {
  bool added = false;
  ctx_.ui.call([&] {
    CrawlState& lists = ctx_.lists;
    if (!AddAnalysisList(ctx_, address)) return;
    added = true;
    const auto found = lists.PageReferrers.find(address);
    if (found != lists.PageReferrers.end()) {
      lists.Referrers.Record(address, found->second.page, found->second.level, lists.ListBox3,
                             ctx_.hensu.ListLimit);
    }
  });
  return added;
}

bool CrawlLinkRouter::AddNextLevel(const ForbiddenMatcher* forbidden) {
  CrawlState& lists = ctx_.lists;
  const bool hasForbidden = forbidden != nullptr;
  if (hasForbidden && forbidden->Matches(LinkUrl)) return false;
  if (!lists.Scope.MayFollow(ctx_.hensu, LinkUrl)) return false;
  // A hostile page of millions of distinct links must not fill memory, nor
  // make a level of millions of fetches.
  if (lists.AnserList.Count() >= ctx_.hensu.NextListLimit) {
    if (lists.AnserList.Find(LinkUrl) != -1) return false;
    if (ctx_.hensu.NextCut.exchange(1) == 0) {
      ctx_.view.ShowNextLevelNotice(NextLevelNoticeText(ctx_.hensu.NextListLimit));
    }
    return false;
  }
  if (lists.AnserList.AddIfAbsent(LinkUrl) == -1) return false;
  lists.AnserList.Refresh();
  ctx_.hensu.NextCount += 1;
  ctx_.view.SetNextCountText(
      std::to_string(hasForbidden ? lists.AnserList.Count() : ctx_.hensu.NextCount.load()));
  return true;
}

}  // namespace tramo::crawl
