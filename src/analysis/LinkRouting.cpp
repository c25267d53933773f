// SPDX-License-Identifier: MIT
#include "analysis/LinkRouting.h"

#include <algorithm>

#include "analysis/UrlResolution.h"
#include "platform/AsciiCase.h"

namespace tramo::analysis {

namespace {

// `prefix` true means that any extension starting with `extension` matches. For example, ".MP"
// matches ".MP3" and ".MPG".
struct FileKind {
  std::string_view extension;
  bool prefix;
  uint8_t ExtensionFlags::*flag;
};

constexpr FileKind kFileKinds[] = {
    {".JPG", false, &ExtensionFlags::ExtJpgPng},    {".JPEG", false, &ExtensionFlags::ExtJpgPng},
    {".PNG", false, &ExtensionFlags::ExtJpgPng},    {".GIF", false, &ExtensionFlags::ExtGifBmpPdf},
    {".BMP", false, &ExtensionFlags::ExtGifBmpPdf}, {".PDF", false, &ExtensionFlags::ExtGifBmpPdf},
    {".EXE", false, &ExtensionFlags::ExtExeLzhZip}, {".LZH", false, &ExtensionFlags::ExtExeLzhZip},
    {".ZIP", false, &ExtensionFlags::ExtExeLzhZip}, {".XLS", false, &ExtensionFlags::ExtHtmXls},
    {".HTM", false, &ExtensionFlags::ExtHtmXls},    {".HTML", false, &ExtensionFlags::ExtHtmXls},
    {".WAV", false, &ExtensionFlags::ExtSound},     {".MP", true, &ExtensionFlags::ExtSound},
    {".WMV", false, &ExtensionFlags::ExtWmv},       {".MOV", false, &ExtensionFlags::ExtSound},
    {".RM", true, &ExtensionFlags::ExtSound},       {".RP", true, &ExtensionFlags::ExtSound},
    {".RA", true, &ExtensionFlags::ExtSound},
};

// These are compared exactly against the upper-cased extension, so ".XHTML" never reaches this
// list (it is six bytes).
constexpr std::string_view kPageExtensions[] = {".HTML", ".HTLM", ".HTM", ".XML", ".CGI", ".COM"};

// Pages by the rules of today's addresses: the server builds them.
constexpr std::string_view kDynamicPageExtensions[] = {
    ".PHP",  ".PHP3",  ".PHP4", ".PHP5",  ".PHTML", ".ASP", ".ASPX", ".JSP",
    ".JSPX", ".SHTML", ".SHTM", ".XHTML", ".CFM",   ".CGI", ".PL",
};

bool IsLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The address's path: after the scheme and host, up to the query or fragment.
std::string_view PathOf(std::string_view address) {
  const size_t scheme = address.find("://");
  const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t end = std::min(address.find_first_of("?#", hostStart), address.size());
  const size_t pathStart = std::min(address.find('/', hostStart), end);
  return address.substr(pathStart, end - pathStart);
}

// A page of today's shape: a folder ("/" at the end, or no path), a last
// segment without an extension, or a dynamic page's extension.
bool IsModernPage(std::string_view address) {
  const std::string_view path = PathOf(address);
  // A bare host (empty path) or a folder counts as a page.
  if (path.empty() || path.back() == '/') return true;
  // A non-empty path from PathOf always begins with "/", so `rfind` finds one and the +1 stays in
  // range.
  const std::string_view last = path.substr(path.rfind('/') + 1);
  // With no dot in the last segment, the extension is empty and the size test below makes the
  // address a page.
  const size_t dot = last.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? "" : last.substr(dot);
  // "v1.2-release" has no extension: only letters and digits follow an extension's dot.
  if (extension.size() < 2 || extension.size() > 11 ||
      !std::all_of(extension.begin() + 1, extension.end(), IsLetterOrDigit)) {
    return true;
  }
  // "archive.tar" has a real extension that is not a dynamic one, so it is not a page by this
  // rule.
  return std::any_of(
      std::begin(kDynamicPageExtensions), std::end(kDynamicPageExtensions),
      [extension](std::string_view page) { return platform::EqualsAsciiUpper(extension, page); });
}

bool IsPageExtension(std::string_view found) {
  // The 3 to 5 byte bound keeps the copy within `upper[5]`.
  if (found.size() < 3 || found.size() > 5) return false;
  char upper[5];
  for (size_t i = 0; i < found.size(); ++i) upper[i] = platform::AsciiUpper(found[i]);
  const std::string_view extension(upper, found.size());
  return std::find(std::begin(kPageExtensions), std::end(kPageExtensions), extension) !=
         std::end(kPageExtensions);
}

}  // namespace

bool ExtensionChosen(std::string_view found, const ExtensionFlags& flags,
                     std::span<const std::string> added) {
  // The same bound protects `upper`. It also comes before ExtAll, so even ExtAll never chooses an
  // empty extension or a six-byte one such as ".WEBMX".
  if (found.size() < 3 || found.size() > 5) return false;
  if (flags.ExtAll == 1) return true;
  char upper[5];
  for (size_t i = 0; i < found.size(); ++i) upper[i] = platform::AsciiUpper(found[i]);
  const std::string_view extension(upper, found.size());
  for (const FileKind& kind : kFileKinds) {
    const bool match = kind.prefix ? extension.substr(0, kind.extension.size()) == kind.extension
                                   : extension == kind.extension;
    if (match && flags.*kind.flag == 1) return true;
  }
  // The upper-cased extension is compared exactly, so `added` must hold upper-case items, which is
  // what ParseAddedExtensions gives.
  return std::find(added.begin(), added.end(), extension) != added.end();
}

Route ClassifyLink(std::string_view address, const ExtensionFlags& flags, const LinkRules& rules) {
  Route route;
  // Under the rules of today's addresses only the path's extension counts. Otherwise the extension
  // is taken from the last segment, query included.
  route.analysis = ExtensionChosen(
      rules.modernUrls ? PathExtension(address) : LastExtension(address), flags, rules.added);
  // The page extensions keep their rule, query included; the path's own
  // extension can only add to it.
  route.nextLevel = IsPageExtension(LastExtension(address)) ||
                    (rules.modernUrls && IsPageExtension(PathExtension(address)));
  // sameServerOnly is set only when this rule alone makes a page; a page extension never sets it.
  if (rules.modernUrls && !route.nextLevel && IsModernPage(address)) {
    route.nextLevel = true;
    route.sameServerOnly = true;
  }
  return route;
}

std::string_view PathExtension(std::string_view address) { return LastExtension(PathOf(address)); }

bool IsAddedExtension(std::string_view item) {
  // These bounds are the same 3 to 5 bytes that ExtensionChosen accepts, so every valid added
  // extension can match a link.
  return item.size() >= 3 && item.size() <= 5 && item.front() == '.' &&
         std::all_of(item.begin() + 1, item.end(), IsLetterOrDigit);
}

std::optional<std::vector<std::string>> ParseAddedExtensions(std::string_view text,
                                                             std::string* bad) {
  std::vector<std::string> added;
  size_t start = 0;
  while (start < text.size()) {
    // Blanks, tabs and commas all separate items, and runs of them give empty items that are
    // skipped. For example, ".webp, .avif" yields ".WEBP" and ".AVIF". Empty text yields an empty
    // list, not nothing.
    const size_t end = std::min(text.find_first_of(" \t,", start), text.size());
    const std::string_view item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    if (!IsAddedExtension(item)) {
      // Only the first bad item is reported. The items already accepted are thrown away with the
      // whole result.
      if (bad != nullptr) *bad = std::string(item);
      return std::nullopt;
    }
    std::string upper = platform::AsciiUpper(item);
    // Duplicates are tested after upper-casing, so ".webp .WEBP" keeps one ".WEBP".
    if (std::find(added.begin(), added.end(), upper) == added.end()) added.push_back(upper);
  }
  return added;
}

}  // namespace tramo::analysis
