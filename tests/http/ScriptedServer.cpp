// SPDX-License-Identifier: MIT
#include "http/ScriptedServer.h"

#include <cstdio>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tramo::http::testing {

// Each factory fills only the fields its kind reads and leaves the others at zero or empty.
// Sleep(50), for example, gives ms 50 and count 0.
Step ReadRequest() { return {Step::kReadRequest, {}, 0, 0}; }
Step Send(std::string bytes) { return {Step::kSend, std::move(bytes), 0, 0}; }
Step Sleep(int ms) { return {Step::kSleep, {}, ms, 0}; }
Step Hold() { return {Step::kHold, {}, 0, 0}; }
Step Close() { return {Step::kClose, {}, 0, 0}; }
Step Reset() { return {Step::kReset, {}, 0, 0}; }
Step StreamForever(std::string chunk) { return {Step::kStreamForever, std::move(chunk), 0, 0}; }
Step TrickleLines(std::string line, int ms) {
  return {Step::kTrickleLines, std::move(line), ms, 0};
}
Step RepeatSend(std::string chunk, int64_t count) {
  return {Step::kRepeatSend, std::move(chunk), 0, count};
}

Script Reply(std::string response) { return {ReadRequest(), Send(std::move(response)), Close()}; }

namespace {
// send may write only part of the buffer, so it is called again on the rest. MSG_NOSIGNAL turns a
// closed peer into an error return instead of SIGPIPE. A false result is taken by Run as the
// connection being closed.
bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

// scripts_ is filled before StartServing, because Accepted reads it on the serving thread.
ScriptedServer::ScriptedServer(std::vector<Script> scripts)
    : LoopbackServer(Kind::kStream), scripts_(std::move(scripts)) {
  StartServing();
}

ScriptedServer::~ScriptedServer() { Stop(); }

// The first call sets stop_ under the lock, so a later call, such as the destructor's after an
// explicit Stop, returns at once. The notify wakes Hold, Pause and WaitConnections before the
// connection threads are joined.
void ScriptedServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    stop_ = true;
  }
  stopping_.notify_all();
  StopServing();
  for (auto& connection : connectionThreads_) connection.join();
}

std::vector<std::string> ScriptedServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

int ScriptedServer::connections() { return connections_.load(); }

// stopping_ is also notified by Accepted, so each new connection rechecks the count. On the
// deadline this only prints and returns, which leaves the test's own checks to fail.
void ScriptedServer::WaitConnections(int count) {
  std::unique_lock lock(mutex_);
  // A deadline, so a test whose client never connects fails instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (connections_.load() < count) {
    if (stopping_.wait_until(lock, deadline) == std::cv_status::timeout) {
      std::fprintf(stderr, "ScriptedServer: %d connections after 30 s, %d awaited\n",
                   connections_.load(), count);
      return;
    }
  }
}

void ScriptedServer::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  stopping_.notify_all();
}

// The predicate keeps waiting through spurious wakeups. It returns false as soon as stop_ is set,
// ending the step early.
bool ScriptedServer::Pause(int ms) {
  std::unique_lock lock(mutex_);
  return !stopping_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
}

void ScriptedServer::Accepted(int fd) {
  // An empty entry goes into requests_ before the thread starts, so Run's requests_[index] is in
  // range. Connections past the last script reuse it: with two scripts, index 2 runs scripts_[1].
  const size_t index = accepted_++;
  {
    std::lock_guard lock(mutex_);
    requests_.emplace_back();
    connections_.fetch_add(1);
  }
  stopping_.notify_all();
  // Each connection runs on its own, so several clients can be held at once.
  connectionThreads_.emplace_back(
      [this, fd, index] { Run(fd, scripts_[std::min(index, scripts_.size() - 1)], index); });
}

void ScriptedServer::Run(int fd, const Script& script, size_t index) {
  bool open = true;
  for (const Step& step : script) {
    if (!open) break;
    switch (step.kind) {
      case Step::kReadRequest: {
        std::string request;
        char buffer[4096];
        // The header, then as many body bytes as it announces.
        const auto complete = [&request] {
          const size_t end = request.find("\r\n\r\n");
          if (end == std::string::npos) return false;
          const size_t length = request.find("Content-Length: ");
          if (length == std::string::npos || length > end) return true;
          return request.size() >= end + 4 + std::stoul(request.substr(length + 16));
        };
        while (!complete()) {
          pollfd pfd{fd, POLLIN, 0};
          // Polling in 100 ms slices lets a Stop end a read that would otherwise block. On a close
          // or a recv error, reading ends with what has arrived.
          if (::poll(&pfd, 1, 100) == 0) {
            std::lock_guard lock(mutex_);
            if (stop_) break;
            continue;
          }
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          request.append(buffer, static_cast<size_t>(n));
        }
        // Each read replaces the connection's earlier entry, so requests() holds the last request
        // read on each connection. Partial reads are stored too.
        std::lock_guard lock(mutex_);
        requests_[index] = request;
        break;
      }
      case Step::kSend:
        open = SendAll(fd, step.bytes);
        break;
      case Step::kSleep:
        open = Pause(step.ms);
        break;
      // released_ stays set, so after Release every later Hold passes at once. A Stop instead ends
      // the script.
      case Step::kHold: {
        std::unique_lock lock(mutex_);
        while (!stop_ && !released_) stopping_.wait(lock);
        open = !stop_;
        break;
      }
      case Step::kClose:
        ::close(fd);
        // -1 marks the socket as already closed, so the close after the loop is skipped.
        fd = -1;
        open = false;
        break;
      case Step::kReset: {
        // SO_LINGER with a zero timeout makes close send a reset rather than an orderly close, so
        // the client sees "connection reset".
        linger off{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
        ::close(fd);
        fd = -1;
        open = false;
        break;
      }
      // This runs until a send fails or Stop is called, and it always ends the script.
      case Step::kStreamForever:
        while (open && SendAll(fd, step.bytes)) {
          std::lock_guard lock(mutex_);
          open = !stop_;
        }
        open = false;
        break;
      case Step::kTrickleLines:
        while (open && SendAll(fd, step.bytes)) open = Pause(step.ms);
        open = false;
        break;
      case Step::kRepeatSend:
        // The count is honoured unless a send fails. Unlike the endless kinds, later steps still
        // run.
        for (int64_t i = 0; open && i < step.count; ++i) open = SendAll(fd, step.bytes);
        break;
    }
  }
  if (fd >= 0) ::close(fd);
}

int ClosedPort() {
  const tramo::testing::LoopbackServer probe(tramo::testing::LoopbackServer::Kind::kStream);
  return probe.port();  // closed once the probe goes
}

}  // namespace tramo::http::testing
