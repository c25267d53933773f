// SPDX-License-Identifier: MIT
#include "crawl/ScopeRules.h"

#include "analysis/UrlResolution.h"
#include "crawl/Hensu.h"
#include "platform/AsciiCase.h"

namespace tramo::crawl {

namespace {
// Only http addresses exist while HTTPS pages are off, so both schemes can be known here.
size_t SchemeOf(std::string_view address) {
  return analysis::SchemeLength(address, analysis::Schemes::kHttpAndHttps);
}
}  // namespace

std::string HostOf(std::string_view address) {
  const size_t scheme = SchemeOf(address);
  if (scheme == 0) return {};
  const std::string_view rest = address.substr(scheme);
  return platform::AsciiLower(rest.substr(0, rest.find('/')));
}

void ScopeRules::BeginRun(const std::string& start) {
  startHost_ = HostOf(start);
  startFolder_ = analysis::SetBaseDir(start, analysis::Schemes::kHttpAndHttps);
  fetched_.clear();
}

void ScopeRules::BeginRun() { fetched_.clear(); }

bool ScopeRules::MayFollow(const Hensu& hensu, std::string_view page) const {
  if (hensu.SameHost == 1 && HostOf(page) != startHost_) return false;
  if (hensu.NoParent == 1) {
    // The host compares without letter case, the scheme and the path byte for byte.
    const size_t path = SchemeOf(startFolder_) + HostOf(startFolder_).size();
    if (page.size() < startFolder_.size() || SchemeOf(page) != SchemeOf(startFolder_) ||
        HostOf(page) != HostOf(startFolder_) ||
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
