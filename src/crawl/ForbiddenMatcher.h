// SPDX-License-Identifier: MIT
#pragma once

// The forbidden test, compiled: whether any non-empty entry of the
// forbidden list occurs in an address, byte for byte (letter case counts;
// an empty entry forbids nothing). An Aho–Corasick automaton over the
// entries answers in one pass over the address, however many entries there
// are, where a scan of every entry costs their number for every address.
//
// A matcher never changes once built, so any thread may use it; a changed
// list gets a new one (ForbiddenCache).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tramo::crawl {

class SharedList;

class ForbiddenMatcher {
 public:
  explicit ForbiddenMatcher(std::vector<std::string_view> entries);
  bool Matches(std::string_view address) const;

 private:
  static constexpr int32_t kNone = -1;
  struct Node {
    int32_t firstChild = kNone;  // children in increasing byte order, through nextSibling
    int32_t lastChild = kNone;   // the newest child, where the next one is linked
    int32_t nextSibling = kNone;
    int32_t fail = 0;       // the longest proper suffix that is also a node
    uint8_t byte = 0;       // the byte on the edge into this node
    bool terminal = false;  // an entry ends here, or at a suffix of here
  };
  int32_t Child(int32_t node, uint8_t byte) const;

  std::vector<Node> nodes_;  // node 0 is the root
  int32_t rootChild_[256];   // the root's children, for a step without a search
  bool any_ = false;         // some entry is not empty
};

// The matcher for the forbidden list as it stands: rebuilt when the list has
// changed since the last one, otherwise the same one again.
// REQUIRES: used on the user-interface thread, like the list.
class ForbiddenCache {
 public:
  std::shared_ptr<const ForbiddenMatcher> For(const SharedList& list);

 private:
  uint64_t version_ = 0;
  std::shared_ptr<const ForbiddenMatcher> current_;
};

}  // namespace tramo::crawl
