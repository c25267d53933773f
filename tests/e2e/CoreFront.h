// SPDX-License-Identifier: MIT
#pragma once

// A front end of the core without a window, for end-to-end tests: the
// shared state, the lists, a UI thread that is a lock, a view of the
// test's, and a crawl session over them.

#include "crawl/CrawlContext.h"
#include "crawl/CrawlSession.h"
#include "crawl/Hensu.h"
#include "platform/LockedUiThread.h"

namespace tramo::e2e {

template <typename View>
struct CoreFront {
  crawl::Hensu hensu;
  crawl::CrawlState lists;
  platform::LockedUiThread ui;
  View view;
  crawl::CrawlContext ctx{hensu, lists, ui, view};
  crawl::CrawlSession session{ctx};
};

}  // namespace tramo::e2e
