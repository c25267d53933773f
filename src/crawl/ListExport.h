// SPDX-License-Identifier: MIT
#pragma once

// A list written for a download tool, each address with the page it was
// found on (ReferrerTable) where the crawl recorded one: an aria2 input
// file, a curl config file, or a TSV table. LF line ends; written whole or
// not at all. A tab, CR or LF cannot reach an address through the crawl,
// but a pasted line can hold one: it is written as %09, %0D or %0A, which
// names the same address to a download tool and cannot split a line.

#include <string>
#include <vector>

namespace tramo::crawl {

class ReferrerTable;
struct CheckItem;
struct CheckResult;

enum class ExportFormat {
  kAria2,  // the address, then "  referer=<page>" when it has one
  kCurl,   // url = "...", referer = "...", remote-name; entries separated by "next"
  kTsv,    // "address<TAB>referer<TAB>level", then a row per address
};

std::string ExportText(ExportFormat format, const std::vector<std::string>& lines,
                       const ReferrerTable& referrers);
// The TSV of a check: "address, referer, level, status, type, size, final
// address" (status: the number or the failure's word; size empty when unknown).
std::string CheckTableText(const std::vector<CheckItem>& items,
                           const std::vector<CheckResult>& results);
// Returns "" on success, else what went wrong.
std::string WriteExport(const std::string& path, ExportFormat format,
                        const std::vector<std::string>& lines, const ReferrerTable& referrers);

}  // namespace tramo::crawl
