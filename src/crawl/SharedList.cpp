// SPDX-License-Identifier: MIT
#include "crawl/SharedList.h"

#include <algorithm>
#include <array>

namespace tramo::crawl {

namespace {
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return table;
}
constexpr auto kFold = MakeFoldTable();
}  // namespace

int CompareLines(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = kFold[static_cast<unsigned char>(a[i])];
    const int y = kFold[static_cast<unsigned char>(b[i])];
    if (x != y) return x - y;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int SharedList::Add(std::string line) {
  const auto at = std::upper_bound(
      lines_.begin(), lines_.end(), line,
      [](const std::string& x, const std::string& y) { return CompareLines(x, y) < 0; });
  const int index = static_cast<int>(at - lines_.begin());
  lines_.insert(at, std::move(line));
  if (observer_ != nullptr) observer_->LineInserted(index);
  return index;
}

int SharedList::Find(std::string_view line) const {
  const auto at = std::lower_bound(
      lines_.begin(), lines_.end(), line,
      [](const std::string& x, std::string_view y) { return CompareLines(x, y) < 0; });
  if (at == lines_.end() || CompareLines(*at, line) != 0) return -1;
  return static_cast<int>(at - lines_.begin());
}

void SharedList::Delete(int index) {
  lines_.erase(lines_.begin() + index);
  if (observer_ != nullptr) observer_->LineRemoved(index);
}

void SharedList::Clear() {
  lines_.clear();
  if (observer_ != nullptr) observer_->LinesReset();
}

void SharedList::Assign(const SharedList& other) {
  if (&other != this) lines_ = other.lines_;
  if (observer_ != nullptr) observer_->LinesReset();
}

void SharedList::Refresh() {
  if (observer_ != nullptr) observer_->Refreshed();
}

}  // namespace tramo::crawl
