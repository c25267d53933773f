// SPDX-License-Identifier: MIT
// Scanner, resolution and routing over arbitrary bytes, into real lists.
// Input: one byte of option flags, the page address after "http://" up to the
// first LF, then the page text. Flag 0x80 turns HTTPS pages on and puts the
// page under "https://"; flags 0x40 and 0x08 together add the second pass
// for modern image sources to the run into real lists, flags 0x02 and 0x04
// together the rules of today's addresses (sitemaps, kept trailing "/",
// the added extension .webp). The second pass and the sitemap pass run on
// every input in the property check: they never take away an address the
// attribute scan hands on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/FullPath.h"
#include "analysis/LinkRouting.h"
#include "analysis/LinkScanner.h"
#include "analysis/UrlResolution.h"
#include "crawl/CrawlLinkRouter.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "platform/LockedUiThread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tramo;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t lf = rest.find('\n');
  const bool https = (flags & 0x80) != 0;
  const analysis::Schemes schemes =
      https ? analysis::Schemes::kHttpAndHttps : analysis::Schemes::kHttpOnly;
  const std::string pageUrl = (https ? "https://" : "http://") +
                              std::string(rest.substr(0, lf == std::string_view::npos ? 0 : lf));
  const std::string_view page = lf == std::string_view::npos ? rest : rest.substr(lf + 1);

  crawl::Hensu hensu;
  hensu.ListLimit = 40;  // small, so the guard trips now and then
  hensu.ExtAll = flags & 1;
  hensu.ExtGifBmpPdf = (flags >> 1) & 1;
  hensu.ExtHtmXls = (flags >> 2) & 1;
  hensu.ExtSound = (flags >> 3) & 1;
  const bool todays = (flags & 0x06) == 0x06;
  hensu.ModernUrls = todays ? 1 : 0;
  hensu.SetAddedExtensions(todays ? ".webp" : "");
  crawl::CrawlState lists;
  if (flags & 0x10) lists.ListBox2.Add("a");
  if (flags & 0x20) lists.ListBox2.Add("");
  platform::LockedUiThread ui;
  crawl::NullCrawlView view;
  crawl::CrawlContext ctx{hensu, lists, ui, view};
  crawl::CrawlLinkRouter router(ctx);
  router.SetPage(pageUrl, 1);
  analysis::LinkScanner scanner(router);
  scanner.SetSchemes(schemes);
  scanner.SetModernSources((flags & 0x48) == 0x48);
  scanner.SetSitemaps(todays);
  scanner.SetTrailingSlash(todays ? analysis::TrailingSlash::kKeep
                                  : analysis::TrailingSlash::kStrip);
  scanner.AnalysePage(pageUrl, page);
  if (flags & 0x40) scanner.AnalysePage(pageUrl, page);  // state carried over
  for (const std::string& line : lists.AnserList.Lines()) {
    if (line.compare(0, 7, "http://") != 0 && !(https && line.compare(0, 8, "https://") == 0))
      __builtin_trap();
  }
  if (lists.ListBox3.Count() > hensu.ListLimit + 1) __builtin_trap();

  // The tag shortcut must hand on the same addresses and leave the same token.
  struct Recorder : analysis::LinkRouter {
    void RouteLink(const std::string& address) override { seen.push_back(address); }
    std::vector<std::string> seen;
  } fast, slow;
  analysis::LinkScanner fastScanner(fast), slowScanner(slow);
  slowScanner.SetTagShortcut(false);
  fastScanner.SetSchemes(schemes);
  slowScanner.SetSchemes(schemes);
  for (int pass = 0; pass < 2; ++pass) {
    fastScanner.AnalysePage(pageUrl, page);
    slowScanner.AnalysePage(pageUrl, page);
    if (fast.seen != slow.seen || fastScanner.CurToken() != slowScanner.CurToken())
      __builtin_trap();
  }

  // The second pass only adds: the attribute scan's addresses come first, unchanged.
  Recorder plain, modern;
  analysis::LinkScanner plainScanner(plain), modernScanner(modern);
  plainScanner.SetSchemes(schemes);
  modernScanner.SetSchemes(schemes);
  modernScanner.SetModernSources(true);
  plainScanner.AnalysePage(pageUrl, page);
  modernScanner.AnalysePage(pageUrl, page);
  if (modern.seen.size() < plain.seen.size() ||
      !std::equal(plain.seen.begin(), plain.seen.end(), modern.seen.begin()))
    __builtin_trap();
  // So does the sitemap pass.
  Recorder mapped;
  analysis::LinkScanner mapScanner(mapped);
  mapScanner.SetSchemes(schemes);
  mapScanner.SetSitemaps(true);
  mapScanner.AnalysePage(pageUrl, page);
  if (mapped.seen.size() < plain.seen.size() ||
      !std::equal(plain.seen.begin(), plain.seen.end(), mapped.seen.begin()))
    __builtin_trap();
  // What it adds is cleaned: no line break, tab or fragment, unless the
  // page's own address brought one.
  if (pageUrl.find_first_of("\t\r\n#") == std::string::npos) {
    for (size_t i = plain.seen.size(); i < modern.seen.size(); ++i) {
      if (modern.seen[i].find_first_of("\t\r\n#") != std::string::npos) __builtin_trap();
    }
  }

  // The shortcut for addresses that need no expansion must agree with the expansion.
  const std::string address = "http://" + std::string(page.substr(0, 64));
  std::string path = "C:\\" + address.substr(7);
  for (char& c : path) c = c == '/' ? '\\' : c;
  std::string expanded = "http://" + analysis::ExpandFullPath(path, 1).substr(3);
  for (size_t i = 7; i < expanded.size(); ++i)
    expanded[i] = expanded[i] == '\\' ? '/' : expanded[i];
  if (analysis::NormaliseUrl(address) != expanded) __builtin_trap();
  // The same path under "https://" expands the same way.
  if (analysis::NormaliseUrl("https://" + address.substr(7), analysis::Schemes::kHttpAndHttps) !=
      "https://" + expanded.substr(7))
    __builtin_trap();
  return 0;
}
