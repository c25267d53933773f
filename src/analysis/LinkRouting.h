// SPDX-License-Identifier: MIT
#pragma once

// Classifying resolved addresses by extension. Only the extension of the
// last segment counts, three to five bytes with its dot, query included: a
// file of a kind the user chose (or of an added extension) qualifies for
// the analysis list, a further page (.HTML, .HTLM, .HTM, .XML, .CGI, .COM)
// for the next level. What is done with an address is the router's
// business (crawl/CrawlLinkRouter.h).
//
// The rules of today's addresses (an option, off by default) take the
// extension from the address's path alone (no query, no fragment), and
// make pages of addresses whose path ends in "/" or whose last segment has
// no extension, and of the dynamic page extensions (.php, .asp, .jsp, ...):
// such pages are followed only on the server of the page they were found on.
//
// Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The rules beside the seven flags.
struct LinkRules {
  bool modernUrls = false;  // the rules of today's addresses
  // Added extensions, upper case with their dot (".WEBP"): chosen like a kind.
  std::span<const std::string> added;
};

// What an address qualifies for, by its upper-cased extension and the flags.
struct Route {
  bool analysis = false;
  bool nextLevel = false;
  // A page by the rules of today's addresses alone: followed only on the
  // server of the page it was found on.
  bool sameServerOnly = false;
};
Route ClassifyLink(std::string_view address, const ExtensionFlags& flags,
                   const LinkRules& rules = {});

// Whether a file of extension `extension` (with its dot, any case) is of a
// chosen kind or an added extension: the analysis list's test.
bool ExtensionChosen(std::string_view extension, const ExtensionFlags& flags,
                     std::span<const std::string> added);

// The extension of the address's path alone (the query and the fragment
// cut off): from the last "." of the last segment, dot included; else empty.
std::string_view PathExtension(std::string_view address);

// The added extensions of `text` (items separated by blanks or commas,
// each "." and 2 to 4 letters or digits), upper case; nothing when an item
// is not one, and then `bad` holds it.
std::optional<std::vector<std::string>> ParseAddedExtensions(std::string_view text,
                                                             std::string* bad = nullptr);
bool IsAddedExtension(std::string_view item);

}  // namespace tramo::analysis
