// SPDX-License-Identifier: MIT
#include "crawl/CrawlLinkRouter.h"

#include "crawl/AnalysisListGuard.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "platform/UiThread.h"

namespace tramo::crawl {

std::string NextLevelNoticeText(int32_t limit) {
  return "次の階層のＵＲＬが " + std::to_string(limit) + "行に達しました、これ以上は追加しません。";
}

void CrawlLinkRouter::RouteLink(const std::string& address) {
  const analysis::Route route = analysis::ClassifyLink(address, ctx_.hensu.Extensions());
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
    if (pending.route.nextLevel) AddNextLevel(forbidden.get());
  }
}

void CrawlLinkRouter::AddNextLevel(const ForbiddenMatcher* forbidden) {
  CrawlState& lists = ctx_.lists;
  const bool hasForbidden = forbidden != nullptr;
  if (hasForbidden && forbidden->Matches(LinkUrl)) return;
  if (!lists.Scope.MayFollow(ctx_.hensu, LinkUrl)) return;
  // A hostile page of millions of distinct links must not fill memory, nor
  // make a level of millions of fetches.
  if (lists.AnserList.Count() >= ctx_.hensu.NextListLimit) {
    if (lists.AnserList.Find(LinkUrl) != -1) return;
    if (ctx_.hensu.NextCut.exchange(1) == 0) {
      ctx_.view.ShowNextLevelNotice(NextLevelNoticeText(ctx_.hensu.NextListLimit));
    }
    return;
  }
  if (lists.AnserList.AddIfAbsent(LinkUrl) == -1) return;
  lists.AnserList.Refresh();
  ctx_.hensu.NextCount += 1;
  ctx_.view.SetNextCountText(
      std::to_string(hasForbidden ? lists.AnserList.Count() : ctx_.hensu.NextCount.load()));
}

}  // namespace tramo::crawl
