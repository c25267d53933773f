// SPDX-License-Identifier: MIT
#pragma once

// A loopback server for byte-exact HTTP tests. It binds port 0 on 127.0.0.1
// (ready once constructed), and serves each accepted connection with the next
// script, or the last one again, each on its own thread: read the request, send bytes, sleep,
// close, reset, trickle, stream without end. What each connection sent is kept. Stop() (also in the
// destructor) ends every step at once and joins.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackServer.h"

namespace tramo::http::testing {

struct Step {
  enum Kind {
    kReadRequest,
    kSend,
    kSleep,
    kClose,
    kReset,
    kStreamForever,
    kTrickleLines,
    kRepeatSend,
    kHold
  };
  Kind kind;
  std::string bytes;  // kSend, kStreamForever, kTrickleLines, kRepeatSend: what to send
  int ms = 0;         // kSleep, kTrickleLines: the pause
  int64_t count = 0;  // kRepeatSend: how many times
};

using Script = std::vector<Step>;

Step ReadRequest();
Step Send(std::string bytes);
Step Sleep(int ms);
Step Close();
Step Reset();
Step StreamForever(std::string chunk);
Step TrickleLines(std::string line, int ms);
Step RepeatSend(std::string chunk, int64_t count);
// Waits until the test calls Release() (or the server stops).
Step Hold();

// A whole reply: read the request, send `response`, close.
Script Reply(std::string response);

class ScriptedServer final : public tramo::testing::LoopbackServer {
 public:
  explicit ScriptedServer(std::vector<Script> scripts);
  ~ScriptedServer() override;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }
  // Requests received so far, one per connection.
  std::vector<std::string> requests();
  int connections();
  // Blocks until `count` connections have been accepted.
  void WaitConnections(int count);
  // Lets every connection waiting in a Hold step, and every later one, go on.
  void Release();
  void Stop();

 private:
  void Accepted(int fd) override;
  void Run(int fd, const Script& script, size_t index);
  bool Pause(int ms);  // false when stopping

  std::vector<Script> scripts_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;                  // guarded by mutex_
  bool released_ = false;              // guarded by mutex_
  std::vector<std::string> requests_;  // guarded by mutex_
  std::atomic<int> connections_{0};
  size_t accepted_ = 0;                         // the serving thread's
  std::vector<std::thread> connectionThreads_;  // the serving thread's, then Stop's
};

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort();

}  // namespace tramo::http::testing
