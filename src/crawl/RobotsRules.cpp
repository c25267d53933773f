// SPDX-License-Identifier: MIT
#include "crawl/RobotsRules.h"

#include <cstdlib>

#include "platform/AsciiCase.h"

namespace tramo::crawl {

namespace {

// Strips spaces and tabs from both ends and a CR from the end, for the key and the value on either
// side of a colon.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Whether `pattern` ("*" any run, a final "$" the end) matches the start of `target`.
bool Matches(std::string_view pattern, std::string_view target) {
  bool anchored = false;
  if (!pattern.empty() && pattern.back() == '$') {
    anchored = true;
    pattern.remove_suffix(1);
  }
  // The usual wildcard walk, keeping the last "*" to fall back to.
  size_t p = 0, t = 0;
  size_t starP = std::string_view::npos, starT = 0;
  for (;;) {
    if (p == pattern.size()) {
      // Unanchored, running out of pattern is a match, so "/a" matches "/abc"; anchored with
      // target left over, the star fallback below is tried.
      if (!anchored || t == target.size()) return true;
    } else if (pattern[p] == '*') {
      starP = p++;
      starT = t;
      continue;
    } else if (t < target.size() && pattern[p] == target[t]) {
      ++p;
      ++t;
      continue;
    }
    // No star to widen, or the star already covers the rest of the target: no match.
    if (starP == std::string_view::npos || starT >= target.size()) return false;
    p = starP + 1;
    t = ++starT;
  }
}

}  // namespace

RobotsRules RobotsRules::DisallowAll() {
  RobotsRules rules;
  // Every target from RequestTarget begins with "/", so this rule matches each one; Allowed still
  // lets /robots.txt through.
  rules.rules_.push_back({false, "/"});
  return rules;
}

RobotsRules RobotsRules::Parse(std::string_view text, std::string_view product) {
  // Each group: its user-agents, then its rules. Groups that name the
  // product and the "*" groups are gathered apart; the first kind wins.
  RobotsRules mine, anyone;
  bool mineFound = false, anyoneFound = false;
  bool inAgents = false;  // the last line read was a user-agent line
  bool forMe = false, forAnyone = false;
  size_t start = 0;
  while (start <= text.size()) {
    // Lines end at either CR or LF, so CRLF leaves an empty line between them. Like any line
    // without a colon, it is skipped and does not end a group.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // The comment is cut before the colon is sought, so "# Disallow: /" is ignored.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      if (end == text.size()) break;
      continue;
    }
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (platform::EqualsIgnoringAsciiCase(key, "user-agent")) {
      // Consecutive user-agent lines form one group; the first one after a rule line starts a new
      // group and forgets which agents the previous group named.
      if (!inAgents) forMe = forAnyone = false;
      inAgents = true;
      std::string_view token = value;
      // The token stops at '/', space or tab, so "Tramo/2.0" compares as "Tramo".
      if (const size_t cut = token.find_first_of("/ \t"); cut != std::string_view::npos)
        token = token.substr(0, cut);
      if (token == "*") {
        forAnyone = anyoneFound = true;
      } else if (platform::EqualsIgnoringAsciiCase(token, product)) {
        forMe = mineFound = true;
      }
    } else {
      inAgents = false;
      const bool allow = platform::EqualsIgnoringAsciiCase(key, "allow");
      const bool disallow = platform::EqualsIgnoringAsciiCase(key, "disallow");
      const bool delay = platform::EqualsIgnoringAsciiCase(key, "crawl-delay");
      // A group naming both the product and "*" feeds both collections; rules before any
      // user-agent line feed neither.
      for (RobotsRules* rules : {forMe ? &mine : nullptr, forAnyone ? &anyone : nullptr}) {
        if (rules == nullptr) continue;
        // Empty Allow or Disallow values add no rule, and keys other than these three, such as
        // Sitemap, are ignored.
        if ((allow || disallow) && !value.empty()) {
          rules->rules_.push_back({allow, std::string(value)});
        } else if (delay) {
          char* parsed = nullptr;
          const std::string number(value);
          // The whole value must be a non-negative number; a later Crawl-delay in the chosen
          // groups replaces an earlier one.
          const double seconds = std::strtod(number.c_str(), &parsed);
          if (parsed != number.c_str() && *parsed == '\0' && seconds >= 0)
            rules->crawlDelay_ = seconds;
        }
      }
    }
    if (end == text.size()) break;
  }
  // Product groups win outright, wherever the "*" groups stand; with neither, nothing is
  // restricted and no delay is given.
  if (mineFound) return mine;
  if (anyoneFound) return anyone;
  return AllowAll();
}

bool RobotsRules::Allowed(std::string_view target) const {
  if (target == "/robots.txt") return true;
  size_t best = 0;
  bool found = false, allowed = true;
  // Length is the pattern as written, '*' and '$' included. With Disallow "/a" and Allow "/a/b",
  // "/a/b/c" matches both and the 4-byte Allow wins; a target that no rule matches is allowed.
  for (const Rule& rule : rules_) {
    if (!Matches(rule.pattern, target)) continue;
    const size_t length = rule.pattern.size();
    if (!found || length > best) {
      best = length;
      allowed = rule.allow;
      found = true;
    } else if (length == best && rule.allow) {
      allowed = true;  // Allow wins a tie
    }
  }
  return allowed;
}

std::string RequestTarget(std::string_view address) {
  const size_t scheme = address.find("://");
  const size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t slash = address.find('/', from);
  if (slash == std::string_view::npos) return "/";
  std::string_view target = address.substr(slash);
  if (const size_t hash = target.find('#'); hash != std::string_view::npos)
    target = target.substr(0, hash);
  return std::string(target);
}

}  // namespace tramo::crawl
