// SPDX-License-Identifier: MIT
#include "crawl/ForbiddenMatcher.h"

#include <algorithm>
#include <cstring>

#include "crawl/SharedList.h"

namespace tramo::crawl {

namespace {
// How many bytes `a` and `b` share at their start; eight at a time while they can.
size_t SharedPrefix(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i + 8 <= n && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += 8;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}
}  // namespace

ForbiddenMatcher::ForbiddenMatcher(std::vector<std::string_view> entries) {
  std::fill(std::begin(rootChild_), std::end(rootChild_), kNone);
  // Sorted by bytes, each entry shares its prefix with the one before it,
  // and every node's children come in increasing byte order. (The list is
  // kept sorted already: then only checked.)
  if (!std::is_sorted(entries.begin(), entries.end())) std::sort(entries.begin(), entries.end());
  nodes_.reserve(entries.size() * 4 + 1);
  nodes_.emplace_back();
  std::vector<int32_t> path{0};  // the nodes of the previous entry, root first
  std::string_view previous;
  for (const std::string_view entry : entries) {
    if (entry.empty()) continue;
    any_ = true;
    const size_t shared = SharedPrefix(entry, previous);
    path.resize(shared + 1);
    for (size_t i = shared; i < entry.size(); ++i) {
      const int32_t parent = path.back();
      const auto index = static_cast<int32_t>(nodes_.size());
      Node node;
      node.byte = static_cast<uint8_t>(entry[i]);
      nodes_.push_back(node);
      // The newest child has the largest byte: it goes last among its siblings.
      Node& up = nodes_[static_cast<size_t>(parent)];
      if (up.firstChild == kNone) {
        up.firstChild = index;
      } else {
        nodes_[static_cast<size_t>(up.lastChild)].nextSibling = index;
      }
      up.lastChild = index;
      if (parent == 0) rootChild_[node.byte] = index;
      path.push_back(index);
    }
    nodes_[static_cast<size_t>(path.back())].terminal = true;
    previous = entry;
  }
  // Failure links, breadth first: a node's fail target is shallower, so it
  // is done before the node, and its terminal mark carries over.
  std::vector<int32_t> queue;
  queue.reserve(nodes_.size());
  for (int32_t child = nodes_[0].firstChild; child != kNone;
       child = nodes_[static_cast<size_t>(child)].nextSibling) {
    queue.push_back(child);
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const int32_t node = queue[head];
    for (int32_t child = nodes_[static_cast<size_t>(node)].firstChild; child != kNone;
         child = nodes_[static_cast<size_t>(child)].nextSibling) {
      const uint8_t byte = nodes_[static_cast<size_t>(child)].byte;
      int32_t fail = nodes_[static_cast<size_t>(node)].fail;
      int32_t next = Child(fail, byte);
      while (next == kNone && fail != 0) {
        fail = nodes_[static_cast<size_t>(fail)].fail;
        next = Child(fail, byte);
      }
      Node& entry = nodes_[static_cast<size_t>(child)];
      entry.fail = next == kNone ? 0 : next;
      entry.terminal = entry.terminal || nodes_[static_cast<size_t>(entry.fail)].terminal;
      queue.push_back(child);
    }
  }
}

int32_t ForbiddenMatcher::Child(int32_t node, uint8_t byte) const {
  if (node == 0) return rootChild_[byte];
  for (int32_t child = nodes_[static_cast<size_t>(node)].firstChild; child != kNone;
       child = nodes_[static_cast<size_t>(child)].nextSibling) {
    const uint8_t edge = nodes_[static_cast<size_t>(child)].byte;
    if (edge == byte) return child;
    if (edge > byte) break;
  }
  return kNone;
}

bool ForbiddenMatcher::Matches(std::string_view address) const {
  if (!any_) return false;
  int32_t state = 0;
  for (const char c : address) {
    const auto byte = static_cast<uint8_t>(c);
    int32_t next = Child(state, byte);
    while (next == kNone && state != 0) {
      state = nodes_[static_cast<size_t>(state)].fail;
      next = Child(state, byte);
    }
    state = next == kNone ? 0 : next;
    if (nodes_[static_cast<size_t>(state)].terminal) return true;
  }
  return false;
}

std::shared_ptr<const ForbiddenMatcher> ForbiddenCache::For(const SharedList& list) {
  if (!current_ || version_ != list.Version()) {
    std::vector<std::string_view> entries;
    entries.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) entries.push_back(list.Line(i));
    current_ = std::make_shared<const ForbiddenMatcher>(std::move(entries));
    version_ = list.Version();
  }
  return current_;
}

}  // namespace tramo::crawl
