// SPDX-License-Identifier: MIT
#include "crawl/ListExport.h"

#include "crawl/LinkCheck.h"
#include "crawl/ReferrerTable.h"
#include "platform/AtomicFile.h"

namespace tramo::crawl {

namespace {

// `text` with TAB, CR and LF written as their percent codes.
std::string OneField(const std::string& text) {
  // Text without a TAB, CR or LF is returned unchanged.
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

// A double-quoted string of curl's config syntax.
std::string CurlQuoted(const std::string& text) {
  std::string out = "\"";
  // Percent codes come first, so no raw line break can reach the quoted string; then every
  // backslash and double quote gets a backslash, so a"b becomes "a\"b".
  for (const char c : OneField(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string ExportText(ExportFormat format, const std::vector<std::string>& lines,
                       const ReferrerTable& referrers) {
  std::string text;
  // Only the TSV form has a header row; aria2 and curl files start with the first entry.
  if (format == ExportFormat::kTsv) text = "address\treferer\tlevel\n";
  bool first = true;
  for (const std::string& line : lines) {
    // Find gives null when no referring page was recorded; aria2 and curl then leave out the
    // referer line.
    const Referrer* from = referrers.Find(line);
    switch (format) {
      case ExportFormat::kAria2:
        text += OneField(line) + "\n";
        if (from != nullptr) text += "  referer=" + OneField(from->page) + "\n";
        break;
      case ExportFormat::kCurl:
        // "next" is written only between entries, never before the first or after the last.
        if (!first) text += "next\n";
        text += "url = " + CurlQuoted(line) + "\n";
        if (from != nullptr) text += "referer = " + CurlQuoted(from->page) + "\n";
        text += "remote-name\n";
        break;
      case ExportFormat::kTsv:
        text += OneField(line) + "\t";
        if (from != nullptr)
          text += OneField(from->page) + "\t" + std::to_string(from->level);
        else
          text += "\t";
        text += "\n";
        break;
    }
    first = false;
  }
  return text;
}

std::string CheckTableText(const std::vector<CheckItem>& items,
                           const std::vector<CheckResult>& results) {
  std::string text = "address\treferer\tlevel\tstatus\ttype\tsize\tfinal address\n";
  // Rows stop at the shorter of the two vectors, so an item with no result, or a result with no
  // item, is not written.
  for (size_t i = 0; i < items.size() && i < results.size(); ++i) {
    const CheckItem& item = items[i];
    const CheckResult& result = results[i];
    text += OneField(item.address) + "\t" + OneField(item.referer) + "\t" +
            (item.level > 0 ? std::to_string(item.level) : std::string()) + "\t" +
            result.StatusText() + "\t" + OneField(result.type) + "\t" +
            (result.size >= 0 ? std::to_string(result.size) : std::string()) + "\t" +
            OneField(result.finalAddress) + "\n";
  }
  return text;
}

std::string WriteExport(const std::string& path, ExportFormat format,
                        const std::vector<std::string>& lines, const ReferrerTable& referrers) {
  // The whole text is built in memory before the write begins, and the write's result string is
  // returned as it stands.
  return platform::WriteFileAtomically(path, ExportText(format, lines, referrers));
}

}  // namespace tramo::crawl
