// SPDX-License-Identifier: MIT
#include "analysis/Sitemap.h"

#include <string>

#include "platform/PercentCode.h"
#include "platform/Utf8.h"

namespace tramo::analysis {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The local name of the tag that starts at `at` (just after "<"): without
// a prefix, up to a blank, "/" or ">".
std::string_view LocalName(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && !IsBlank(text[end]) && text[end] != '/' && text[end] != '>') ++end;
  std::string_view name = text.substr(at, end - at);
  if (const size_t colon = name.find(':'); colon != std::string_view::npos)
    name = name.substr(colon + 1);
  return name;
}

// The name of the document's first element, passing over the XML
// declaration, processing instructions, comments and a doctype.
std::string_view RootName(std::string_view text) {
  size_t at = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  for (;;) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at >= text.size() || text[at] != '<') return {};
    if (text.substr(at, 4) == "<!--") {
      const size_t end = text.find("-->", at + 4);
      if (end == std::string_view::npos) return {};
      at = end + 3;
    } else if (text.substr(at, 2) == "<?" || text.substr(at, 2) == "<!") {
      const size_t end = text.find('>', at);
      if (end == std::string_view::npos) return {};
      at = end + 1;
    } else {
      return LocalName(text, at + 1);
    }
  }
}

// Appends the character reference at `text` ("&amp;", "&#38;", "&#x26;")
// and returns its length; 0 when it is not one (the "&" is kept as it is).
size_t AppendReference(std::string_view text, std::string& out) {
  const size_t end = text.find(';');
  if (end == std::string_view::npos || end > 10) return 0;
  const std::string_view name = text.substr(1, end - 1);
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kNamed) {
    if (name == entity) {
      out += c;
      return end + 1;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  unsigned long code = 0;
  for (const char c : digits) {
    const int value = hex ? platform::HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (value < 0) return 0;
    code = code * (hex ? 16 : 10) + static_cast<unsigned>(value);
    if (code > 0x10FFFF) return 0;
  }
  if (code == 0) return 0;
  platform::AppendUtf8(out, static_cast<uint32_t>(code));
  return end + 1;
}

// The text of an element's content: references read, CDATA taken as it is.
std::string ElementText(std::string_view content) {
  std::string text;
  for (size_t i = 0; i < content.size();) {
    if (content.substr(i, 9) == "<![CDATA[") {
      const size_t end = content.find("]]>", i + 9);
      const size_t stop = end == std::string_view::npos ? content.size() : end;
      text.append(content.substr(i + 9, stop - i - 9));
      i = end == std::string_view::npos ? content.size() : end + 3;
    } else if (content[i] == '&') {
      const size_t used = AppendReference(content.substr(i), text);
      if (used == 0) text += '&';
      i += used == 0 ? 1 : used;
    } else {
      text += content[i++];
    }
  }
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

bool SitemapLocations(std::string_view text, const std::function<void(std::string_view)>& take,
                      const std::atomic<bool>* cancel) {
  const std::string_view root = RootName(text);
  if (root != "urlset" && root != "sitemapindex") return false;
  size_t at = 0;
  for (;;) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return true;
    at = text.find('<', at);
    if (at == std::string_view::npos) return true;
    if (text[at + 1 < text.size() ? at + 1 : at] == '/' || LocalName(text, at + 1) != "loc") {
      ++at;
      continue;
    }
    const size_t open = text.find('>', at);
    if (open == std::string_view::npos) return true;
    if (text[open - 1] == '/') {  // <loc/>: empty
      at = open + 1;
      continue;
    }
    // The content runs to the next end tag (a <loc> holds text only).
    size_t close = open + 1;
    for (;;) {
      close = text.find("</", close);
      if (close == std::string_view::npos) return true;
      if (LocalName(text, close + 2) == "loc") break;
      close += 2;
    }
    const std::string value = ElementText(text.substr(open + 1, close - open - 1));
    if (!value.empty()) take(value);
    at = close + 2;
  }
}

}  // namespace tramo::analysis
