// SPDX-License-Identifier: MIT
#include "crawl/LineFilter.h"

#include <algorithm>

namespace tramo::crawl {

std::string_view FileNameOf(std::string_view address) {
  const size_t slash = address.rfind('/');
  if (slash == std::string_view::npos) return {};
  return address.substr(slash + 1);
}

std::string_view StripExtension(std::string_view fileName) {
  const size_t dot = fileName.rfind('.');
  // A leading dot, as in ".htaccess", gives an empty base, which no rule with a non-empty text can
  // match.
  if (dot == std::string_view::npos || dot == 0) return {};
  return fileName.substr(0, dot);
}

int MatchFileName(const LineFilterRule& rule, std::string_view line) {
  const std::string_view base = StripExtension(FileNameOf(line));
  // Only the first option that is set is tested, in the order first, middle, last; a later option
  // that is also set is ignored.
  if (rule.MatchFirst) {
    const std::string_view first = base.substr(0, rule.FirstText.size());
    return !rule.FirstText.empty() && first == rule.FirstText ? 1 : 0;
  }
  if (rule.MatchMiddle) {
    return !rule.MiddleText.empty() && base.find(rule.MiddleText) != std::string_view::npos ? 1 : 0;
  }
  if (rule.MatchLast) {
    // The clamp keeps substr in range when the base is shorter than LastText: base "ab" with "xab"
    // compares "ab" and fails.
    const size_t n = std::min(rule.LastText.size(), base.size());
    const std::string_view last = base.substr(base.size() - n);
    return !rule.LastText.empty() && last == rule.LastText ? 1 : 0;
  }
  return 0;
}

bool KeepsLine(const LineFilterRule& rule, std::string_view line) {
  const bool matches =
      rule.FilterScope == 1
          ? MatchFileName(rule, line) == 1
          : !rule.AddressText.empty() && line.find(rule.AddressText) != std::string_view::npos;
  // Any action other than 2 deletes the matching lines and keeps the rest.
  return rule.FilterAction == 2 ? matches : !matches;
}

}  // namespace tramo::crawl
