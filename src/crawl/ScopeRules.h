// SPDX-License-Identifier: MIT
#pragma once

// The optional scope rules of a run, off unless the user turns them on:
// follow only pages on the start address's host (SameHost), only pages at or
// below its folder (NoParent), and fetch each page once per run (FetchOnce).
// They apply beside the forbidden-list test, to pages only: files on other
// hosts are still listed.
//
// REQUIRES: used on the user-interface thread, like the lists.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/AsciiCase.h"

namespace tramo::crawl {

class Hensu;

class ScopeRules {
 public:
  // A new run from `start` (Start), or the same start again (ReStart).
  void BeginRun(const std::string& start);
  void BeginRun();
  // Whether a page found now may go to the next level.
  bool MayFollow(const Hensu& hensu, std::string_view page) const;
  // Records a page handed to a worker; false when FetchOnce says it was fetched already.
  bool MayFetch(const Hensu& hensu, std::string_view page);
  // A page handed out but put back unfetched (a stop at the server's gate, a
  // retry after 429 or 503) may be handed out again.
  void PutBack(std::string_view page) { fetched_.erase(platform::AsciiLower(page)); }
  // The pages fetched so far this run (letter case folded), for a session
  // file; Restore takes them back after BeginRun(start).
  std::vector<std::string> Fetched() const { return {fetched_.begin(), fetched_.end()}; }
  void Restore(const std::vector<std::string>& fetched) {
    fetched_.insert(fetched.begin(), fetched.end());
  }

 private:
  std::string startHost_;                    // letter case folded
  std::string startFolder_;                  // the start page's folder, as SetBaseDir gives it
  std::unordered_set<std::string> fetched_;  // letter case folded, like the lists' duplicate test
};

// The host part of an "http://" or "https://" address (port included), letter case folded.
std::string HostOf(std::string_view address);

}  // namespace tramo::crawl
