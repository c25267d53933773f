// SPDX-License-Identifier: MIT
#pragma once

// A server's robots.txt, read as RFC 9309 says: the groups whose user-agent
// lines name our product token (compared without letter case), or else the
// "*" groups, taken together; the longest matching Allow or Disallow rule
// decides, Allow winning a tie; "*" matches any run of bytes and a final
// "$" anchors the end; an empty Disallow allows everything; /robots.txt is
// always allowed. A Crawl-delay in the chosen groups is kept too.
//
// Pure; the parsed rules never change, so any thread may ask them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tramo::crawl {

class RobotsRules {
 public:
  static RobotsRules AllowAll() { return RobotsRules(); }
  static RobotsRules DisallowAll();
  // `product` is our product token ("Tramo").
  static RobotsRules Parse(std::string_view text, std::string_view product);

  // `target` is the path with its query ("/a/b.html?x=1").
  bool Allowed(std::string_view target) const;
  // Seconds, when the chosen groups give one.
  std::optional<double> CrawlDelay() const { return crawlDelay_; }

 private:
  struct Rule {
    bool allow;
    std::string pattern;
  };
  std::vector<Rule> rules_;
  std::optional<double> crawlDelay_;
};

// The path and query of an absolute address ("/" when it has none).
std::string RequestTarget(std::string_view address);

}  // namespace tramo::crawl
