// SPDX-License-Identifier: MIT
#include "http/ExtStrings.h"

namespace tramo::http {

namespace {
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

int TExStringList::FindHeader(std::string_view name) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const size_t colon = lines_[i].find(':');
    if (colon != std::string::npos && EqualNoCase(std::string_view(lines_[i]).substr(0, colon), name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void TExStringList::SetHeader(std::string_view name, std::string_view value) {
  int i = FindHeader(name);
  if (!value.empty()) {
    if (i == -1) {
      lines_.emplace_back();
      i = Count() - 1;
    }
    lines_[static_cast<size_t>(i)] = std::string(name) + ": " + std::string(value);
  } else if (i != -1) {
    lines_.erase(lines_.begin() + i);
  }
}

std::string TExStringList::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace tramo::http
