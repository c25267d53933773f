// SPDX-License-Identifier: MIT
#include "analysis/UrlResolution.h"

#include <algorithm>

#include "analysis/FullPath.h"
#include "platform/AsciiCase.h"

namespace tramo::analysis {

namespace {
using platform::AsciiUpper;

// First position of `needle` (upper case) in `text` compared in ASCII upper case.
size_t FindUpper(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && AsciiUpper(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}
}  // namespace

std::string_view StripTrailingSlash(std::string_view text) {
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

std::string_view SiteRootOf(std::string_view address) {
  const size_t scheme = address.find("://");
  const size_t host = scheme == std::string_view::npos ? 0 : scheme + 3;
  return address.substr(0, std::min(address.find_first_of("/?#", host), address.size()));
}

std::string_view LastExtension(std::string_view address) {
  for (size_t i = address.size(); i-- > 0;) {
    if (address[i] == '/') return {};
    if (address[i] == '.') return address.substr(i);
  }
  return {};
}

size_t SchemeLength(std::string_view address, Schemes schemes) {
  if (platform::StartsWithAsciiUpper(address, "HTTP://")) return 7;
  if (schemes == Schemes::kHttpAndHttps && platform::StartsWithAsciiUpper(address, "HTTPS://"))
    return 8;
  return 0;
}

namespace {
// Where the path of a page address begins: the first "/" after the host,
// or the end. Other addresses have no host to skip.
size_t PathStart(std::string_view address, Schemes schemes) {
  const size_t scheme = SchemeLength(address, schemes);
  if (scheme == 0) return 0;
  const size_t slash = address.find('/', scheme);
  return slash == std::string_view::npos ? address.size() : slash;
}

// The scheme part as the lists write it: "https://" or "http://".
std::string_view WrittenScheme(size_t length) { return length == 8 ? "https://" : "http://"; }
}  // namespace

std::string SetBaseDir(std::string_view pageUrl, Schemes schemes) {
  // The markers are searched with one trailing "/" left off, after the host:
  // the first one decides.
  const std::string_view upper = StripTrailingSlash(pageUrl);
  const size_t from = std::min(PathStart(pageUrl, schemes), upper.size());
  const std::string_view path = upper.substr(from);
  size_t htm = FindUpper(path, ".HTM");
  size_t xml = FindUpper(path, ".XML");
  std::string base;
  if (htm == std::string_view::npos && xml == std::string_view::npos) {
    base = pageUrl;
  } else {
    const size_t marker = from + (htm != std::string_view::npos ? htm : xml);
    const size_t slash = pageUrl.substr(0, marker + 1).rfind('/');
    // An address with no "/" before its marker has no directory; keep it whole.
    base = slash == std::string_view::npos ? std::string(pageUrl)
                                           : std::string(pageUrl.substr(0, slash + 1));
  }
  if (base.empty() || base.back() != '/') base += '/';
  return base;
}

namespace {
// ASCII only, whatever locale the program runs in.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool HasOtherScheme(std::string_view value, Schemes schemes) {
  // Most values hold no ":" at all; only the part before the first one matters.
  const size_t colon = value.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsAsciiLetter(value[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = value[i];
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  const std::string_view scheme = value.substr(0, colon);
  if (schemes == Schemes::kHttpAndHttps && platform::EqualsAsciiUpper(scheme, "HTTPS"))
    return false;
  return !platform::EqualsAsciiUpper(scheme, "HTTP");
}

namespace {
// True when the expansion would change nothing: no "\\", no empty, "." or
// ".." segment, no segment ending in ".", no trailing space. Most links are.
bool AlreadyExpanded(std::string_view path) {
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    const bool last = end == std::string_view::npos;
    if (last) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment.back() == '.' || segment.find('\\') != std::string_view::npos) {
      return false;
    }
    if (last && segment.back() == ' ') return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

std::optional<std::string> ResolveLink(std::string_view baseDir, std::string_view value,
                                       Schemes schemes, TrailingSlash slash) {
  // The value as it is joined: without its "/" at the end, unless kept.
  const std::string_view joined =
      slash == TrailingSlash::kStrip ? StripTrailingSlash(value) : value;
  std::string address;
  if (SchemeLength(value, schemes) != 0) {
    address = joined;
  } else if (HasOtherScheme(value, schemes)) {
    return std::nullopt;  // mailto:, javascript:, ftp:, data:, ... name no page here
  } else if (value.substr(0, 2) == "//") {
    // A network path names a server, reached the way the page was.
    address = SchemeLength(baseDir, schemes) == 8 ? "https:" : "http:";
    address += joined;
  } else if (!value.empty() && value.front() == '/') {
    // The server root of the page: its directory up to the host.
    address = baseDir.substr(0, PathStart(baseDir, schemes));
    address += joined;
  } else {
    address.reserve(baseDir.size() + value.size());
    address = baseDir;
    address += joined;
  }
  // Most links need no expansion: keep the string instead of building another.
  const size_t scheme =
      address.compare(0, 7, "http://") == 0                                         ? 7
      : schemes == Schemes::kHttpAndHttps && address.compare(0, 8, "https://") == 0 ? 8
                                                                                    : 0;
  if (scheme != 0 && AlreadyExpanded(std::string_view(address).substr(scheme))) return address;
  return NormaliseUrl(address, schemes);
}

std::string NormaliseUrl(std::string_view address, Schemes schemes) {
  const size_t scheme = SchemeLength(address, schemes) == 8 ? 8 : 7;
  const std::string_view written = WrittenScheme(scheme);
  const std::string_view rest =
      address.size() > scheme ? address.substr(scheme) : std::string_view();
  if (AlreadyExpanded(rest)) {
    std::string out;
    out.reserve(scheme + rest.size());
    out = written;
    out += rest;
    return out;
  }
  // The scheme part becomes the drive root; the rest is a path.
  std::string path = "C:\\";
  path.append(rest);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  // The host is the first segment: ".." never takes it away.
  std::string expanded = ExpandFullPath(path, 1);
  std::string out(written);
  out.append(expanded, 3);
  for (size_t i = scheme; i < out.size(); ++i) {
    if (out[i] == '\\') out[i] = '/';
  }
  return out;
}

}  // namespace tramo::analysis
