// SPDX-License-Identifier: MIT
#pragma once

// A loopback HTTP server for crawl tests that look at the server's side: it
// binds port 0 of a given loopback address (127.0.0.1, 127.0.0.2, ...),
// answers each request by its path with the next of that path's replies
// (the last one again once they run out; 404 for a path it does not know),
// optionally after a delay, and keeps when each request arrived and how
// many connections were open at most. Each connection runs on its own
// thread; the destructor stops every one at once.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackServer.h"

namespace tramo::testing {

class SiteServer final : public LoopbackServer {
 public:
  using Clock = std::chrono::steady_clock;
  struct Reply {
    std::string bytes;  // the whole response ("{base}" is the server's base()); empty: say nothing
                        // until stopped
    std::chrono::milliseconds delay{0};
    bool closeAtOnce = false;  // close the connection without a byte
  };
  struct Request {
    std::string path;
    Clock::time_point arrived;
    std::string text;  // the request as it came: line and header
  };

  SiteServer(const std::string& address, std::map<std::string, std::vector<Reply>> site);
  ~SiteServer() override;

  std::string base() const { return "http://" + address() + ":" + std::to_string(port()); }
  std::vector<Request> requests();
  // Blocks until `count` requests have arrived (at most 30 s, then says so
  // on standard error and returns).
  void WaitRequests(size_t count);
  int maxOpen();

 private:
  void Accepted(int fd) override;
  void Answer(int fd);
  bool Pause(std::chrono::milliseconds delay);  // false when stopping

  std::map<std::string, std::vector<Reply>> site_;
  std::mutex mutex_;
  std::condition_variable stopping_;      // also told of every request
  bool stop_ = false;                     // guarded by mutex_
  std::map<std::string, size_t> served_;  // guarded by mutex_
  std::vector<Request> requests_;         // guarded by mutex_
  int open_ = 0, maxOpen_ = 0;            // guarded by mutex_
  std::vector<std::thread> connections_;  // the serving thread's, then the destructor's
};

// "HTTP/1.0 200 OK" with `body`.
std::string Ok(const std::string& body);

}  // namespace tramo::testing
