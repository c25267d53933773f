// SPDX-License-Identifier: MIT
#include "files/ListFile.h"

#include <algorithm>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/FileRead.h"

namespace tramo::crawl {

std::vector<std::string_view> SplitListViews(std::string_view text) {
  // Everything from the first NUL on is dropped: "a\0b" gives the single line "a".
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::vector<std::string_view> lines;
  // The next CR and the next LF, each found with memchr and kept until passed.
  const auto next = [text](char c, size_t from) {
    const size_t at = text.find(c, from);
    return at == std::string_view::npos ? text.size() : at;
  };
  // For "a\r\nb\rc\n": cr=1, lf=2 give "a" and a step of 2; then cr=4 gives "b"; then lf=6 gives
  // "c", and start reaches the end, so the final LF adds no empty line.
  size_t cr = next('\r', 0), lf = next('\n', 0);
  size_t start = 0;
  while (start < text.size()) {
    if (cr < start) cr = next('\r', start);
    if (lf < start) lf = next('\n', start);
    const size_t end = std::min(cr, lf);
    lines.push_back(text.substr(start, end - start));
    if (end == text.size()) break;
    // CR directly followed by LF is one line end; a lone CR or a lone LF steps over one byte.
    start = end + (end == cr && end + 1 == lf ? 2 : 1);
  }
  return lines;
}

std::vector<std::string> SplitListText(std::string_view text) {
  const std::vector<std::string_view> views = SplitListViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

std::string JoinListText(const std::vector<std::string>& lines, LineEnd end) {
  const std::string_view eol = end == LineEnd::kCrLf ? "\r\n" : "\n";
  size_t size = 0;
  // The exact output size, so the text is allocated once.
  for (const std::string& line : lines) size += line.size() + eol.size();
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += eol;
  }
  return text;
}

std::string ReadListFile(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  std::string error = platform::ReadFileBytes(path, kMaxListFileBytes, bytes);
  // `lines` is replaced only after a successful read.
  if (error.empty()) lines = SplitListText(bytes);
  return error;
}

std::string WriteListFile(const std::string& path, const std::vector<std::string>& lines,
                          LineEnd end) {
  return platform::WriteFileAtomically(path, JoinListText(lines, end));
}

}  // namespace tramo::crawl
