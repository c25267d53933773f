// SPDX-License-Identifier: MIT
#include "crawl/AnalysisListGuard.h"

#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"

namespace tramo::crawl {

bool AddAnalysisList(CrawlContext& ctx, const std::string& address) {
  Hensu& hensu = ctx.hensu;
  SharedList& analysis = ctx.lists.ListBox3;
  // Once tripped, every call returns false without touching the list; only CrawlSession::Start
  // clears OverFlag.
  if (hensu.OverFlag == 1) return false;
  if (analysis.Count() > hensu.ListLimit) {
    hensu.OverFlag = 1;
    ctx.view.ShowOverflowNotice(OverflowNoticeText(hensu.ListLimit));
    return false;
  }
  // A -1 means the address is already listed, so the list and its count text stay as they were.
  if (analysis.AddIfAbsent(address) == -1) return false;
  analysis.Refresh();
  ctx.view.SetAnalysisCountText(std::to_string(analysis.Count()));
  return true;
}

std::string OverflowNoticeText(int32_t listLimit) {
  return "解析Ｌｉｓｔの行数が " + std::to_string(listLimit) + "行を超えました、解析を中止します。";
}

}  // namespace tramo::crawl
