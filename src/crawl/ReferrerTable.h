// SPDX-License-Identifier: MIT
#pragma once

// The page each analysis-list address was first found on, and the level of
// that page, so the list can be handed to a download tool with the
// referring page that guarded sites ask for. Filled when the crawl files an
// address into the analysis list (in the same synchronised call), keyed by
// the address as filed; lines the user adds have no entry.
//
// Bounded by the analysis list: a run adds at most as many entries as the
// list takes lines, Start clears the table with the lists, and entries of
// lines the user has deleted are dropped once the table has grown to twice
// the list's limit (ReStart after ReStart), and after that each time it has
// doubled again, so a table larger than the bound costs no sweep per entry.
//
// REQUIRES: used on the user-interface thread, like the lists.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tramo::crawl {

class SharedList;

struct Referrer {
  std::string page;   // the page the address was first found on
  int32_t level = 0;  // that page's level, 1 for the start page
};

class ReferrerTable {
 public:
  // Remembers `page` and `level` for `address` unless it has an entry
  // already; `list` (the analysis list) and `limit` bound the table.
  void Record(std::string_view address, std::string_view page, int32_t level,
              const SharedList& list, int32_t limit);
  // Remembers an entry without the bound, for a restore: Prune once after.
  void Insert(std::string_view address, std::string_view page, int32_t level);
  // Drops the entries of addresses that are not in `list`.
  void Prune(const SharedList& list);
  // The entry of `address`, or null.
  const Referrer* Find(std::string_view address) const;
  void Clear() {
    entries_.clear();
    nextSweep_ = 0;
  }
  size_t Size() const { return entries_.size(); }
  // How many times Record has swept the table (for the cost's tests).
  size_t Sweeps() const { return sweeps_; }

 private:
  size_t sweeps_ = 0;
  std::unordered_map<std::string, Referrer> entries_;
  size_t nextSweep_ = 0;  // the size at which Record sweeps next, beyond the bound
};

}  // namespace tramo::crawl
