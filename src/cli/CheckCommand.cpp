// SPDX-License-Identifier: MIT
#include "cli/CheckCommand.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include "cli/SignalWatch.h"
#include "crawl/CrawlSession.h"

namespace tramo::cli {

// Runs a LinkCheck over the session's worker clients, waiting in poll on two descriptors: an
// eventfd that a waiter thread writes once every check thread has ended, and the signal watch's
// descriptor. A signal acknowledges and cancels the check. After the loop, the waiter is joined
// and the items and results are moved back out of the check.
std::vector<crawl::CheckResult> RunCheck(crawl::CrawlContext ctx, crawl::CrawlSession& session,
                                         std::vector<crawl::CheckItem>& items, SignalWatch& signals,
                                         bool& interrupted) {
  std::vector<http::THttpClient*> clients;
  for (int n = 1; n <= crawl::kWorkers; ++n) clients.push_back(&session.Http(n));
  crawl::LinkCheck check(ctx, clients, std::move(items));
  const int doneFd = ::eventfd(0, EFD_CLOEXEC);
  signals.SetCrawling(true);
  check.Start();
  std::thread waiter([&] {
    check.Wait();
    const uint64_t one = 1;
    (void)!::write(doneFd, &one, sizeof one);
  });
  for (;;) {
    pollfd fds[2] = {{doneFd, POLLIN, 0}, {signals.fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) {
      signals.Acknowledge();
      check.Cancel();
    }
    // After a cancel the loop keeps polling until the waiter reports that every thread has ended,
    // so the clients are idle on return.
    if (fds[0].revents != 0) break;
  }
  waiter.join();
  signals.SetCrawling(false);
  interrupted = interrupted || check.Cancelled();
  ::close(doneFd);
  items = check.TakeItems();
  return check.TakeResults();
}

}  // namespace tramo::cli
