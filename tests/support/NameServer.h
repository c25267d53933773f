// SPDX-License-Identifier: MIT
#pragma once

// A name server for tests on a UDP port of 127.0.0.1, chosen by the system.
// It answers every query the way its mode says: never, with garbage, with a
// truncated reply, with "no such name", or with one A record. Point the core at it with
// TRAMO_NAME_SERVER=Address() (NameServerOverride does that for a scope).
// Stopped and joined by the destructor.

#include <atomic>
#include <string>
#include <thread>

namespace tramo::testing {

class NameServer {
 public:
  enum class Mode { kSilent, kGarbage, kTruncated, kNotFound, kAnswer };
  // For kAnswer, every name gets `address` (dotted IPv4).
  explicit NameServer(Mode mode, std::string address = "127.0.0.1");
  ~NameServer();
  NameServer(const NameServer&) = delete;
  NameServer& operator=(const NameServer&) = delete;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Queries() const { return queries_.load(); }
  // Blocks until `count` queries have arrived.
  void WaitQueries(int count) const;

 private:
  void Serve();

  Mode mode_;
  std::string answer_;
  int fd_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  mutable std::atomic<int> queries_{0};
  std::thread thread_;
};

// Sets TRAMO_NAME_SERVER for the life of the object.
class NameServerOverride {
 public:
  explicit NameServerOverride(const std::string& address);
  ~NameServerOverride();
};

}  // namespace tramo::testing
