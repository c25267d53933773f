// SPDX-License-Identifier: MIT
#pragma once

// A server's robots.txt, read as RFC 9309 says: the groups whose user-agent
// lines name our product token (compared without letter case), or else the
// "*" groups, taken together; the longest matching Allow or Disallow rule
// decides, Allow winning a tie; "*" matches any run of bytes and a final
// "$" anchors the end; an empty Disallow allows everything; /robots.txt is
// always allowed. A UTF-8 byte-order mark at the start is skipped. Rules
// and paths are compared in one normal form (RFC 9309 2.2.2): bytes outside
// printable ASCII as %XX, %XX of an unreserved character decoded, hex digits
// in upper case; "%2A" and "%24" in a rule stand for a literal "*" and "$".
// A Crawl-delay in the chosen groups is kept too.
//
// Matching takes time linear in the rule and the path (each "*" takes the
// leftmost match of the text after it, which is all a prefix match needs),
// so a hostile file cannot make a page cost more than reading it.
//
// Pure; the parsed rules never change, so any thread may ask them.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tramo::crawl {

class RobotsRules {
 public:
  // Why a server's rules forbid everything without a file of its own.
  enum class Unreachable { kNo, kServerError, kTimeOut, kClosedWithoutAnswer };

  static RobotsRules AllowAll() { return RobotsRules(); }
  static RobotsRules DisallowAll(Unreachable why = Unreachable::kNo);
  // `product` is our product token ("Tramo").
  static RobotsRules Parse(std::string_view text, std::string_view product);

  // `target` is the path with its query ("/a/b.html?x=1"), as requested.
  // A `stop` seen true ends the matching early with false (the caller
  // tells that from a refusal by looking at it).
  bool Allowed(std::string_view target, const std::atomic<bool>* stop = nullptr) const;
  // Seconds, when the chosen groups give one.
  std::optional<double> CrawlDelay() const { return crawlDelay_; }
  // The file's Sitemap lines (whatever group they stand in), at most kMaxSitemaps.
  const std::vector<std::string>& Sitemaps() const { return sitemaps_; }
  static constexpr size_t kMaxSitemaps = 64;
  Unreachable unreachable() const { return unreachable_; }

 private:
  // The text between two "*" of a rule, with its KMP failure table.
  struct Segment {
    std::string text;
    std::vector<uint32_t> failure;
  };
  struct Rule {
    bool allow;
    size_t length;                  // of the rule in normal form, "*" and "$" counted
    bool anchored;                  // ended by "$"
    std::vector<Segment> segments;  // the text around the "*": one more than stars
  };
  static Rule Compile(bool allow, std::string_view pattern);
  static bool Matches(const Rule& rule, std::string_view target);

  std::vector<Rule> rules_;
  std::optional<double> crawlDelay_;
  std::vector<std::string> sitemaps_;
  Unreachable unreachable_ = Unreachable::kNo;
};

// The path and query of an absolute address ("/" when it has none).
std::string RequestTarget(std::string_view address);

// `path` in the normal form robots rules are compared in (see above); a
// literal "*" or "$" stays as it is.
std::string RobotsNormalForm(std::string_view path);

}  // namespace tramo::crawl
