// SPDX-License-Identifier: MIT
#pragma once

// The search-delete rule of the line filter, and one pass of it over the
// lines of a list: lines whose whole address contains a text, or whose
// file name (without its extension) begins with, contains or ends with a
// text, are removed, or kept and every other line removed. Byte-wise,
// letter case significant; an empty text matches no line. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace tramo::crawl {

struct LineFilterRule {
  int FilterScope = 2;   // 0 cancelled, 1 file name, 2 whole address
  int FilterAction = 1;  // 1 delete matching lines, 2 keep them and delete the rest
  bool MatchFirst = false;
  bool MatchMiddle = false;
  bool MatchLast = true;
  std::string FirstText;
  std::string MiddleText;
  std::string LastText;
  std::string AddressText;  // the whole-address text
};

// After the last "/" (empty when the address ends with "/" or holds none).
std::string_view FileNameOf(std::string_view address);
// Before the last "." (empty when there is none, or when it is the first byte).
std::string_view StripExtension(std::string_view fileName);
// 1 when `line` matches the file-name rule, else 0.
int MatchFileName(const LineFilterRule& rule, std::string_view line);
// Whether the pass keeps `line`. REQUIRES: FilterScope is 1 or 2.
bool KeepsLine(const LineFilterRule& rule, std::string_view line);

}  // namespace tramo::crawl
