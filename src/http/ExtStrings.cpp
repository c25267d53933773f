// SPDX-License-Identifier: MIT
#include "http/ExtStrings.h"

#include "platform/AsciiCase.h"

namespace tramo::http {

// Only the first matching line is found. The name is compared with everything before the colon, so
// "Host : x" does not match "Host", because of the blank.
int TExStringList::FindHeader(std::string_view name) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const size_t colon = lines_[i].find(':');
    if (colon != std::string::npos &&
        platform::EqualsIgnoringAsciiCase(std::string_view(lines_[i]).substr(0, colon), name)) {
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
    // Only the first matching line is rewritten, using the spelling of `name` as given; later
    // duplicates are left as they are.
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
