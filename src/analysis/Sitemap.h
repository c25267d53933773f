// SPDX-License-Identifier: MIT
#pragma once

// Sitemaps: an XML document whose root is <urlset> (pages and files) or
// <sitemapindex> (further sitemaps) names addresses in <loc> elements. Their
// text (character references and CDATA read, blanks around it trimmed) is
// what a sitemap gives the crawl. Namespace prefixes are allowed; the
// rest of XML is not needed and not checked.
//
// Pure; any thread. One pass over the text, no recursion.

#include <atomic>
#include <functional>
#include <string_view>

namespace tramo::analysis {

// When `text` is a sitemap or a sitemap index, calls `take` with each <loc>
// value in document order and returns true; otherwise returns false at
// once. Stops early once `cancel` (when not null) is set.
bool SitemapLocations(std::string_view text, const std::function<void(std::string_view)>& take,
                      const std::atomic<bool>* cancel = nullptr);

}  // namespace tramo::analysis
