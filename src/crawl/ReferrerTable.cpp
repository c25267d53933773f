// SPDX-License-Identifier: MIT
#include "crawl/ReferrerTable.h"

#include "crawl/SharedList.h"

#include <algorithm>

namespace tramo::crawl {

void ReferrerTable::Record(std::string_view address, std::string_view page, int32_t level,
                           const SharedList& list, int32_t limit) {
  const size_t bound = 2 * (static_cast<size_t>(limit) + 1);
  if (entries_.size() >= std::max(bound, nextSweep_)) {
    // Lines the user deleted have left entries behind: drop them. Amortised:
    // the next sweep waits until the table has doubled.
    Prune(list);
    ++sweeps_;
    nextSweep_ = 2 * entries_.size();
  }
  Insert(address, page, level);
}

void ReferrerTable::Insert(std::string_view address, std::string_view page, int32_t level) {
  entries_.try_emplace(std::string(address), Referrer{std::string(page), level});
}

void ReferrerTable::Prune(const SharedList& list) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    it = list.Find(it->first) == -1 ? entries_.erase(it) : std::next(it);
  }
}

const Referrer* ReferrerTable::Find(std::string_view address) const {
  const auto found = entries_.find(std::string(address));
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace tramo::crawl
