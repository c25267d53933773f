// SPDX-License-Identifier: MIT
#include "files/ListExport.h"

#include "crawl/ReferrerTable.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/PercentCode.h"

#include <algorithm>
#include <string_view>

namespace tramo::crawl {

namespace {

// The four bytes trimmed from both ends of a line before it is checked as an address.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `text` with TAB, CR and LF written as their percent codes: one TSV field.
std::string OneField(const std::string& text) {
  // A field holding none of the three bytes is returned unchanged; otherwise each is replaced, so
  // "a\tb" becomes "a%09b".
  if (text.find_first_of("\t\r\n") == std::string::npos) return text;
  std::string out;
  for (const char c : text) {
    if (c == '\t') {
      out += "%09";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  return out;
}

// The length of "http://" or "https://" (letter case ignored) at the start
// of `text`, else 0.
size_t SchemeLength(std::string_view text) {
  if (platform::StartsWithAsciiUpper(text, "HTTP://")) return 7;
  if (platform::StartsWithAsciiUpper(text, "HTTPS://")) return 8;
  return 0;
}

bool EncodedInExport(unsigned char b) {
  // Control bytes, space, DEL and every byte from 0x80 up are encoded, with the eleven characters
  // below; the rest of printable ASCII, '%' included, is kept, so a percent code already in the
  // address is not encoded twice.
  if (b <= 0x20 || b >= 0x7F) return true;
  switch (b) {
    case '"':
    case '\\':
    case '[':
    case ']':
    case '{':
    case '}':
    case '<':
    case '>':
    case '^':
    case '`':
    case '|':
      return true;
    default:
      return false;
  }
}

// A double-quoted string of curl's config syntax.
std::string CurlQuoted(const std::string& text) {
  // Backslash and double quote get a backslash before them, so the closing quote is always the
  // string's own.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool IsWebAddress(std::string_view address) {
  const size_t scheme = SchemeLength(address);
  if (scheme == 0) return false;
  // The authority runs from the end of the scheme to the first '/', '?' or '#', or to the end of
  // the text.
  const size_t authorityEnd = std::min(address.find_first_of("/?#", scheme), address.size());
  std::string_view host = address.substr(scheme, authorityEnd - scheme);
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  return !host.empty() && host.front() != ':';
}

std::string ExportAddress(const std::string& line) {
  size_t first = 0;
  size_t last = line.size();
  while (first < last && IsBlank(line[first])) ++first;
  while (last > first && IsBlank(line[last - 1])) --last;
  // The view points into `line` and is used only while `line` lives.
  const std::string_view address(line.data() + first, last - first);
  if (!IsWebAddress(address)) return "";
  // Found again on the trimmed address, so the bracket test below knows which bytes belong to the
  // host.
  const size_t authorityEnd =
      std::min(address.find_first_of("/?#", SchemeLength(address)), address.size());
  std::string out;
  out.reserve(address.size());
  for (size_t i = 0; i < address.size(); ++i) {
    const auto b = static_cast<unsigned char>(address[i]);
    // The brackets of an IPv6 host are the address's own.
    const bool hostBracket = i < authorityEnd && (b == '[' || b == ']');
    if (EncodedInExport(b) && !hostBracket) {
      platform::AppendPercentCode(out, b);
    } else {
      out += static_cast<char>(b);
    }
    // Checked after every byte, so a long line is given up as soon as its encoded form passes the
    // limit.
    if (out.size() > kMaxExportAddress) return "";
  }
  return out;
}

ExportedList ExportText(ExportFormat format, const std::vector<std::string>& lines,
                        const ReferrerTable& referrers) {
  ExportedList list;
  std::string& text = list.text;
  // The header is written even when every line is left out.
  if (format == ExportFormat::kTsv) text = "address\treferer\tlevel\n";
  bool first = true;
  for (const std::string& line : lines) {
    const std::string address = ExportAddress(line);
    if (address.empty()) {
      ++list.leftOut;
      continue;
    }
    // The referrer is looked up by the line as it came, untrimmed; its page goes through the same
    // encoding, and a page that is not a usable address gives an empty referer.
    const Referrer* from = referrers.Find(line);
    const std::string referer = from != nullptr ? ExportAddress(from->page) : std::string();
    switch (format) {
      case ExportFormat::kAria2:
        text += address + "\n";
        if (!referer.empty()) text += "  referer=" + referer + "\n";
        break;
      case ExportFormat::kCurl:
        // "next" resets every option, globoff and fail included.
        if (!first) text += "next\n";
        text += "globoff\nfail\nurl = " + CurlQuoted(address) + "\n";
        if (!referer.empty()) text += "referer = " + CurlQuoted(referer) + "\n";
        text += "remote-name\n";
        break;
      case ExportFormat::kTsv:
        text += address + "\t";
        // With a referrer entry the level is written even when its page was unusable; without one,
        // the row is "address<TAB><TAB>".
        if (from != nullptr)
          text += referer + "\t" + std::to_string(from->level);
        else
          text += "\t";
        text += "\n";
        break;
    }
    // A line left out skips this, so "next" only ever separates two written blocks.
    first = false;
  }
  return list;
}

std::string TsvField(const std::string& text) { return OneField(text); }

std::string WriteExport(const std::string& path, ExportFormat format,
                        const std::vector<std::string>& lines, const ReferrerTable& referrers,
                        size_t& leftOut) {
  ExportedList list = ExportText(format, lines, referrers);
  // Set before writing, so the count is returned even when the write fails.
  leftOut = list.leftOut;
  return platform::WriteFileAtomically(path, list.text);
}

}  // namespace tramo::crawl
