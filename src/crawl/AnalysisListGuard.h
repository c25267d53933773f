// SPDX-License-Identifier: MIT
#pragma once

// The guarded add to the analysis list (ListBox3). A list already longer
// than ListLimit trips the guard: OverFlag is set, the notice is shown once
// without waiting, and from then on every address is dropped. The test is a
// strict greater-than, so the list can reach ListLimit + 1 lines.
//
// REQUIRES: called on the user-interface thread.

#include <cstdint>
#include <string>

#include "crawl/CrawlContext.h"

namespace tramo::crawl {

// True when the address was added (not dropped, not there already).
bool AddAnalysisList(CrawlContext& ctx, const std::string& address);

// The notice of Form2, as it is built when the window is created.
std::string OverflowNoticeText(int32_t listLimit);

}  // namespace tramo::crawl
