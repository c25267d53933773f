// SPDX-License-Identifier: MIT
#include "files/ListFile.h"

#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/FileRead.h"

namespace tramo::crawl {

std::vector<std::string> SplitListText(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string JoinListText(const std::vector<std::string>& lines, LineEnd end) {
  const std::string_view eol = end == LineEnd::kCrLf ? "\r\n" : "\n";
  size_t size = 0;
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
  if (error.empty()) lines = SplitListText(bytes);
  return error;
}

std::string WriteListFile(const std::string& path, const std::vector<std::string>& lines,
                          LineEnd end) {
  return platform::WriteFileAtomically(path, JoinListText(lines, end));
}

}  // namespace tramo::crawl
