// SPDX-License-Identifier: MIT
#pragma once

// Classifying resolved addresses by extension. Only the extension of the
// last segment counts, three to five bytes with its dot, query included: a
// file of a kind the user chose qualifies for the analysis list, a further
// page (.HTML, .HTLM, .HTM, .XML, .CGI, .COM) for the next level. What is
// done with an address is the router's business (crawl/CrawlLinkRouter.h).
//
// Pure functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace tramo::analysis {

// Receives each resolved address of a page, on the scanning thread.
class LinkRouter {
 public:
  virtual ~LinkRouter() = default;
  virtual void RouteLink(const std::string& address) = 0;
};

// The seven file-kind choices of the option page, each 1 when chosen.
struct ExtensionFlags {
  uint8_t ExtAll = 0;
  uint8_t ExtJpgPng = 1;
  uint8_t ExtGifBmpPdf = 0;
  uint8_t ExtExeLzhZip = 0;
  uint8_t ExtHtmXls = 0;
  uint8_t ExtSound = 0;
  uint8_t ExtWmv = 0;
};

// What an address qualifies for, by its upper-cased extension and the flags.
struct Route {
  bool analysis = false;
  bool nextLevel = false;
};
Route ClassifyLink(std::string_view address, const ExtensionFlags& flags);

}  // namespace tramo::analysis
