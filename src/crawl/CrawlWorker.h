// SPDX-License-Identifier: MIT
#pragma once

// What the controller requires of a page worker. The page worker derives
// from it; tests give the controller fake workers the same way.
//
// A worker starts idle (created suspended). Woken with a non-empty PageUrl
// it does one page and suspends itself again; woken with an empty PageUrl its
// thread ends. PageUrl and StatusLabel are written by the controller only
// while the worker is idle (Resume orders those writes before the worker's
// reads), or by the worker itself through TakeNextPage.
//
// A worker may instead ask for its next page itself when it finishes one
// (TakeNextPage), which spares the hand-off through the idle controller.

#include <functional>
#include <string>

#include "platform/Thread.h"

namespace tramo::crawl {

class CrawlWorker : public platform::Thread {
 public:
  using platform::Thread::Thread;
  std::string PageUrl;
  int StatusLabel = 0;  // the worker's row, 1..5
  // Set by the controller before the first Resume. Called on the worker's
  // thread after a page: true when it put the next page into PageUrl, false
  // when there is none to hand out now (the worker then goes idle).
  std::function<bool(CrawlWorker&)> TakeNextPage;
  // Run on the user-interface thread at the start of TakeNextPage's first
  // step, so that what the worker still has to file about the page it has
  // just done shares that step instead of a step of its own.
  virtual void FinishPageOnUiThread() {}
};

}  // namespace tramo::crawl
