// SPDX-License-Identifier: MIT
#include "crawl/ReferrerTable.h"

#include "crawl/SharedList.h"

namespace tramo::crawl {

void ReferrerTable::Record(std::string_view address, std::string_view page, int32_t level,
                           const SharedList& list, int32_t limit) {
  if (entries_.size() >= 2 * (static_cast<size_t>(limit) + 1)) {
    // Lines the user deleted have left entries behind: drop them.
    for (auto it = entries_.begin(); it != entries_.end();) {
      it = list.Find(it->first) == -1 ? entries_.erase(it) : std::next(it);
    }
  }
  entries_.try_emplace(std::string(address), Referrer{std::string(page), level});
}

const Referrer* ReferrerTable::Find(std::string_view address) const {
  const auto found = entries_.find(std::string(address));
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace tramo::crawl
