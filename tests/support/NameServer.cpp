// SPDX-License-Identifier: MIT
#include "support/NameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tramo::testing {

// StartServing comes last, so Readable never sees a half-built object.
NameServer::NameServer(Mode mode, std::string address)
    : LoopbackServer(Kind::kDatagram), mode_(mode), answer_(std::move(address)) {
  StartServing();
}

// Stopping first keeps the thread from calling Readable while members are being destroyed.
NameServer::~NameServer() { StopServing(); }

int NameServer::Queries() {
  std::lock_guard lock(mutex_);
  return queries_;
}

// It returns after 30 s even if fewer queries have come, after printing the shortfall.
void NameServer::WaitQueries(int count) {
  std::unique_lock lock(mutex_);
  // A deadline, so a test whose queries never come fails instead of hanging.
  if (!queried_.wait_for(lock, std::chrono::seconds(30), [&] { return queries_ >= count; })) {
    std::fprintf(stderr, "NameServer: %d queries after 30 s, %d awaited\n", queries_, count);
  }
}

void NameServer::Readable() {
  const int fd = socket();
  unsigned char query[1500];
  sockaddr_in peer{};
  socklen_t peerLength = sizeof peer;
  const ssize_t n =
      ::recvfrom(fd, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&peer), &peerLength);
  // Replies rewrite bytes up to index 11, so anything shorter than 12 bytes is dropped uncounted.
  if (n < 12) return;
  {
    std::lock_guard lock(mutex_);
    // Counted before the mode is looked at, so a silent server still counts its queries.
    ++queries_;
  }
  queried_.notify_all();
  std::string reply;
  switch (mode_) {
    case Mode::kSilent:
      return;
    case Mode::kGarbage:
      reply.assign(reinterpret_cast<const char*>(query), 2);  // the query's id, then noise
      reply += std::string("\xff\xff\x00\x01garbage\x00\x7f", 13);
      break;
    case Mode::kTruncated:
      reply.assign(reinterpret_cast<const char*>(query), static_cast<size_t>(n));
      reply[2] = static_cast<char>(0x80 | 0x02);  // a response, truncated (TC)
      // At most the first 20 bytes of the echoed query are kept.
      reply.resize(n > 20 ? 20 : static_cast<size_t>(n));
      break;
    case Mode::kNotFound:
      reply.assign(reinterpret_cast<const char*>(query), static_cast<size_t>(n));
      reply[2] = static_cast<char>(0x81);
      reply[3] = static_cast<char>(0x83);  // NXDOMAIN
      reply[6] = reply[7] = reply[8] = reply[9] = reply[10] = reply[11] = 0;
      break;
    case Mode::kAnswer: {
      // The query with the answer bit and one A record pointing at the name.
      reply.assign(reinterpret_cast<const char*>(query), static_cast<size_t>(n));
      reply[2] = static_cast<char>(0x81);
      reply[3] = static_cast<char>(0x80);
      reply[6] = 0;
      reply[7] = 1;  // one answer
      reply[8] = reply[9] = reply[10] = reply[11] = 0;
      // inet_aton gives the address in network byte order, so its 4 bytes can be appended as they
      // are.
      in_addr address{};
      ::inet_aton(answer_.c_str(), &address);
      reply += std::string("\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04", 12);
      reply.append(reinterpret_cast<const char*>(&address.s_addr), 4);
      break;
    }
  }
  ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
}

// The last argument 1 overwrites any value already set; the destructor removes the variable rather
// than restoring an earlier value.
NameServerOverride::NameServerOverride(const std::string& address) {
  ::setenv("TRAMO_NAME_SERVER", address.c_str(), 1);
}

NameServerOverride::~NameServerOverride() { ::unsetenv("TRAMO_NAME_SERVER"); }

}  // namespace tramo::testing
