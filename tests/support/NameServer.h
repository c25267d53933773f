// SPDX-License-Identifier: MIT
#pragma once

// A name server for tests on a UDP port of 127.0.0.1, chosen by the system.
// It answers every query the way its mode says: never, with garbage, with a
// truncated reply, with "no such name", or with one A record. Point the core at it with
// TRAMO_NAME_SERVER=Address() (NameServerOverride does that for a scope).
// Stopped and joined by the destructor.

#include <condition_variable>
#include <mutex>
#include <string>

#include "support/LoopbackServer.h"

namespace tramo::testing {

class NameServer final : public LoopbackServer {
 public:
  enum class Mode { kSilent, kGarbage, kTruncated, kNotFound, kAnswer };
  // For kAnswer, every name gets `address` (dotted IPv4).
  explicit NameServer(Mode mode, std::string address = "127.0.0.1");
  ~NameServer() override;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port()); }
  int Queries();
  // Blocks until `count` queries have arrived (at most 30 s, then says so
  // on standard error and returns).
  void WaitQueries(int count);

 private:
  void Readable() override;

  Mode mode_;
  std::string answer_;
  std::mutex mutex_;
  std::condition_variable queried_;
  int queries_ = 0;  // guarded by mutex_
};

// Sets TRAMO_NAME_SERVER for the life of the object.
class NameServerOverride {
 public:
  explicit NameServerOverride(const std::string& address);
  ~NameServerOverride();
};

}  // namespace tramo::testing
