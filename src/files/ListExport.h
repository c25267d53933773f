// SPDX-License-Identifier: MIT
#pragma once

// A list written for a download tool, each address with the page it was
// found on (ReferrerTable) where the crawl recorded one: an aria2 input
// file, a curl config file, or a TSV table. LF line ends; written whole or
// not at all.
//
// The downloader must read exactly the listed addresses and nothing else,
// whatever a hostile page or a pasted line holds: each address is taken
// without the white space around it and written as the program would
// request it (bytes outside printable ASCII, space and "\[]{}<>^`| as
// %XX; the brackets of an IPv6 host stay), so it cannot split a line, start
// an aria2 option line or make a curl glob. A line that is not an http or
// https address with a host, or longer than kMaxExportAddress once encoded,
// is left out and counted.

#include <string>
#include <string_view>
#include <vector>

namespace tramo::crawl {

class ReferrerTable;

enum class ExportFormat {
  kAria2,  // the address, then "  referer=<page>" when it has one
  kCurl,   // globoff, fail, url = "...", referer = "...", remote-name; blocks
           // separated by "next" (which resets globoff)
  kTsv,    // "address<TAB>referer<TAB>level", then a row per address
};

// The longest address written: curl refuses a config line of about 100 KB.
inline constexpr size_t kMaxExportAddress = 64 * 1024;

// Whether `text` is an http or https address (letter case ignored) with a host.
bool IsWebAddress(std::string_view text);

// `line` as an export writes it, or "" when it is left out.
std::string ExportAddress(const std::string& line);

struct ExportedList {
  std::string text;
  size_t leftOut = 0;  // lines that are not addresses, or too long
};

ExportedList ExportText(ExportFormat format, const std::vector<std::string>& lines,
                        const ReferrerTable& referrers);
// `text` as one TSV field: TAB, CR and LF written as their percent codes.
std::string TsvField(const std::string& text);
// Returns "" on success, else what went wrong; `leftOut` gets the count of
// lines left out.
std::string WriteExport(const std::string& path, ExportFormat format,
                        const std::vector<std::string>& lines, const ReferrerTable& referrers,
                        size_t& leftOut);

}  // namespace tramo::crawl
