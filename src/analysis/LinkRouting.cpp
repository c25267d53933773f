// SPDX-License-Identifier: MIT
#include "analysis/LinkRouting.h"

#include "analysis/UrlResolution.h"
#include "crawl/AnalysisListGuard.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "platform/UiThread.h"

namespace tramo::analysis {

namespace {

struct FileKind {
  std::string_view extension;
  bool prefix;
  std::atomic<uint8_t> crawl::Hensu::*flag;
};

constexpr FileKind kFileKinds[] = {
    {".JPG", false, &crawl::Hensu::ExtJpgPng},    {".JPEG", false, &crawl::Hensu::ExtJpgPng},
    {".PNG", false, &crawl::Hensu::ExtJpgPng},    {".GIF", false, &crawl::Hensu::ExtGifBmpPdf},
    {".BMP", false, &crawl::Hensu::ExtGifBmpPdf}, {".PDF", false, &crawl::Hensu::ExtGifBmpPdf},
    {".EXE", false, &crawl::Hensu::ExtExeLzhZip}, {".LZH", false, &crawl::Hensu::ExtExeLzhZip},
    {".ZIP", false, &crawl::Hensu::ExtExeLzhZip}, {".XLS", false, &crawl::Hensu::ExtHtmXls},
    {".HTM", false, &crawl::Hensu::ExtHtmXls},    {".HTML", false, &crawl::Hensu::ExtHtmXls},
    {".WAV", false, &crawl::Hensu::ExtSound},     {".MP", true, &crawl::Hensu::ExtSound},
    {".WMV", false, &crawl::Hensu::ExtWmv},       {".MOV", false, &crawl::Hensu::ExtSound},
    {".RM", true, &crawl::Hensu::ExtSound},       {".RP", true, &crawl::Hensu::ExtSound},
    {".RA", true, &crawl::Hensu::ExtSound},
};

constexpr std::string_view kPageExtensions[] = {".HTML", ".HTLM", ".HTM", ".XML", ".CGI", ".COM"};

}  // namespace

Route ClassifyLink(std::string_view address, const crawl::Hensu& hensu) {
  const std::string_view found = LastExtension(address);
  Route route;
  if (found.size() < 3 || found.size() > 5) return route;
  char upper[5];
  for (size_t i = 0; i < found.size(); ++i) {
    const char c = found[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  const std::string_view extension(upper, found.size());

  if (hensu.ExtAll == 1) {
    route.analysis = true;
  } else {
    for (const FileKind& kind : kFileKinds) {
      const bool match = kind.prefix ? extension.substr(0, kind.extension.size()) == kind.extension
                                     : extension == kind.extension;
      if (match && (hensu.*kind.flag) == 1) {
        route.analysis = true;
        break;
      }
    }
  }
  for (const std::string_view page : kPageExtensions) {
    if (extension == page) route.nextLevel = true;
  }
  return route;
}

bool IsForbidden(const crawl::SharedList& forbidden, std::string_view address) {
  for (int i = 0; i < forbidden.Count(); ++i) {
    const std::string& entry = forbidden.Line(i);
    if (!entry.empty() && address.find(entry) != std::string_view::npos) return true;
  }
  return false;
}

void CrawlLinkRouter::RouteLink(const std::string& address) {
  const Route route = ClassifyLink(address, ctx_.hensu);
  if (!route.analysis && !route.nextLevel) return;
  LinkUrl = address;
  if (route.analysis) ctx_.ui.call([this] { crawl::AddAnalysisList(ctx_, LinkUrl); });
  if (route.nextLevel) ctx_.ui.call([this] { AddNextLevel(); });
}

void CrawlLinkRouter::AddNextLevel() {
  crawl::CrawlLists& lists = ctx_.lists;
  const bool hasForbidden = lists.ListBox2.Count() > 0;
  if (hasForbidden && IsForbidden(lists.ListBox2, LinkUrl)) return;
  if (lists.AnserList.Find(LinkUrl) != -1) return;
  lists.AnserList.Add(LinkUrl);
  lists.AnserList.Refresh();
  ctx_.hensu.NextCount += 1;
  ctx_.view.SetNextCountText(
      std::to_string(hasForbidden ? lists.AnserList.Count() : ctx_.hensu.NextCount.load()));
}

}  // namespace tramo::analysis
