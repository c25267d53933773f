// SPDX-License-Identifier: MIT
#pragma once

// The second pass over a page, for images that today's pages name outside
// the eight link attributes: responsive candidates (srcset, data-srcset,
// imagesrcset), lazy-loading attributes (data-src, data-original, ...,
// poster), the page's own picture in <meta property="og:image"> and the
// like, and CSS url() in style attributes and style elements.
//
// It reads tags and attributes with HTML's own tokenizer rules (quoted
// values, comments, bogus comments, the raw text of script and style,
// character references in values), which the attribute scan does
// not: that one stays as it is, and this pass only adds values. Each value
// is trimmed of ASCII whitespace, cut at its fragment, cleaned like every
// link value (TAB, CR and LF removed; any other control byte drops it), and
// skipped when empty or a data: address.
//
// Pure; any thread. The page is read once, front to back, with no
// recursion and no allocation per byte.

#include <atomic>
#include <functional>
#include <string_view>

namespace tramo::analysis {

// Calls `take` with each value found, in the order of the page. Stops
// early, between tags, once `cancel` (when not null) is set.
void ScanModernSources(std::string_view page, const std::function<void(std::string_view)>& take,
                       const std::atomic<bool>* cancel = nullptr);

// The candidate addresses of a srcset value, by HTML's "parse a srcset
// attribute" steps (descriptors skipped, commas inside an address kept).
void SrcsetAddresses(std::string_view value, const std::function<void(std::string_view)>& take);

// Every url() argument of CSS text, as CSS reads it (quotes, a cut-off end).
void CssUrls(std::string_view css, const std::function<void(std::string_view)>& take);

}  // namespace tramo::analysis
