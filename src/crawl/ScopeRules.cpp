// SPDX-License-Identifier: MIT
#include "crawl/ScopeRules.h"

#include "analysis/UrlResolution.h"
#include "crawl/Hensu.h"
#include "platform/AsciiCase.h"

namespace tramo::crawl {

std::string HostOf(std::string_view address) {
  if (!platform::StartsWithAsciiUpper(address, "HTTP://")) return {};
  const std::string_view rest = address.substr(7);
  return platform::AsciiLower(rest.substr(0, rest.find('/')));
}

void ScopeRules::BeginRun(const std::string& start) {
  startHost_ = HostOf(start);
  startFolder_ = analysis::SetBaseDir(start);
  fetched_.clear();
}

void ScopeRules::BeginRun() { fetched_.clear(); }

bool ScopeRules::MayFollow(const Hensu& hensu, std::string_view page) const {
  if (hensu.SameHost == 1 && HostOf(page) != startHost_) return false;
  if (hensu.NoParent == 1) {
    // The host compares without letter case, the path byte for byte.
    const size_t path = 7 + HostOf(startFolder_).size();
    if (page.size() < startFolder_.size() || HostOf(page) != HostOf(startFolder_) ||
        page.substr(path, startFolder_.size() - path) !=
            std::string_view(startFolder_).substr(path)) {
      return false;
    }
  }
  if (hensu.FetchOnce == 1 && fetched_.count(platform::AsciiLower(page)) != 0) return false;
  return true;
}

bool ScopeRules::MayFetch(const Hensu& hensu, std::string_view page) {
  if (hensu.FetchOnce != 1) return true;
  return fetched_.insert(platform::AsciiLower(page)).second;
}

}  // namespace tramo::crawl
