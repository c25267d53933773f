// SPDX-License-Identifier: MIT
#pragma once

// One IPv4 name lookup, run inside its owner's poll() loop rather than on a
// thread of its own, so that the owner's deadline and wake-up descriptor
// bound it and a cancel ends it at once with nothing left to join. The
// hosts file and the system's resolver configuration are honoured, as the
// resolver library reads them. Used by one thread at a time.
//
// For tests, the environment variable TRAMO_NAME_SERVER ("address:port")
// sends every query to that server instead of the configured ones.

#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tramo::http {

class HostLookup {
 public:
  // Most sockets the lookup asks to be polled on at once.
  static constexpr int kMaxPollFds = 16;

  // Starts looking up `name`; an answer from the hosts file may be there at once.
  explicit HostLookup(const std::string& name);
  // Ends the lookup if it still runs.
  ~HostLookup();
  HostLookup(const HostLookup&) = delete;
  HostLookup& operator=(const HostLookup&) = delete;

  bool Done() const { return done_; }
  // The first IPv4 address found, in network order; 0 when none was.
  uint32_t Address() const { return address_; }

  // Fills `fds` with what to poll for now; returns how many.
  int PollFds(pollfd* fds, int max) const;
  // Milliseconds until the resolver's own retry or time-out is due; -1: none.
  int TimeoutMs() const;
  // After poll(): handles the ready sockets among `fds`, and the resolver's
  // due retries and time-outs.
  void Process(const pollfd* fds, int count);

 private:
  struct Channel;
  std::unique_ptr<Channel> channel_;
  bool done_ = false;
  uint32_t address_ = 0;
};

}  // namespace tramo::http
