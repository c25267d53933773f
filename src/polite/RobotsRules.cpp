// SPDX-License-Identifier: MIT
#include "polite/RobotsRules.h"

#include <charconv>
#include <cstdlib>

#include "platform/AsciiCase.h"
#include "platform/PercentCode.h"

namespace tramo::crawl {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool IsUnreserved(unsigned char c) {
  return platform::IsAsciiAlpha(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The normal form of RFC 9309 2.2.2; in a rule (`rule`), "%2A" and "%24"
// become the literal bytes they stand for.
std::string NormalForm(std::string_view text, bool rule) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '%' && i + 2 < text.size() && platform::HexDigitValue(text[i + 1]) >= 0 &&
        platform::HexDigitValue(text[i + 2]) >= 0) {
      const auto value = static_cast<unsigned char>(platform::HexDigitValue(text[i + 1]) * 16 +
                                                    platform::HexDigitValue(text[i + 2]));
      i += 2;
      if (IsUnreserved(value) || (rule && (value == '*' || value == '$'))) {
        out += static_cast<char>(value);
      } else {
        platform::AppendPercentCode(out, value);
      }
    } else if (b <= 0x20 || b >= 0x7F) {
      platform::AppendPercentCode(out, b);
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::vector<uint32_t> FailureTable(std::string_view text) {
  std::vector<uint32_t> failure(text.size(), 0);
  uint32_t k = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    while (k > 0 && text[i] != text[k]) k = failure[k - 1];
    if (text[i] == text[k]) ++k;
    failure[i] = k;
  }
  return failure;
}

// The end of the leftmost match of `text` in `target` at or after `from`
// (Knuth-Morris-Pratt: each byte of `target` is looked at a bounded number
// of times), or npos.
size_t FindEnd(std::string_view text, const std::vector<uint32_t>& failure, std::string_view target,
               size_t from) {
  if (text.empty()) return from;
  // A short text: the library's search (memchr first) costs at most its
  // length per byte, which still bounds the work linearly, and is faster.
  if (text.size() <= 16) {
    const size_t at = target.find(text, from);
    return at == std::string_view::npos ? at : at + text.size();
  }
  uint32_t k = 0;
  for (size_t i = from; i < target.size(); ++i) {
    while (k > 0 && target[i] != text[k]) k = failure[k - 1];
    if (target[i] == text[k]) ++k;
    if (k == text.size()) return i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

RobotsRules RobotsRules::DisallowAll(Unreachable why) {
  RobotsRules rules;
  rules.rules_.push_back(Compile(false, "/"));
  rules.unreachable_ = why;
  return rules;
}

RobotsRules::Rule RobotsRules::Compile(bool allow, std::string_view pattern) {
  Rule rule{allow, 0, false, {}};
  if (!pattern.empty() && pattern.back() == '$') {
    rule.anchored = true;
    pattern.remove_suffix(1);
    ++rule.length;
  }
  for (;;) {
    const size_t star = pattern.find('*');
    Segment segment;
    segment.text = NormalForm(pattern.substr(0, star), true);
    segment.failure = FailureTable(segment.text);
    rule.length += segment.text.size();
    rule.segments.push_back(std::move(segment));
    if (star == std::string_view::npos) break;
    ++rule.length;
    pattern.remove_prefix(star + 1);
  }
  return rule;
}

bool RobotsRules::Matches(const Rule& rule, std::string_view target) {
  const std::vector<Segment>& segments = rule.segments;
  const std::string& head = segments.front().text;
  if (target.substr(0, head.size()) != head) return false;
  if (segments.size() == 1) return !rule.anchored || target.size() == head.size();
  size_t at = head.size();
  // Each middle segment at its leftmost place leaves the most room for the rest.
  const size_t middleEnd = rule.anchored ? segments.size() - 1 : segments.size();
  for (size_t i = 1; i < middleEnd; ++i) {
    at = FindEnd(segments[i].text, segments[i].failure, target, at);
    if (at == std::string_view::npos) return false;
  }
  if (!rule.anchored) return true;
  const std::string& tail = segments.back().text;
  return target.size() >= at + tail.size() && target.substr(target.size() - tail.size()) == tail;
}

RobotsRules RobotsRules::Parse(std::string_view text, std::string_view product) {
  // Each group: its user-agents, then its rules. Groups that name the
  // product and the "*" groups are gathered apart; the first kind wins.
  RobotsRules mine, anyone;
  std::vector<std::string> sitemaps;
  bool mineFound = false, anyoneFound = false;
  bool inAgents = false;  // the last line read was a user-agent line
  bool forMe = false, forAnyone = false;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      if (end == text.size()) break;
      continue;
    }
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (platform::EqualsIgnoringAsciiCase(key, "sitemap")) {
      // Not part of any group: it neither ends nor starts one.
      if (!value.empty() && sitemaps.size() < kMaxSitemaps) sitemaps.emplace_back(value);
    } else if (platform::EqualsIgnoringAsciiCase(key, "user-agent")) {
      if (!inAgents) forMe = forAnyone = false;
      inAgents = true;
      std::string_view token = value;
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
      for (RobotsRules* rules : {forMe ? &mine : nullptr, forAnyone ? &anyone : nullptr}) {
        if (rules == nullptr) continue;
        if ((allow || disallow) && !value.empty()) {
          rules->rules_.push_back(Compile(allow, value));
        } else if (delay) {
          // Read with a point whatever the process's locale (a window runs
          // in the user's, where "0.5" may not be a number).
          double seconds = -1;
          const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(),
                                                     seconds, std::chars_format::fixed);
          if (error == std::errc() && last == value.data() + value.size() && seconds >= 0)
            rules->crawlDelay_ = seconds;
        }
      }
    }
    if (end == text.size()) break;
  }
  RobotsRules chosen = mineFound ? std::move(mine) : anyoneFound ? std::move(anyone) : AllowAll();
  chosen.sitemaps_ = std::move(sitemaps);
  return chosen;
}

bool RobotsRules::Allowed(std::string_view rawTarget, const std::atomic<bool>* stop) const {
  if (rawTarget == "/robots.txt") return true;
  const std::string target = NormalForm(rawTarget, false);
  size_t best = 0;
  bool found = false, allowed = true;
  for (size_t i = 0; i < rules_.size(); ++i) {
    const Rule& rule = rules_[i];
    if (stop != nullptr && i % 256 == 255 && stop->load(std::memory_order_relaxed)) return false;
    // Only a longer rule, or an Allow as long, can change the verdict.
    if (found && (rule.length < best || (rule.length == best && (!rule.allow || allowed))))
      continue;
    if (!Matches(rule, target)) continue;
    if (!found || rule.length > best) {
      best = rule.length;
      allowed = rule.allow;
      found = true;
    } else {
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

namespace tramo::crawl {

std::string RobotsNormalForm(std::string_view path) { return NormalForm(path, false); }

}  // namespace tramo::crawl
