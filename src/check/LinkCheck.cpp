// SPDX-License-Identifier: MIT
#include "check/LinkCheck.h"

#include <ctime>
#include <map>

#include "crawl/Hensu.h"
#include "crawl/HttpDown.h"
#include "files/ListExport.h"
#include "http/HttpClient.h"
#include "polite/ServerGate.h"

namespace tramo::crawl {

// Checks addresses before download with header-only requests spread over borrowed HTTP clients,
// one thread per client, and turns the results into a table and a summary. Start launches a thread
// for each client. Each thread claims the next index from an atomic counter, checks that item with
// CheckOne and writes only its own slot of results_. CheckOne goes through the server gate when
// politeness is active, and retries 429 and 503 answers until the gate's count passes the retry
// setting. Cancel sets a flag the loops read, and interrupts the gate and clients only while
// threads remain; the destructor cancels, then joins.
bool CheckResult::Ok() const {
  if (!done || !failure.empty() || status < 200 || status > 299) return false;
  // A 2xx answer with nothing behind it: a 204, or an announced length of 0. A size of -1 (no
  // Content-Length) does not fail here.
  if (status == 204 || size == 0) return false;  // nothing to download
  // An HTML page is not a file to download. Only the media type that MediaTypeOf takes from
  // Content-Type is compared.
  return http::MediaTypeOf(type) != "text/html";
}

std::string CheckResult::StatusText() const {
  // Not done wins over any filled field, so an item claimed and then abandoned by a cancel reads
  // "cancelled".
  if (!done) return "cancelled";
  // A failed request keeps status 0, so its failure word is shown instead of the number.
  return failure.empty() ? std::to_string(status) : failure;
}

std::vector<CheckItem> CheckItems(const CrawlContext& ctx,
                                  const std::vector<std::string>& addresses) {
  std::vector<CheckItem> items;
  items.reserve(addresses.size());
  for (const std::string& address : addresses) {
    // Addresses with no recorded referrer keep an empty referer and level 0, which CheckTableText
    // prints as empty fields.
    CheckItem item{address, {}, 0};
    if (const Referrer* from = ctx.lists.Referrers.Find(address)) {
      item.referer = from->page;
      item.level = from->level;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Members initialise in declaration order, so items_ is already moved in when results_ is sized to
// it. Threads then write their slots without resizing.
LinkCheck::LinkCheck(CrawlContext ctx, std::vector<http::THttpClient*> clients,
                     std::vector<CheckItem> items, std::function<void(size_t)> finished)
    : ctx_(ctx),
      clients_(std::move(clients)),
      items_(std::move(items)),
      results_(items_.size()),
      finished_(std::move(finished)) {}

// Cancel comes before Wait, so requests in progress are cut short rather than awaited and no
// further items are handed out.
LinkCheck::~LinkCheck() {
  Cancel();
  Wait();
}

void LinkCheck::Start() {
  // The gate is resumed before any thread can enter it, because a Cancel interrupts it.
  if (ctx_.gate != nullptr) ctx_.gate->Resume();
  // Set before any thread starts, so a Cancel right after Start still finds them active and
  // reaches the clients.
  active_ = static_cast<int>(clients_.size());
  for (http::THttpClient* client : clients_) {
    // A hold left by an earlier Cancel is cleared before this client's thread uses it.
    client->HoldCancel(false);
    threads_.emplace_back([this, client] {
      Work(*client);
      // Counted down only after Work has disconnected the client. At zero, Cancel leaves the
      // clients and the gate alone.
      --active_;
    });
  }
}

void LinkCheck::Cancel() {
  cancelled_.store(true);
  if (active_.load() == 0) return;  // ended: the clients and the gate are no longer ours
  if (ctx_.gate != nullptr) ctx_.gate->Interrupt();
  for (http::THttpClient* client : clients_) client->HoldCancel(true);
}

void LinkCheck::Wait() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void LinkCheck::Work(http::THttpClient& client) {
  for (;;) {
    const size_t index = next_.fetch_add(1);
    // The cancel flag is read after the index is claimed, so the claimed item keeps its default
    // result, not done.
    if (index >= items_.size() || cancelled_.load()) break;
    results_[index] = CheckOne(client, items_[index]);
    // Called after the slot is written, so a Result(index) read from the callback sees the
    // finished result.
    if (finished_) finished_(index);
  }
  client.Disconnect();  // a kept connection ends with the check
}

CheckResult LinkCheck::CheckOne(http::THttpClient& client, const CheckItem& item) {
  Hensu& hensu = ctx_.hensu;
  const PoliteSettings polite = hensu.Politeness();
  const bool gated = polite.Active() && ctx_.gate != nullptr;
  const std::string server = gated ? ServerOf(item.address) : std::string();
  // The settings of the crawl's workers.
  PrepareClient(hensu, client);
  client.HeaderInfo.Referer = item.referer;
  CheckResult result;
  // Anything but a web address fails at once, without a request, and still counts as done.
  if (!IsWebAddress(item.address)) {
    result.failure = kNotAnAddress;
    result.done = true;
    return result;
  }
  for (;;) {
    // On the first pass this returns the default result, which is not done. On a retry it returns
    // the previous attempt's result.
    if (gated && !ctx_.gate->Enter(server, polite)) return result;  // cancelled: not done
    // Each attempt starts from an empty result, so nothing from a rate-limited attempt carries
    // over.
    result = CheckResult{};
    try {
      client.BodyLimit = 0;  // the header is all a check reads
      client.Head(item.address);
      // Servers answering 405 or 501 to HEAD get a GET instead. BodyLimit 0 still stops it at the
      // header.
      if (client.ReplyCode == 405 || client.ReplyCode == 501) client.Get(item.address);
      result.status = client.ReplyCode;
      result.type = http::ResponseHeaderValue(client.Header, "CONTENT-TYPE:").value_or("");
      const std::string_view length =
          http::ResponseHeaderValue(client.Header, "CONTENT-LENGTH:").value_or("");
      result.size = http::AnnouncedContentLength(length);
      // A status below 100 means there was no valid status line. An empty header means the
      // connection closed before any byte came.
      if (result.status < 100) result.failure = client.Header.empty() ? kNoAnswer : kBadAnswer;
    } catch (const std::exception& e) {
      // A redirection to ftp:, file: or any scheme the client does not speak.
      result.failure =
          IsWebAddress(client.URL) ? PageOutcomeName(OutcomeOfFailure(client, e)) : kOtherScheme;
    }
    // The body limit goes back to -1 and the body is emptied before the client serves anything
    // else.
    client.BodyLimit = -1;
    client.Body.clear();
    if (!client.KeepAlive) client.Disconnect();
    result.finalAddress = client.URL;
    // A request the user's cancel cut short was not checked.
    result.done = !(cancelled_.load() && !result.failure.empty());
    // The gate is left on every path that entered it, before a retry enters again.
    if (gated) ctx_.gate->Leave(server);
    const bool limited = result.failure.empty() && (result.status == 429 || result.status == 503);
    // A retry needs all of these: the gate is in use, the answer was 429 or 503, and retries are
    // allowed.
    if (!gated || !limited || polite.retries <= 0) return result;
    // Retry-After is read against the current time. Once the gate's count for this server exceeds
    // polite.retries, the item ends as rate-limited. Otherwise the loop enters the gate again.
    if (ctx_.gate->RateLimited(server, item.address,
                               http::RetryAfter(client.Header, std::time(nullptr))) >
        polite.retries) {
      result.failure = PageOutcomeName(PageOutcome::kRateLimited);
      return result;
    }
  }
}

std::string CheckTableText(const std::vector<CheckItem>& items,
                           const std::vector<CheckResult>& results) {
  std::string text = "address\treferer\tlevel\tstatus\ttype\tsize\tfinal address\n";
  // Rows are written only for indices present in both vectors.
  for (size_t i = 0; i < items.size() && i < results.size(); ++i) {
    const CheckItem& item = items[i];
    const CheckResult& result = results[i];
    // Level 0 and size -1 become empty fields, and the status column is StatusText.
    text += TsvField(item.address) + "\t" + TsvField(item.referer) + "\t" +
            (item.level > 0 ? std::to_string(item.level) : std::string()) + "\t" +
            result.StatusText() + "\t" + TsvField(result.type) + "\t" +
            (result.size >= 0 ? std::to_string(result.size) : std::string()) + "\t" +
            TsvField(result.finalAddress) + "\n";
  }
  return text;
}

std::string CheckSummary(const std::vector<CheckResult>& results) {
  size_t ok = 0, broken = 0;
  std::map<std::string, size_t> kinds;
  for (const CheckResult& result : results) {
    // Unchecked items are neither ok nor broken, so "checked N" counts finished items only.
    if (!result.done) continue;
    if (result.Ok()) {
      ++ok;
      continue;
    }
    ++broken;
    // Kinds follow the order in which Ok can fail: the failure word first, then "empty", then
    // "html" (a 2xx that failed on type alone), and otherwise the status number.
    if (!result.failure.empty()) {
      ++kinds[result.failure];
    } else if (result.status == 204 || result.size == 0) {
      ++kinds["empty"];
    } else if (result.status >= 200 && result.status <= 299) {
      ++kinds["html"];
    } else {
      ++kinds[std::to_string(result.status)];
    }
  }
  // For example, "checked 3: ok 1, broken 2 (404 1, time-out 1)". The std::map lists kinds sorted
  // by name.
  std::string text = "checked " + std::to_string(ok + broken) + ": ok " + std::to_string(ok) +
                     ", broken " + std::to_string(broken);
  if (!kinds.empty()) {
    text += " (";
    bool first = true;
    for (const auto& [kind, count] : kinds) {
      text += (first ? "" : ", ") + kind + " " + std::to_string(count);
      first = false;
    }
    text += ")";
  }
  return text;
}

}  // namespace tramo::crawl
