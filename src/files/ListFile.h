// SPDX-License-Identifier: MIT
#pragma once

// The text form of a list, shared by list files, the clipboard and the
// forbidden-list file: one line per entry, in list order, no header.
// Reading ends a line at CR LF, at a lone CR or at a lone LF; a NUL byte
// ends the text; a line break at the very end adds no empty line, while
// empty lines between others stay empty entries. Lines are bytes, passed
// through unchanged. Files are written whole or not at all. Any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tramo::crawl {

enum class LineEnd { kCrLf, kLf };

// Larger list files are refused rather than read.
inline constexpr size_t kMaxListFileBytes = 64u << 20;

std::vector<std::string> SplitListText(std::string_view text);
// The same lines as views into `text` (which must outlive them).
std::vector<std::string_view> SplitListViews(std::string_view text);
// Every line followed by its line end, the last one included.
std::string JoinListText(const std::vector<std::string>& lines, LineEnd end);

// Each returns an empty string on success, else what went wrong; on failure
// `lines` is left as it was.
std::string ReadListFile(const std::string& path, std::vector<std::string>& lines);
std::string WriteListFile(const std::string& path, const std::vector<std::string>& lines,
                          LineEnd end = LineEnd::kCrLf);

}  // namespace tramo::crawl
