// SPDX-License-Identifier: MIT
#include "analysis/UrlResolution.h"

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

std::string_view LastExtension(std::string_view address) {
  for (size_t i = address.size(); i-- > 0;) {
    if (address[i] == '/') return {};
    if (address[i] == '.') return address.substr(i);
  }
  return {};
}

std::string SetBaseDir(std::string_view pageUrl) {
  // The markers are searched with one trailing "/" left off, over the whole
  // address: the first one, even in the host name, decides.
  const std::string_view upper = StripTrailingSlash(pageUrl);
  const size_t htm = FindUpper(upper, ".HTM");
  const size_t xml = FindUpper(upper, ".XML");
  std::string base;
  if (htm == std::string_view::npos && xml == std::string_view::npos) {
    base = pageUrl;
  } else {
    const size_t from = htm != std::string_view::npos ? htm : xml;
    const size_t slash = pageUrl.substr(0, from + 1).rfind('/');
    // An address with no "/" before its marker has no directory; keep it whole.
    base = slash == std::string_view::npos ? std::string(pageUrl)
                                           : std::string(pageUrl.substr(0, slash + 1));
  }
  if (base.empty() || base.back() != '/') base += '/';
  return base;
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

std::string ResolveLink(std::string_view baseDir, std::string_view value) {
  const bool absolute = platform::StartsWithAsciiUpper(value, "HTTP://");
  std::string address;
  if (absolute) {
    address = StripTrailingSlash(value);
  } else {
    if (!value.empty() && value.front() == '/') value.remove_prefix(1);
    address.reserve(baseDir.size() + value.size());
    address = baseDir;
    address += StripTrailingSlash(value);
  }
  // Most links need no expansion: keep the string instead of building another.
  if (address.compare(0, 7, "http://") == 0 &&
      AlreadyExpanded(std::string_view(address).substr(7))) {
    return address;
  }
  return NormaliseUrl(address);
}

std::string NormaliseUrl(std::string_view address) {
  const std::string_view rest = address.size() > 7 ? address.substr(7) : std::string_view();
  if (AlreadyExpanded(rest)) {
    std::string out;
    out.reserve(7 + rest.size());
    out = "http://";
    out += rest;
    return out;
  }
  // The scheme part (seven bytes) becomes the drive root; the rest is a path.
  std::string path = "C:\\";
  if (address.size() > 7) path.append(address.substr(7));
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  std::string expanded = ExpandFullPath(path);
  std::string out = "http://";
  out.append(expanded, 3);
  for (size_t i = 7; i < out.size(); ++i) {
    if (out[i] == '\\') out[i] = '/';
  }
  return out;
}

}  // namespace tramo::analysis
