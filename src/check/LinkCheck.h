// SPDX-License-Identifier: MIT
#pragma once

// The check before download: one HEAD request per address (GET, read no
// further than the header, when the server answers 405 or 501 to HEAD),
// with the address's referring page as Referer where the crawl recorded
// one, following redirections as the client does. Five at a time, with the
// crawl's five clients and connection settings, through the same server
// gate and retry rules as the crawl (but not robots.txt: the user chose to
// download these). It changes no list.
//
// Runs on threads of its own; Cancel (Stop, Close, Ctrl-C) ends it at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "crawl/CrawlContext.h"
#include "crawl/CrawlView.h"

namespace tramo::http {
class THttpClient;
}

namespace tramo::crawl {

// The check's own failure words, beside the crawl's outcome words.
inline constexpr const char* kNotAnAddress = "not an address";  // no request was made
inline constexpr const char* kOtherScheme = "other scheme";     // redirected to ftp:, file:, ...
inline constexpr const char* kBadAnswer = "bad answer";         // no valid status line
inline constexpr const char* kNoAnswer = "no answer";           // closed without a byte

struct CheckItem {
  std::string address;
  std::string referer;  // empty when none was recorded
  int32_t level = 0;    // 0 when unknown
};

struct CheckResult {
  int status = 0;            // the final status; 0 when the request failed
  std::string failure;       // the failure's outcome word ("time-out", ...); empty otherwise
  std::string type;          // Content-Type, as sent
  int64_t size = -1;         // Content-Length; -1 when not sent
  std::string finalAddress;  // after redirections
  bool done = false;         // false: not checked (cancelled before its turn)

  // Ready to download: a 2xx answer with something to download (not 204,
  // not Content-Length: 0) whose type is not an HTML page.
  bool Ok() const;
  // The status as a word: the number, or the failure's outcome word.
  std::string StatusText() const;
};

// The referring pages and levels the crawl recorded, for `addresses`.
// REQUIRES: UI thread.
std::vector<CheckItem> CheckItems(const CrawlContext& ctx,
                                  const std::vector<std::string>& addresses);

class LinkCheck {
 public:
  // `clients` are borrowed (five, idle: no crawl runs); `finished(index)`
  // is called on a check thread after each address.
  LinkCheck(CrawlContext ctx, std::vector<http::THttpClient*> clients, std::vector<CheckItem> items,
            std::function<void(size_t index)> finished = {});
  ~LinkCheck();
  LinkCheck(const LinkCheck&) = delete;
  LinkCheck& operator=(const LinkCheck&) = delete;

  void Start();
  // Any thread: ends every request in progress and hands out no more.
  // Once every check thread has ended, it touches the clients no more (they
  // may serve a crawl or another check by then).
  void Cancel();
  // Blocks until every check thread has ended.
  void Wait();
  bool Cancelled() const { return cancelled_.load(); }

  const std::vector<CheckItem>& Items() const { return items_; }
  // REQUIRES: Wait has returned. The check keeps nothing after these.
  std::vector<CheckItem> TakeItems() { return std::move(items_); }
  std::vector<CheckResult> TakeResults() { return std::move(results_); }
  // REQUIRES: the result's `finished` was called, or Wait has returned.
  const CheckResult& Result(size_t index) const { return results_[index]; }

 private:
  void Work(http::THttpClient& client);
  CheckResult CheckOne(http::THttpClient& client, const CheckItem& item);

  CrawlContext ctx_;
  std::vector<http::THttpClient*> clients_;
  std::vector<CheckItem> items_;
  std::vector<CheckResult> results_;  // each written by the thread that checks it
  std::function<void(size_t)> finished_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<int> active_{0};  // check threads not yet past their last request
  std::vector<std::thread> threads_;
};

// The TSV of a check: "address, referer, level, status, type, size, final
// address" (status: the number or the failure's word; size empty when unknown).
std::string CheckTableText(const std::vector<CheckItem>& items,
                           const std::vector<CheckResult>& results);

// A summary of results: "checked N: ok N, broken N (kind N, ...)".
std::string CheckSummary(const std::vector<CheckResult>& results);

}  // namespace tramo::crawl
